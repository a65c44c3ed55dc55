// Built with -mavx2 (see CMakeLists.txt); used only when the CPU has AVX2.
#include "engine/composite_kernels.h"

#define KERNEL_NS avx2
#include "engine/composite_kernels_impl.inc"

namespace tv {

extern const CompositeKernels kAvx2Kernels = {avx2::Copy, avx2::Uniform, avx2::Mask, avx2::MaskHalf,
                                             avx2::Multiply};

}  // namespace tv
