// The statistics of the answer key, on the values as written.
//
// The files hold whole numbers, so the sums behind a correlation and a straight line (and the
// residuals of the line, scaled by a whole number) are formed exactly in 128-bit integers, and
// each statistic is then a few correctly rounded operations away from them: R^2 and the LM
// statistics near zero keep every digit, where 1 - RSS/TSS would cancel them. Values too large
// for those sums take the double-precision route. Least squares on several factors by
// Householder QR (Eigen, scalar code); the t, F and chi-square distributions from
// labgen/portable_math, so that every platform gives the same bits. A p-value that cannot be
// formed (a perfect fit, a column without spread) is NaN.
#pragma once

#include <Eigen/Dense>
#include <vector>

#include "common/key_fields.h"

namespace labgen {

// Pearson's r of two columns; t = r sqrt((n - 2) / (1 - r^2)); p two-sided from Student's t
// with n - 2 degrees of freedom. Whole numbers: r = S_ab / sqrt(S_aa S_bb) and
// t = S_ab sqrt(n - 2) / sqrt(S_aa S_bb - S_ab^2) from the exact centred sums.
struct CorrelationTest {
  double r = 0;
  double t = 0;
  double p = 0;
};
CorrelationTest correlation_test(const Eigen::VectorXd& a, const Eigen::VectorXd& b);

// Ordinary least squares of y on the columns of `x` (which holds the constant column itself
// when the model has one). Standard errors from s^2 (X'X)^-1 with s^2 = RSS / (n - k);
// t = b / se, p two-sided with n - k degrees of freedom. R^2 = 1 - RSS / TSS about the mean;
// adjusted R^2 = 1 - (1 - R^2)(n - 1)/(n - k); F = ((TSS - RSS)/(k - 1)) / (RSS/(n - k)) with
// its upper-tail p (these three assume that column 0 is the constant).
struct LeastSquares {
  Eigen::VectorXd coef;
  Eigen::VectorXd se;
  Eigen::VectorXd t;
  Eigen::VectorXd p;
  Eigen::VectorXd residuals;
  double rss = 0;
  double r2 = 0;
  double adj_r2 = 0;
  double f = 0;
  double f_p = 0;
  int df = 0;  // n - k
};
LeastSquares least_squares(const Eigen::MatrixXd& x, const Eigen::VectorXd& y);

// [1, x]: the design matrix of a straight line.
Eigen::MatrixXd with_constant(const Eigen::MatrixXd& columns);

// 1 / (1 - R^2_j), R^2_j of column j of `factors` on the others and a constant.
double variance_inflation(const Eigen::MatrixXd& factors, int j);

// A test's statistic and p, as the labs' key fields take them.
using TestResult = lab::TestFigures;

// Goldfeld-Quandt for variance growing with x: rows ordered by x (a stable sort), a line
// fitted to the first `group` rows and to the last `group` rows; F = (RSS_last / (group - 2))
// / (RSS_first / (group - 2)), p = P(F(group - 2, group - 2) > F).
TestResult goldfeld_quandt(const Eigen::VectorXd& x, const Eigen::VectorXd& y, int group);

// Studentised (Koenker) Breusch-Pagan: e^2 regressed on [1, x]; LM = n R^2, chi-square with 1
// degree of freedom.
TestResult breusch_pagan(const Eigen::VectorXd& x, const Eigen::VectorXd& residuals);

// sum (e_t - e_{t-1})^2 / sum e_t^2 over the residuals in their order.
double durbin_watson(const Eigen::VectorXd& residuals);

// The two-sided p-value of a Durbin-Watson statistic `d` of the residuals of least squares on
// `design` (the constant column included), exact for independent normal errors:
// DW < d  <=>  e'(A - d I)e < 0 with e = M eps, M = I - X(X'X)^-1 X', A the first-difference
// form, so P(DW < d) = P(sum lambda_i chi2_1 < 0) over the eigenvalues of M(A - d I)M.
// p = 2 min(P(DW < d), P(DW > d)), the smaller tail found by itself (quadratic_form_below_zero
// of the eigenvalues or of their negatives), so that a p of 1e-15 keeps its digits.
double durbin_watson_p(const Eigen::MatrixXd& design, double d);

// P(sum lambda_i Z_i^2 < 0) for independent standard normal Z_i, by inverting the moment
// generating function M(s) = prod (1 - 2 lambda_i s)^(-1/2) along the line Re s = c:
// P = (1/pi) int_0^inf Re[M(c + iy) / -(c + iy)] dy for any c in (1 / (2 min lambda), 0); c is
// taken where M(c) / -c is least (a saddle point), so the integrand is largest and positive at
// y = 0 and the integral cancels nothing: a tail of 1e-15 comes out to full relative precision.
// 0 when no lambda is negative, 1 when none is positive: {-1, 1} -> 0.5.
double quadratic_form_below_zero(const std::vector<double>& lambda);

// Everything the key states about a response y on x (lab67's columns): the line, the
// Goldfeld-Quandt test on groups of `group` rows, Breusch-Pagan, Durbin-Watson with its p and
// Breusch-Godfrey of order 1, each as the functions above define it. For whole numbers the
// line's residuals are exact (n S_xx e_i is a whole number), and so are RSS, d and the sums
// behind the LM statistics.
using ResponseTests = lab::ResponseFigures;
ResponseTests response_tests(const Eigen::VectorXd& x, const Eigen::VectorXd& y, int group);

// Breusch-Godfrey of order 1: e_t regressed on [1, x_t, e_{t-1}] for all n rows with
// e_0 = 0; LM = n R^2, chi-square with 1 degree of freedom.
TestResult breusch_godfrey(const Eigen::VectorXd& x, const Eigen::VectorXd& residuals);

}  // namespace labgen
