// x86-64: the double unit is SSE (MXCSR), beside the x87 unit, whose status word holds the
// flags of the x87 Extended; both are read and written directly.
#pragma once

#include <cstdint>
#include <initializer_list>

namespace lab::processor {

// Invalid, division by zero and overflow of the double arithmetic, at the bit positions of the
// x87 status word (MXCSR has the same three bits in the same places).
inline int double_unit_faults() {
  std::uint32_t sse_status;
  asm volatile("stmxcsr %0" : "=m"(sse_status) : : "memory");
  return static_cast<int>(sse_status & 0x0Du);
}

// The six flags of the x87 status word and of MXCSR, read and written directly, leaving every
// other bit as it is: a C library's fesetexceptflag may rewrite the exception masks along with
// the flags (MinGW-w64's clears MXCSR's masks, so the next inexact division traps).
struct SavedFlags {
  std::uint16_t x87_flags = 0;
  std::uint32_t sse_flags = 0;
};

namespace x86_detail {
inline constexpr std::uint16_t kX87FlagBits = 0x3F;  // IE DE ZE OE UE PE of the status word
inline constexpr std::uint32_t kSseFlagBits = 0x3F;  // the same six flags, bits 0..5 of MXCSR

// The x87 environment as fnstenv stores it in 32-bit form: control word, status word, then the
// tag word and the last instruction's pointers, each in a 32-bit slot.
struct X87Environment {
  std::uint32_t control;
  std::uint32_t status;
  std::uint32_t rest[5];
};
}  // namespace x86_detail

// Clears the six flags of both units, as the C library's feclearexcept(FE_ALL_EXCEPT) does
// (fnclex, then MXCSR's flags), directly: MinGW-w64's asks the processor whether it has SSE
// (cpuid) on every call, which a virtual machine traps, and the runner's workers clear the
// flags each time they join a search.
inline void clear_double_unit_flags() {
  asm volatile("fnclex" : : : "memory");
  std::uint32_t sse_status;
  asm volatile("stmxcsr %0" : "=m"(sse_status) : : "memory");
  sse_status &= ~x86_detail::kSseFlagBits;
  asm volatile("ldmxcsr %0" : : "m"(sse_status) : "memory");
}

inline SavedFlags save_flags() {
  std::uint16_t x87_status;
  asm volatile("fnstsw %0" : "=m"(x87_status) : : "memory");
  std::uint32_t sse_status;
  asm volatile("stmxcsr %0" : "=m"(sse_status) : : "memory");
  return SavedFlags{static_cast<std::uint16_t>(x87_status & x86_detail::kX87FlagBits),
                    sse_status & x86_detail::kSseFlagBits};
}

inline void restore_flags(const SavedFlags& saved) {
  std::uint16_t x87_status;
  asm volatile("fnstsw %0" : "=m"(x87_status) : : "memory");
  if ((x87_status & x86_detail::kX87FlagBits) != saved.x87_flags) {
    // The flags are written through the environment; fldenv puts the stored control word back
    // (fnstenv masks every fault as it stores), and raises nothing for the flags it loads
    // while the faults stay masked.
    x86_detail::X87Environment environment;
    asm volatile("fnstenv %0" : "=m"(environment) : : "memory");
    environment.status =
        (environment.status & ~std::uint32_t{x86_detail::kX87FlagBits}) | saved.x87_flags;
    asm volatile("fldenv %0" : : "m"(environment) : "memory");
  }
  std::uint32_t sse_status;
  asm volatile("stmxcsr %0" : "=m"(sse_status) : : "memory");
  sse_status = (sse_status & ~x86_detail::kSseFlagBits) | saved.sse_flags;
  asm volatile("ldmxcsr %0" : : "m"(sse_status) : "memory");
}

// 64 x 64 -> 128-bit products take one instruction.
inline constexpr bool kNativeProduct128 = true;

// (high * 2^64 + low) / divisor in one instruction, for a quotient that fits 64 bits; true
// when done (always, here).
[[gnu::always_inline]] inline bool divide_128_by_64(std::uint64_t high, std::uint64_t low,
                                                    std::uint64_t divisor, std::uint64_t& quotient,
                                                    std::uint64_t& remainder) {
  asm("divq %4" : "=a"(quotient), "=d"(remainder) : "a"(low), "d"(high), "rm"(divisor) : "cc");
  return true;
}

// A cycle counter for short bounded waits, about 3 GHz; and the pause of a spinning wait.
inline std::uint64_t ticks() { return __builtin_ia32_rdtsc(); }
inline void relax() { __builtin_ia32_pause(); }

// The vector units that hot loops are built for. A function built once per unit (with
// LAB_BUILD_FOR_X86_64_V4, LAB_BUILD_FOR_AVX2 and without) is picked by the processor's
// features, checked once at start-up: the same in every executable format, ELF or PE.
enum class VectorUnit { kBaseline, kAvx2, kX86_64_V4 };
#define LAB_BUILD_FOR_X86_64_V4 [[gnu::target("arch=x86-64-v4")]]
#define LAB_BUILD_FOR_AVX2 [[gnu::target("avx2")]]

inline bool vector_unit_available(VectorUnit unit) {
  __builtin_cpu_init();
  switch (unit) {
    case VectorUnit::kX86_64_V4:
      // The level's AVX-512 parts with the AVX2-level parts they build on, by the names that
      // every compiler's builtin knows (clang 16 has no name for the level itself).
      return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
             __builtin_cpu_supports("avx512cd") && __builtin_cpu_supports("avx512dq") &&
             __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx2") &&
             __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2") &&
             __builtin_cpu_supports("fma");
    case VectorUnit::kAvx2: return __builtin_cpu_supports("avx2") != 0;
    case VectorUnit::kBaseline: break;
  }
  return true;
}

// The build for `unit`.
template <class Function>
Function vector_build_for(VectorUnit unit, Function for_x86_64_v4, Function for_avx2,
                          Function baseline) {
  switch (unit) {
    case VectorUnit::kX86_64_V4: return for_x86_64_v4;
    case VectorUnit::kAvx2: return for_avx2;
    case VectorUnit::kBaseline: break;
  }
  return baseline;
}

// The build for the best unit of this processor.
template <class Function>
Function pick_vector_build(Function for_x86_64_v4, Function for_avx2, Function baseline) {
  for (const VectorUnit unit : {VectorUnit::kX86_64_V4, VectorUnit::kAvx2}) {
    if (vector_unit_available(unit))
      return vector_build_for(unit, for_x86_64_v4, for_avx2, baseline);
  }
  return baseline;
}

}  // namespace lab::processor
