// TOLLVANE_NO_SIMD=1 (any value but empty or "0") selects the scalar
// reference kernels of every family for the whole process; otherwise the
// widest level the CPU has is chosen. tests/CMakeLists.txt runs this once
// with each setting besides the plain run.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "engine/composite_kernels.h"
#include "engine/cpu.h"
#include "engine/processor_kernels.h"
#include "engine/stamp_kernels.h"
#include "engine/transform_kernels.h"

using namespace tv;

TEST(SimdLevel, EnvironmentChoosesTheLevel) {
  const char* e = std::getenv("TOLLVANE_NO_SIMD");
  const bool scalar = e && *e && std::string(e) != "0";
  const SimdLevel want = scalar ? SimdLevel::Scalar : HardwareSimdLevel();
  EXPECT_EQ(ActiveSimdLevel(), want) << "TOLLVANE_NO_SIMD=" << (e ? e : "(unset)");
  EXPECT_EQ(&ActiveKernels(), &KernelsFor(want));
  EXPECT_EQ(&ActiveColourKernels(), &ColourKernelsFor(want));
  EXPECT_EQ(&ActiveStampKernels(), &StampKernelsFor(want));
  EXPECT_EQ(&ActiveTransformKernels(), &TransformKernelsFor(want));
}

// Each family's scalar table is its own, not a vector table under another name.
TEST(SimdLevel, ScalarTablesAreTheReferences) {
  for (SimdLevel level : {SimdLevel::SSE2, SimdLevel::AVX2}) {
    EXPECT_NE(&KernelsFor(SimdLevel::Scalar), &KernelsFor(level));
    EXPECT_NE(&ColourKernelsFor(SimdLevel::Scalar), &ColourKernelsFor(level));
    EXPECT_NE(&StampKernelsFor(SimdLevel::Scalar), &StampKernelsFor(level));
    EXPECT_NE(&TransformKernelsFor(SimdLevel::Scalar), &TransformKernelsFor(level));
    EXPECT_NE(ColourKernelsFor(SimdLevel::Scalar).pixelRow, ColourKernelsFor(level).pixelRow);
    EXPECT_NE(StampKernelsFor(SimdLevel::Scalar).blur, StampKernelsFor(level).blur);
  }
}
