// Fuzz target: the software Extended against the x87 unit, operation by operation.
//
// Byte 0 names the operation, bytes 1..10 and 11..20 are the operands' ten bytes (significand
// first, as the x87 stores them); what follows is the text of a decimal constant for the
// decimal operation. Every encoding is allowed: unnormals, pseudo-denormals, pseudo-NaNs and
// signalling NaNs included. The x87 runs each operation as one instruction from a cleared
// status word, in 64-bit precision with rounding to nearest and every fault masked; the
// software Extended runs the same operation on the same bits. Results (bits, integers,
// orderings, doubles) and all six status flags must agree; a difference prints both answers
// and aborts.
//
// The rounding on store into Float48 is compared the same way: the x87 path of
// Float48::from_extended against the path that reads the bits, on the values arithmetic can
// produce (every encoding but the refused ones and signalling NaNs), failures included.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/decimal_extended.h"
#include "common/extended.h"
#include "common/failure.h"
#include "common/float48.h"
#include "common/fpu.h"
#include "common/soft_extended.h"

static_assert(
    !lab::kExtendedIsSoft,
    "extended_ops_fuzz compares the software Extended with the x87 unit: build it on x86");

namespace {

using lab::ExtendedBits;
namespace soft = lab::soft;

long double to_ld(ExtendedBits b) { return lab::extended_from_bits(b); }
ExtendedBits from_ld(long double x) { return lab::extended_bits(x); }

struct Hardware {
  ExtendedBits value{0, 0};
  unsigned flags = 0;
};

// Status word after the instruction: the six exception flags.
constexpr unsigned kFlagMask = 0x3F;

Hardware hw_binary(char op, long double a, long double b) {
  long double r;
  std::uint16_t status;
  switch (op) {
    case '+':
      asm volatile("fnclex\n\tfldt %2\n\tfldt %3\n\tfaddp\n\tfstpt %0\n\tfnstsw %1"
                   : "=m"(r), "=m"(status)
                   : "m"(a), "m"(b));
      break;
    case '-':  // st(1) = a, st(0) = b; st(1) - st(0), popped
      asm volatile("fnclex\n\tfldt %2\n\tfldt %3\n\tfsubrp\n\tfstpt %0\n\tfnstsw %1"
                   : "=m"(r), "=m"(status)
                   : "m"(a), "m"(b));
      break;
    case '*':
      asm volatile("fnclex\n\tfldt %2\n\tfldt %3\n\tfmulp\n\tfstpt %0\n\tfnstsw %1"
                   : "=m"(r), "=m"(status)
                   : "m"(a), "m"(b));
      break;
    default:  // '/'
      asm volatile("fnclex\n\tfldt %2\n\tfldt %3\n\tfdivrp\n\tfstpt %0\n\tfnstsw %1"
                   : "=m"(r), "=m"(status)
                   : "m"(a), "m"(b));
      break;
  }
  return Hardware{from_ld(r), status & kFlagMask};
}

Hardware hw_sqrt(long double a) {
  long double r;
  std::uint16_t status;
  asm volatile("fnclex\n\tfldt %2\n\tfsqrt\n\tfstpt %0\n\tfnstsw %1"
               : "=m"(r), "=m"(status)
               : "m"(a));
  return Hardware{from_ld(r), status & kFlagMask};
}

// FCOMI (signalling) or FUCOMI (quiet) of a with b: the ordering and the flags.
soft::Comparison hw_compare(long double a, long double b, bool signaling) {
  std::uint8_t above, below, equal, unordered;
  std::uint16_t status;
  if (signaling) {
    asm volatile(
        "fnclex\n\tfldt %6\n\tfldt %5\n\tfcomip %%st(1), %%st\n\tfstp %%st(0)\n\t"
        "seta %0\n\tsetb %1\n\tsete %2\n\tsetp %3\n\tfnstsw %4"
        : "=m"(above), "=m"(below), "=m"(equal), "=m"(unordered), "=m"(status)
        : "m"(a), "m"(b)
        : "cc");
  } else {
    asm volatile(
        "fnclex\n\tfldt %6\n\tfldt %5\n\tfucomip %%st(1), %%st\n\tfstp %%st(0)\n\t"
        "seta %0\n\tsetb %1\n\tsete %2\n\tsetp %3\n\tfnstsw %4"
        : "=m"(above), "=m"(below), "=m"(equal), "=m"(unordered), "=m"(status)
        : "m"(a), "m"(b)
        : "cc");
  }
  soft::Order order = soft::Order::kEqual;
  if (unordered) {
    order = soft::Order::kUnordered;
  } else if (above) {
    order = soft::Order::kGreater;
  } else if (below) {
    order = soft::Order::kLess;
  } else if (!equal) {
    std::abort();
  }
  return soft::Comparison{order, status & kFlagMask};
}

struct HardwareInteger {
  std::int64_t value;
  unsigned flags;
};
HardwareInteger hw_chop(long double a, int bits) {
  std::uint16_t status;
  if (bits == 32) {
    std::int32_t r;
    asm volatile("fnclex\n\tfldt %2\n\tfisttpl %0\n\tfnstsw %1" : "=m"(r), "=m"(status) : "m"(a));
    return HardwareInteger{r, status & kFlagMask};
  }
  std::int64_t r;
  asm volatile("fnclex\n\tfldt %2\n\tfisttpll %0\n\tfnstsw %1" : "=m"(r), "=m"(status) : "m"(a));
  return HardwareInteger{r, status & kFlagMask};
}

struct HardwareDouble {
  std::uint64_t bits;
  unsigned flags;
};
HardwareDouble hw_to_double(long double a) {
  double r;
  std::uint16_t status;
  asm volatile("fnclex\n\tfldt %2\n\tfstpl %0\n\tfnstsw %1" : "=m"(r), "=m"(status) : "m"(a));
  std::uint64_t bits;
  std::memcpy(&bits, &r, sizeof bits);
  return HardwareDouble{bits, status & kFlagMask};
}
Hardware hw_from_double(double d) {
  long double r;
  std::uint16_t status;
  asm volatile("fnclex\n\tfldl %2\n\tfstpt %0\n\tfnstsw %1" : "=m"(r), "=m"(status) : "m"(d));
  return Hardware{from_ld(r), status & kFlagMask};
}

Hardware hw_from_int64(std::int64_t v) {
  long double r;
  std::uint16_t status;
  asm volatile("fnclex\n\tfildll %2\n\tfstpt %0\n\tfnstsw %1" : "=m"(r), "=m"(status) : "m"(v));
  return Hardware{from_ld(r), status & kFlagMask};
}

[[noreturn]] void mismatch(const char* what, ExtendedBits a, ExtendedBits b,
                           const std::string& hardware, const std::string& software) {
  std::fprintf(stderr, "%s: a = %04X:%016llX, b = %04X:%016llX\n  x87:      %s\n  software: %s\n",
               what, a.sign_exponent, static_cast<unsigned long long>(a.significand),
               b.sign_exponent, static_cast<unsigned long long>(b.significand), hardware.c_str(),
               software.c_str());
  std::abort();
}

std::string text(ExtendedBits v, unsigned flags) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%04X:%016llX flags %02X", v.sign_exponent,
                static_cast<unsigned long long>(v.significand), flags);
  return buffer;
}
std::string text(std::uint64_t v, unsigned flags) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%016llX flags %02X", static_cast<unsigned long long>(v),
                flags);
  return buffer;
}

void check(const char* what, ExtendedBits a, ExtendedBits b, Hardware hw, soft::Result sw) {
  if (hw.value == sw.value && hw.flags == sw.flags) return;
  mismatch(what, a, b, text(hw.value, hw.flags), text(sw.value, sw.flags));
}

// Float48::from_extended on the x87 path and on the bits: the stored bytes, or the failure.
std::string store_outcome(bool bits_path, ExtendedBits x) {
  lab::clear_fp_flags();
  try {
    const lab::Float48 stored =
        bits_path ? lab::Float48::from_extended_bits(x) : lab::Float48::from_extended(to_ld(x));
    std::string out;
    for (const std::uint8_t byte : stored.bytes()) {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%02X ", byte);
      out += hex;
    }
    return out;
  } catch (const lab::RunFailure& failure) {
    return "failure " + std::to_string(failure.number);
  }
}

// The decimal text vs the C library's reading of it (correctly rounded for long double).
void check_decimal(const std::uint8_t* data, std::size_t size) {
  std::string digits;
  // Bytes become the characters of a constant: digits, one point, an exponent.
  bool point = false;
  bool exponent = false;
  for (std::size_t i = 0; i < size && digits.size() < 60; ++i) {
    const unsigned c = data[i];
    if (c < 0xF0) {
      digits += static_cast<char>('0' + c % 10);
    } else if (c < 0xF8 && !point && !exponent) {
      digits += '.';
      point = true;
    } else if (!exponent && !digits.empty() && digits.back() != '.') {
      digits += (c & 1) ? "e-" : "e";
      exponent = true;
      // At most four exponent digits follow.
      std::size_t n = 0;
      for (++i; i < size && n < 4; ++i, ++n) digits += static_cast<char>('0' + data[i] % 10);
      break;
    }
  }
  if (digits.empty() || digits.back() == '.' || digits.back() == '-' || digits.back() == 'e') {
    return;
  }
  if (digits[0] == '.') digits.insert(digits.begin(), '0');
  const soft::DecimalValue parsed = soft::parse_decimal(digits.c_str());
  const long double library = std::strtold(digits.c_str(), nullptr);
  const ExtendedBits want = from_ld(library);
  const int biased = want.sign_exponent & 0x7FFF;
  // The parser refuses what overflows or vanishes; below the normal range the library rounds
  // to a subnormal, which the parser rounds the same way.
  const std::string mantissa = digits.substr(0, digits.find('e'));
  const bool zero = mantissa.find_first_of("123456789") == std::string::npos;
  const bool library_valid = biased != 0x7FFF && (want.significand != 0 || zero);
  if (parsed.valid != library_valid || (parsed.valid && !(parsed.bits == want))) {
    mismatch(("decimal " + digits).c_str(), want, want, text(want, library_valid),
             text(parsed.bits, parsed.valid));
  }
}

// The 32-bit limb forms of the 128-bit product and quotient (the WebAssembly build's) against
// the compiler's 128-bit arithmetic, on the operands' significands.
void check_limbs(std::uint64_t a, std::uint64_t b) {
  __extension__ typedef unsigned __int128 Wide;
  const soft::detail::Wide product = soft::detail::multiply_64x64_limbs(a, b);
  const Wide want = static_cast<Wide>(a) * b;
  if (product.high != static_cast<std::uint64_t>(want >> 64) ||
      product.low != static_cast<std::uint64_t>(want)) {
    std::fprintf(stderr, "limb product: %016llX * %016llX\n", static_cast<unsigned long long>(a),
                 static_cast<unsigned long long>(b));
    std::abort();
  }
  const std::uint64_t divisor = b | (std::uint64_t{1} << 63);
  const std::uint64_t high = a % divisor;
  const soft::detail::QuotientRemainder division =
      soft::detail::divide_128_by_64_limbs(high, b, divisor);
  const Wide dividend = (static_cast<Wide>(high) << 64) | b;
  if (division.quotient != static_cast<std::uint64_t>(dividend / divisor) ||
      division.remainder != static_cast<std::uint64_t>(dividend % divisor)) {
    std::fprintf(stderr, "limb quotient: %016llX:%016llX / %016llX\n",
                 static_cast<unsigned long long>(high), static_cast<unsigned long long>(b),
                 static_cast<unsigned long long>(divisor));
    std::abort();
  }
}

ExtendedBits read_operand(const std::uint8_t* p) {
  ExtendedBits x{};
  std::memcpy(&x.significand, p, 8);
  std::memcpy(&x.sign_exponent, p + 8, 2);
  return x;
}

// The four basic operations and the square root (ops 0 to 4), with the limbs of the product
// and the quotient.
void check_arithmetic(unsigned op, ExtendedBits a, ExtendedBits b) {
  const long double la = to_ld(a);
  const long double lb = to_ld(b);
  switch (op) {
    case 0: check("add", a, b, hw_binary('+', la, lb), soft::add(a, b)); break;
    case 1: check("subtract", a, b, hw_binary('-', la, lb), soft::subtract(a, b)); break;
    case 2:
      check("multiply", a, b, hw_binary('*', la, lb), soft::multiply(a, b));
      check_limbs(a.significand, b.significand);
      break;
    case 3:
      check("divide", a, b, hw_binary('/', la, lb), soft::divide(a, b));
      check_limbs(a.significand, b.significand);
      break;
    default: check("square root", a, a, hw_sqrt(la), soft::square_root(a)); break;
  }
}

// The comparisons, signalling (op 5) or quiet (op 6).
void check_comparison(unsigned op, ExtendedBits a, ExtendedBits b) {
  const bool signaling = op == 5;
  const soft::Comparison hw = hw_compare(to_ld(a), to_ld(b), signaling);
  const soft::Comparison sw = soft::compare(a, b, signaling);
  if (hw.order != sw.order || hw.flags != sw.flags) {
    mismatch(signaling ? "compare (signalling)" : "compare (quiet)", a, b,
             text(static_cast<std::uint64_t>(hw.order), hw.flags),
             text(static_cast<std::uint64_t>(sw.order), sw.flags));
  }
}

// The chops to int32 (op 7) and int64 (op 8), and the conversion to a double (op 9).
void check_to_number(unsigned op, ExtendedBits a) {
  const long double la = to_ld(a);
  if (op == 9) {
    const HardwareDouble hw = hw_to_double(la);
    const soft::DoubleResult sw = soft::to_double(a);
    std::uint64_t sw_bits;
    std::memcpy(&sw_bits, &sw.value, sizeof sw_bits);
    if (hw.bits != sw_bits || hw.flags != sw.flags) {
      mismatch("to double", a, a, text(hw.bits, hw.flags), text(sw_bits, sw.flags));
    }
    return;
  }
  const int bits = op == 7 ? 32 : 64;
  const HardwareInteger hw = hw_chop(la, bits);
  const soft::IntegerResult sw = soft::chop_to_integer(a, bits);
  if (hw.value != sw.value || hw.flags != sw.flags) {
    mismatch(bits == 32 ? "chop to int32" : "chop to int64", a, a,
             text(static_cast<std::uint64_t>(hw.value), hw.flags),
             text(static_cast<std::uint64_t>(sw.value), sw.flags));
  }
}

// From a double, an int64 and a uint64 (op 10), read from the operands' bytes.
void check_from_number(const std::uint8_t* data) {
  double d;
  std::memcpy(&d, data + 1, sizeof d);
  const ExtendedBits none{0, 0};
  check("from double", none, none, hw_from_double(d), soft::from_double(d));
  std::int64_t v;
  std::memcpy(&v, data + 11, sizeof v);
  check("from int64", none, none, hw_from_int64(v), soft::Result{soft::from_int64(v), 0});
  std::uint64_t u;
  std::memcpy(&u, data + 11, sizeof u);
  check("from uint64", none, none, Hardware{from_ld(static_cast<long double>(u)), 0},
        soft::Result{soft::from_uint64(u), 0});
}

// Rounded to an integral value, ties to even, as the real text form rounds (op 11); the
// rounding on store and the chop of the real text form (op 12).
void check_rounding(unsigned op, ExtendedBits a) {
  if (op == 11) {
    const Hardware hw{from_ld(__builtin_nearbyintl(to_ld(a))), 0};
    check("round to integral", a, a, hw, soft::Result{soft::round_to_integral(a), 0});
    return;
  }
  if (soft::is_unsupported(a) || soft::is_signaling_nan(a)) return;
  const std::string x87 = store_outcome(false, a);
  const std::string bits = store_outcome(true, a);
  if (x87 != bits) mismatch("Float48 store", a, a, x87, bits);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  lab::settle_floating_point();
  // The operand order of the subtraction and division above: 3 - 1 = 2, 3 / 1 = 3.
  if (!(from_ld(2.0L) == hw_binary('-', 3.0L, 1.0L).value)) std::abort();
  if (!(from_ld(3.0L) == hw_binary('/', 3.0L, 1.0L).value)) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const unsigned op = data[0] % 14;
  if (op == 13) {
    check_decimal(data + 1, size - 1);
    return 0;
  }
  if (size < 21) return 0;
  const ExtendedBits a = read_operand(data + 1);
  const ExtendedBits b = read_operand(data + 11);
  if (op <= 4) {
    check_arithmetic(op, a, b);
  } else if (op <= 6) {
    check_comparison(op, a, b);
  } else if (op <= 9) {
    check_to_number(op, a);
  } else if (op == 10) {
    check_from_number(data);
  } else {
    check_rounding(op, a);
  }
  return 0;
}
