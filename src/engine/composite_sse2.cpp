/*
 * Fills the SSE2 kernel table entirely from the shared implementation compiled into namespace
 * sse2.
 */
#include "engine/composite_kernels.h"

#define KERNEL_NS sse2
#include "engine/composite_kernels_impl.inc"

namespace tv {

extern const CompositeKernels kSse2Kernels = {sse2::Copy,     sse2::Uniform,  sse2::Mask,
                                              sse2::MaskHalf, sse2::Multiply, sse2::Gather};

}  // namespace tv
