#include "labgen/portable_math.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

// Only exact operations come from <cmath> here: floor, fabs, sqrt (correctly rounded by IEEE
// 754 on every platform) and the tests for NaN and infinity.

namespace labgen::portable {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// ln 2 = kLn2Hi + kLn2Lo, kLn2Hi to 33 bits so that k kLn2Hi is exact for |k| < 2^20.
constexpr double kLn2Hi = 0x1.62e42fef00000p-1;
constexpr double kLn2Lo = 0x1.473de6af278edp-34;
constexpr double kInvLn2 = 0x1.71547652b82fep+0;
// pi/2 = kPio2Part1 + kPio2Part2 + kPio2Part3, the first two to 33 bits so that k times them is
// exact for |k| < 2^20.
constexpr double kPio2Part1 = 0x1.921fb54400000p+0;
constexpr double kPio2Part2 = 0x1.0b4611a600000p-34;
constexpr double kPio2Part3 = 0x1.3198a2e037073p-69;
constexpr double kTwoOverPi = 0x1.45f306dc9c883p-1;
// pi/2 = kPio2Hi + kPio2Lo, kPio2Hi the nearest double.
constexpr double kPio2Hi = 0x1.921fb54442d18p+0;
constexpr double kPio2Lo = 0x1.1a62633145c07p-54;
constexpr double kPi = 0x1.921fb54442d18p+1;
constexpr double kSqrtPi = 0x1.c5bf891b4ef6bp+0;
// atan(j/8) = kAtanHi[j] + kAtanLo[j] for j = 1..8 (atan 1 = pi/4 from pi/2 halved, exactly).
constexpr double kAtanHi[9] = {0,
                               0x1.fd5ba9aac2f6ep-4,
                               0x1.f5b75f92c80ddp-3,
                               0x1.6f61941e4def1p-2,
                               0x1.dac670561bb4fp-2,
                               0x1.1e00babdefeb4p-1,
                               0x1.4978fa3269ee1p-1,
                               0x1.700a7c5784634p-1,
                               kPio2Hi / 2};
constexpr double kAtanLo[9] = {0,
                               -0x1.cd37686760c17p-59,
                               0x1.8ab6e3cf7afbdp-57,
                               -0x1.c63aae6f6e918p-56,
                               0x1.a2b7f222f65e2p-56,
                               -0x1.928df287a668fp-58,
                               0x1.2419a87f2a458p-56,
                               -0x1.8c34d25aadef6p-56,
                               kPio2Lo / 2};
// 1/n!, the nearest doubles, n = 0..18.
constexpr double kInvFactorial[19] = {1,
                                      1,
                                      0x1.0000000000000p-1,
                                      0x1.5555555555555p-3,
                                      0x1.5555555555555p-5,
                                      0x1.1111111111111p-7,
                                      0x1.6c16c16c16c17p-10,
                                      0x1.a01a01a01a01ap-13,
                                      0x1.a01a01a01a01ap-16,
                                      0x1.71de3a556c734p-19,
                                      0x1.27e4fb7789f5cp-22,
                                      0x1.ae64567f544e4p-26,
                                      0x1.1eed8eff8d898p-29,
                                      0x1.6124613a86d09p-33,
                                      0x1.93974a8c07c9dp-37,
                                      0x1.ae7f3e733b81fp-41,
                                      0x1.ae7f3e733b81fp-45,
                                      0x1.952c77030ad4ap-49,
                                      0x1.6827863b97d97p-53};
// 1/(2k + 1), the nearest doubles, k = 0..7.
constexpr double kInvOdd[8] = {1,
                               0x1.5555555555555p-2,
                               0x1.999999999999ap-3,
                               0x1.2492492492492p-3,
                               0x1.c71c71c71c71cp-4,
                               0x1.745d1745d1746p-4,
                               0x1.3b13b13b13b14p-4,
                               0x1.1111111111111p-4};

// The continued fractions stop when a step changes their value by at most this factor.
constexpr double kConverged = 0x1p-52;
constexpr int kMaxTerms = 100000;
// Terms summed beyond the point where Lentz's method stops changing.
constexpr int kExtraTerms = 8;
// Lentz's method replaces a zero denominator by this.
constexpr double kTiny = 0x1p-1000;

// 2^k for -1022 <= k <= 1023, exactly.
double pow2(int k) { return std::bit_cast<double>(static_cast<std::uint64_t>(k + 1023) << 52); }

Scaled normalized(double m, int e) {
  if (m == 0 || !std::isfinite(m)) return {m, 0};
  const Scaled s = to_scaled(m);
  return {s.m, s.e + e};
}

Scaled divide(Scaled a, Scaled b) { return normalized(a.m / b.m, a.e - b.e); }

constexpr Scaled kOne{0.5, 1};

// x^(n/2) for x > 0: binary powering of x, times sqrt(x) for odd n.
Scaled power_half(double x, int n) {
  Scaled result = kOne;
  Scaled base = to_scaled(x);
  for (int k = n / 2; k > 0; k >>= 1) {
    if (k & 1) result = result * base;
    if (k > 1) base = base * base;
  }
  if (n & 1) result = result * to_scaled(std::sqrt(x));
  return result;
}

// Gamma(n/2): Gamma(1/2) = sqrt(pi) or Gamma(1) = 1, times the factors of Gamma(a + 1) = a
// Gamma(a), each n/2 - 1, n/2 - 2, ... as the whole number n - 2, n - 4, ... over 2.
Scaled gamma_half(int n) {
  const int base = n % 2 == 1 ? 1 : 2;
  Scaled product = to_scaled(base == 1 ? kSqrtPi : 1);
  int halves = 0;
  for (int k = base; k < n; k += 2, ++halves) product = product * to_scaled(k);
  product.e -= halves;
  return product;
}

// B(a, b) for a = two_a / 2, b = two_b / 2: B(a, b) = B(a - 1, b) (a - 1) / (a + b - 1) down to
// a of 1/2 or 1, then the same for b; B(1/2, 1/2) = pi, B(1/2, 1) = 2, B(1, 1) = 1. Numerator
// and denominator are products of whole numbers (the factors doubled), exact while they fit.
Scaled beta_half(int two_a, int two_b) {
  const int a0 = two_a % 2 == 1 ? 1 : 2;
  const int b0 = two_b % 2 == 1 ? 1 : 2;
  Scaled num = kOne;
  Scaled den = kOne;
  for (int a = two_a; a > a0; a -= 2) {
    num = num * to_scaled(a - 2);
    den = den * to_scaled(a - 2 + two_b);
  }
  for (int b = two_b; b > b0; b -= 2) {
    num = num * to_scaled(b - 2);
    den = den * to_scaled(a0 + b - 2);
  }
  const double base = a0 == 1 && b0 == 1 ? kPi : a0 == 1 || b0 == 1 ? 2 : 1;
  return divide(num * to_scaled(base), den);
}

// Lentz's step: the denominator d or c replaced by kTiny when it vanishes.
double nonzero(double v) { return std::fabs(v) < kTiny ? kTiny : v; }

// I_x(a, b) by its continued fraction, which converges fast for x below about (a + 1)/(a + b +
// 2) and, for b < a, well enough up to the mean a/(a + b):
// I_x(a, b) = x^a y^b / (a B(a, b)) / (1 + d1 / (1 + d2 / (1 + ...))) with
// d_(2m+1) = -(a + m)(a + b + m) x / ((a + 2m)(a + 2m + 1)),
// d_(2m) = m (b - m) x / ((a + 2m - 1)(a + 2m)).
// Lentz's method finds how many terms it needs; the fraction is then summed from its far end,
// which rounds less than Lentz's products.
double beta_fraction(double x, double y, int two_a, int two_b) {
  const double a = two_a / 2.0;
  const double b = two_b / 2.0;
  const auto term = [&](int k) {  // d_k
    const double m = k / 2;
    if (k % 2 == 0) return m * (b - m) * x / ((a + 2 * m - 1) * (a + 2 * m));
    return -(a + m) * (a + b + m) * x / ((a + 2 * m) * (a + 2 * m + 1));
  };
  double c = 1;
  double d = 1 / nonzero(1 + term(1));
  int terms = 1;
  for (int k = 2; k < kMaxTerms; ++k) {
    d = 1 / nonzero(1 + term(k) * d);
    c = nonzero(1 + term(k) / c);
    terms = k;
    if (k % 2 == 1 && std::fabs(d * c - 1) <= kConverged) break;
  }
  double tail = 1;
  for (int k = terms + kExtraTerms; k >= 1; --k) tail = nonzero(1 + term(k) / tail);
  const double h = 1 / tail;
  const Scaled front =
      divide(power_half(x, two_a) * power_half(y, two_b), to_scaled(a) * beta_half(two_a, two_b));
  return to_double(front * to_scaled(h));
}

// sin r and cos r for |r| <= pi/4 (a little beyond is fine) by their Taylor series, to the
// terms r^17/17! and r^18/18! (below 1e-17 there).
double sin_kernel(double r) {
  const double s = r * r;
  double p = kInvFactorial[17];
  for (int n = 15; n >= 3; n -= 2) p = (n % 4 == 3 ? -kInvFactorial[n] : kInvFactorial[n]) + s * p;
  return r + r * s * p;
}

double cos_kernel(double r) {
  const double s = r * r;
  double p = -kInvFactorial[18];
  for (int n = 16; n >= 2; n -= 2) p = (n % 4 == 2 ? -kInvFactorial[n] : kInvFactorial[n]) + s * p;
  return 1 + s * p;
}

}  // namespace

Scaled to_scaled(double x) {
  if (x == 0 || !std::isfinite(x)) return {x, 0};
  int extra = 0;
  std::uint64_t bits = std::bit_cast<std::uint64_t>(x);
  if (((bits >> 52) & 0x7ff) == 0) {  // subnormal: made normal, exactly
    bits = std::bit_cast<std::uint64_t>(x * 0x1p64);
    extra = -64;
  }
  const int biased = static_cast<int>((bits >> 52) & 0x7ff);
  bits = (bits & ~(std::uint64_t{0x7ff} << 52)) | (std::uint64_t{1022} << 52);
  return {std::bit_cast<double>(bits), biased - 1022 + extra};
}

Scaled operator*(Scaled a, Scaled b) { return normalized(a.m * b.m, a.e + b.e); }

double to_double(Scaled x) {
  if (x.m == 0 || !std::isfinite(x.m)) return x.m;
  const int e = x.e;
  if (e > 1024) return x.m > 0 ? kInf : -kInf;
  if (e == 1024) return (x.m * 2) * pow2(1023);
  if (e >= -1021) return x.m * pow2(e);        // a normal number: exact
  if (e < -1074) return x.m > 0 ? 0.0 : -0.0;  // below half the least subnormal
  // Subnormal: an exact step to a normal number, then the one rounding.
  return (x.m * pow2(e + 600)) * pow2(-600);
}

double scale(double x, int k) {
  const Scaled s = to_scaled(x);
  return to_double({s.m, s.m == 0 || !std::isfinite(s.m) ? 0 : s.e + k});
}

// e^x = 2^k e^r with k the whole number nearest x / ln 2 and r = x - k ln 2 (|r| <= 0.35, the
// product k ln 2 in two parts); e^r - 1 by its Taylor series to r^14/14! (below 5e-18).
Scaled exp_scaled(double x) {
  if (std::isnan(x)) return {x, 0};
  if (x > 7e5) return {kInf, 0};
  if (x < -7e5) return {0, 0};
  const double k = std::floor(x * kInvLn2 + 0.5);
  const double r = (x - k * kLn2Hi) - k * kLn2Lo;
  double p = kInvFactorial[14];
  for (int n = 13; n >= 2; --n) p = kInvFactorial[n] + r * p;
  return normalized(1 + (r + r * r * p), static_cast<int>(k));
}

double exp(double x) { return to_double(exp_scaled(x)); }

namespace {

// sin |x| and cos |x| (quarter = 0 and 1) = +-sin r or +-cos r with r = |x| - k pi/2
// (|r| <= pi/4, the product k pi/2 in three parts) by (k + quarter) mod 4.
double sin_quarter(double ax, int quarter) {
  const double k = std::floor(ax * kTwoOverPi + 0.5);
  const double r = ((ax - k * kPio2Part1) - k * kPio2Part2) - k * kPio2Part3;
  double s = 0;
  switch ((static_cast<int>(k) + quarter) & 3) {
    case 0: s = sin_kernel(r); break;
    case 1: s = cos_kernel(r); break;
    case 2: s = -sin_kernel(r); break;
    default: s = -cos_kernel(r);
  }
  return s;
}

}  // namespace

double sin(double x) {
  if (!std::isfinite(x)) return kNaN;
  const double ax = std::fabs(x);
  if (ax > 0x1p19 * kPio2Hi) return kNaN;
  const double s = sin_quarter(ax, 0);
  return std::signbit(x) ? -s : s;
}

double cos(double x) {
  if (!std::isfinite(x)) return kNaN;
  const double ax = std::fabs(x);
  if (ax > 0x1p19 * kPio2Hi) return kNaN;
  return sin_quarter(ax, 1);
}

// atan x for |x| > 1 is pi/2 - atan(1/|x|); for t = |x| <= 1, with c = j/8 the nearest eighth,
// atan t = atan c + atan z, z = (t - c)/(1 + t c), |z| <= 1/16, atan z by its Taylor series to
// z^15/15 (the next term is below 1e-21 of z).
double atan(double x) {
  if (std::isnan(x)) return x;
  const double ax = std::fabs(x);
  const bool inverted = ax > 1;
  const double t = inverted ? 1 / ax : ax;
  const int j = static_cast<int>(std::floor(t * 8 + 0.5));
  const double c = j / 8.0;
  const double z = j == 0 ? t : (t - c) / (1 + t * c);
  const double zz = z * z;
  double p = -kInvOdd[7];  // the coefficient (-1)^k / (2k + 1) of z^(2k+1), k = 7 down to 1
  for (int k = 6; k >= 1; --k) p = (k % 2 == 1 ? -kInvOdd[k] : kInvOdd[k]) + zz * p;
  const double series = z + z * zz * p;
  double a = j == 0 ? series : kAtanHi[j] + (kAtanLo[j] + series);
  if (inverted) a = (kPio2Hi - a) + kPio2Lo;
  return std::signbit(x) ? -a : a;
}

double incomplete_beta(double x, double y, int two_a, int two_b) {
  if (std::isnan(x) || std::isnan(y) || two_a < 1 || two_b < 1) return kNaN;
  if (x <= 0) return 0;
  if (y <= 0) return 1;
  const double a = two_a / 2.0;
  const double b = two_b / 2.0;
  // Symmetry I_x(a, b) = 1 - I_y(b, a) where the fraction converges slowly; for b < a not
  // below the mean, where 1 - I_y would lose digits of a small I_x.
  if (x > (a + 1) / (a + b + 2) && x > a / (a + b)) return 1 - beta_fraction(y, x, two_b, two_a);
  return beta_fraction(x, y, two_a, two_b);
}

// Q(a, x) = 1 - P(a, x) with P's series below x = a + 1/2 (where Q is not small):
// P(a, x) = e^-x x^a / Gamma(a) sum_(n >= 0) x^n / (a (a + 1) ... (a + n)); above it, Legendre's
// continued fraction Q(a, x) = e^-x x^a / Gamma(a) / (b_0 + a_1 / (b_1 + a_2 / (b_2 + ...))),
// b_i = x + 2i + 1 - a, a_i = -i (i - a), its length found by Lentz's method and the fraction
// then summed from its far end.
double upper_incomplete_gamma(double x, int two_a) {
  if (std::isnan(x) || two_a < 1) return kNaN;
  if (x <= 0) return 1;
  if (std::isinf(x)) return 0;
  const double a = two_a / 2.0;
  const Scaled front = divide(exp_scaled(-x) * power_half(x, two_a), gamma_half(two_a));
  if (x < a + 0.5) {
    double term = 1 / a;
    double sum = term;
    for (int n = 1; n < kMaxTerms; ++n) {
      term *= x / (a + n);
      sum += term;
      if (term <= sum * 0x1p-53) break;
    }
    return 1 - to_double(front * to_scaled(sum));
  }
  const auto denominator = [&](int i) { return x + 2 * i + 1 - a; };  // b_i
  const auto numerator = [&](int i) { return -i * (i - a); };         // a_i
  double c = 1 / kTiny;
  double d = 1 / denominator(0);
  int terms = 0;
  for (int i = 1; i < kMaxTerms; ++i) {
    d = 1 / nonzero(numerator(i) * d + denominator(i));
    c = nonzero(denominator(i) + numerator(i) / c);
    terms = i;
    if (std::fabs(d * c - 1) <= kConverged) break;
  }
  double tail = denominator(terms + kExtraTerms);
  for (int i = terms + kExtraTerms; i >= 1; --i) {
    tail = nonzero(denominator(i - 1) + numerator(i) / tail);
  }
  const double h = 1 / tail;
  return to_double(front * to_scaled(h));
}

// P(|T| > t) = I_x(df/2, 1/2) with x = df / (df + t^2), 1 - x = t^2 / (df + t^2).
double student_t_two_sided(double t, int df) {
  if (std::isnan(t) || df < 1) return kNaN;
  const double at = std::fabs(t);
  if (std::isinf(at)) return 0;
  if (at > 1e150) return incomplete_beta((df / at) / at, 1, df, 1);
  const double t2 = at * at;
  const double den = df + t2;
  return incomplete_beta(df / den, t2 / den, df, 1);
}

// P(F > f) = I_x(df2/2, df1/2) with x = df2 / (df2 + df1 f).
double f_upper(double f, int df1, int df2) {
  if (std::isnan(f) || df1 < 1 || df2 < 1) return kNaN;
  if (f <= 0) return 1;
  if (std::isinf(f)) return 0;
  const double scaled_f = df1 * f;
  if (scaled_f > 1e300) return incomplete_beta(df2 / scaled_f, 1, df2, df1);
  const double den = df2 + scaled_f;
  return incomplete_beta(df2 / den, scaled_f / den, df2, df1);
}

// P(X > x) = Q(df/2, x/2).
double chi_square_upper(double x, int df) {
  if (std::isnan(x) || df < 1) return kNaN;
  return upper_incomplete_gamma(x / 2, df);
}

}  // namespace labgen::portable
