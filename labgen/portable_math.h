// Double-precision functions that give the same bits on every platform: built from IEEE 754
// basic operations alone (+, -, *, / and sqrt, each correctly rounded everywhere), with no call
// into the C library's exp, log, sin or atan, whose last bits differ between C libraries, no
// fused multiply-add and no long double. The answer key's statistics use them so that labgen
// writes the same key on Linux, Windows, aarch64 and in WebAssembly.
//
// Accuracy: exp, sin and atan within about 1 ulp; the distribution tails to a relative error of
// about 1e-14 (the tails' error grows with the degrees of freedom, since the power x^(df/2) is
// formed from x rounded once).
#pragma once

namespace labgen::portable {

// A finite double as m 2^e with 0.5 <= |m| < 1 (or m = 0): products of many factors neither
// overflow nor underflow, and each product rounds once, in m.
struct Scaled {
  double m = 0;
  int e = 0;
};
Scaled to_scaled(double x);
Scaled operator*(Scaled a, Scaled b);
// m 2^e rounded once to a double (to 0 or infinity outside the range).
double to_double(Scaled x);
// x 2^k rounded once: scale(3, -1) -> 1.5.
double scale(double x, int k);

// e^x; exp_scaled(x) keeps the power of 2 apart (exp_scaled(-1000) holds e^-1000).
double exp(double x);
Scaled exp_scaled(double x);
// sin x and cos x for |x| < 2^19 pi/2 (NaN beyond: the key needs them below 50).
double sin(double x);
double cos(double x);
// atan x in (-pi/2, pi/2).
double atan(double x);

// The regularized incomplete beta function I_x(a, b) for a = two_a / 2 and b = two_b / 2
// (two_a, two_b >= 1), with y = 1 - x given separately so that a caller who knows it better
// than 1 - x rounded passes it: I_0.5(1, 1) -> 0.5.
double incomplete_beta(double x, double y, int two_a, int two_b);
// The regularized upper incomplete gamma function Q(a, x) for a = two_a / 2.
double upper_incomplete_gamma(double x, int two_a);

// Tails of the distributions, degrees of freedom whole numbers >= 1; NaN in gives NaN out.
// P(|T| > |t|) for Student's t with df degrees of freedom: student_t_two_sided(2.048, 28) is
// 0.05 to 4 digits.
double student_t_two_sided(double t, int df);
// P(F > f) for Fisher's F(df1, df2).
double f_upper(double f, int df1, int df2);
// P(X > x) for chi-square with df degrees of freedom: chi_square_upper(3.841, 1) ~ 0.05.
double chi_square_upper(double x, int df);

}  // namespace labgen::portable
