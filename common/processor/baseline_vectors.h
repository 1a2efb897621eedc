// The vector units of a processor for which hot loops have a single build (aarch64, and any
// processor but x86-64): only the baseline. The names are those of common/processor/x86_64.h,
// whose builds for AVX2 and x86-64-v4 are here the baseline again, so every build is the same.
#pragma once

namespace lab::processor {

enum class VectorUnit { kBaseline, kAvx2, kX86_64_V4 };
#define LAB_BUILD_FOR_X86_64_V4
#define LAB_BUILD_FOR_AVX2

inline constexpr bool vector_unit_available(VectorUnit unit) {
  return unit == VectorUnit::kBaseline;
}
template <class Function>
constexpr Function vector_build_for(VectorUnit, Function, Function, Function baseline) {
  return baseline;
}
template <class Function>
constexpr Function pick_vector_build(Function, Function, Function baseline) {
  return baseline;
}

}  // namespace lab::processor
