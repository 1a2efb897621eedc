#include "labgen/statistics.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <numeric>
#include <vector>

#include "labgen/portable_math.h"

namespace labgen {
namespace {

namespace portable = labgen::portable;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A whole number of up to 127 bits and a sign; every operation on it is checked, and one that
// would overflow throws Overflow, on which the caller takes the double-precision route.
__extension__ typedef __int128 Wide;
struct Overflow {};

Wide add(Wide a, Wide b) {
  Wide r;
  if (__builtin_add_overflow(a, b, &r)) throw Overflow{};
  return r;
}
Wide sub(Wide a, Wide b) {
  Wide r;
  if (__builtin_sub_overflow(a, b, &r)) throw Overflow{};
  return r;
}
Wide mul(Wide a, Wide b) {
  Wide r;
  if (__builtin_mul_overflow(a, b, &r)) throw Overflow{};
  return r;
}
// Rounded once, to nearest (the compiler's conversion, correctly rounded on every target).
double real(Wide v) { return static_cast<double>(v); }

// The values of a column as whole numbers; Overflow when one is not whole or beyond 2^40.
std::vector<Wide> whole(const Eigen::VectorXd& v) {
  std::vector<Wide> out;
  out.reserve(static_cast<std::size_t>(v.size()));
  for (const double value : v) {
    if (!(std::fabs(value) <= 0x1p40) || std::floor(value) != value) throw Overflow{};
    out.push_back(static_cast<Wide>(value));
  }
  return out;
}

Wide sum(const std::vector<Wide>& v) {
  Wide s = 0;
  for (const Wide value : v) s = add(s, value);
  return s;
}
Wide dot(const std::vector<Wide>& a, const std::vector<Wide>& b) {
  Wide s = 0;
  for (std::size_t i = 0; i < a.size(); ++i) s = add(s, mul(a[i], b[i]));
  return s;
}
// n times the centred cross product: n sum a_i b_i - sum a sum b = n^2 cov(a, b) (n - 1) / n.
Wide centred(const std::vector<Wide>& a, const std::vector<Wide>& b) {
  const Wide n = static_cast<Wide>(a.size());
  return sub(mul(n, dot(a, b)), mul(sum(a), sum(b)));
}

// The straight line of y on x in exact sums: S_xx = n sum x^2 - (sum x)^2 and the like,
// b = S_xy / S_xx, a = (sum y sum x^2 - sum x sum xy) / S_xx, RSS = N / (n S_xx) with
// N = S_yy S_xx - S_xy^2, and the residuals scaled to whole numbers,
// E_i = n S_xx e_i = (n y_i - sum y) S_xx - (n x_i - sum x) S_xy.
struct ExactLine {
  Wide n = 0;
  Wide sxx = 0;
  Wide sxy = 0;
  Wide syy = 0;
  Wide a_numerator = 0;
  Wide rss_numerator = 0;  // N
  std::vector<Wide> scaled_residuals;
};

ExactLine exact_line(const std::vector<Wide>& x, const std::vector<Wide>& y) {
  ExactLine line;
  line.n = static_cast<Wide>(x.size());
  line.sxx = centred(x, x);
  line.sxy = centred(x, y);
  line.syy = centred(y, y);
  if (line.sxx == 0) throw Overflow{};  // no line through a single x: left to the double route
  const Wide sx = sum(x);
  const Wide sy = sum(y);
  line.a_numerator = sub(mul(sy, dot(x, x)), mul(sx, dot(x, y)));
  line.rss_numerator = sub(mul(line.syy, line.sxx), mul(line.sxy, line.sxy));
  for (std::size_t i = 0; i < x.size(); ++i) {
    line.scaled_residuals.push_back(
        sub(mul(sub(mul(line.n, y[i]), sy), line.sxx), mul(sub(mul(line.n, x[i]), sx), line.sxy)));
  }
  return line;
}

// A double-double: hi + lo with |lo| <= ulp(hi) / 2, for the residuals of least squares on
// whole numbers, formed from exact products (Dekker's split, no fused multiply-add) and
// error-free sums.
struct Twofold {
  double hi = 0;
  double lo = 0;
};

Twofold two_sum(double a, double b) {
  const double s = a + b;
  const double bb = s - a;
  return {s, (a - (s - bb)) + (b - bb)};
}

Twofold two_product(double a, double b) {
  constexpr double kSplit = 134217729.0;  // 2^27 + 1
  const double p = a * b;
  const double ca = kSplit * a;
  const double a_hi = ca - (ca - a);
  const double a_lo = a - a_hi;
  const double cb = kSplit * b;
  const double b_hi = cb - (cb - b);
  const double b_lo = b - b_hi;
  return {p, ((a_hi * b_hi - p) + a_hi * b_lo + a_lo * b_hi) + a_lo * b_lo};
}

Twofold operator+(Twofold a, Twofold b) {
  const Twofold s = two_sum(a.hi, b.hi);
  return two_sum(s.hi, s.lo + (a.lo + b.lo));
}

Twofold operator*(Twofold a, double b) {
  const Twofold p = two_product(a.hi, b);
  return two_sum(p.hi, p.lo + a.lo * b);
}

Twofold square(Twofold a) {
  const Twofold p = two_product(a.hi, a.hi);
  return two_sum(p.hi, p.lo + 2 * a.hi * a.lo);
}

// P(sum lambda_i Z_i^2 < 0), as the header says. With c < 0 fixed, a_i = 1 - 2 lambda_i c > 0
// and v_i = 2 lambda_i y / a_i: M(c + iy) = M(c) prod (1 + v_i^2)^(-1/4) e^(i phi),
// phi = (1/2) sum atan v_i, and 1 / -(c + iy) = (|c| + iy) / (c^2 + y^2), so the integrand is
// M(c) prod (1 + v_i^2)^(-1/4) (|c| cos phi - y sin phi) / (c^2 + y^2). c is the root of
// d/dc [log M(c) - log(-c)] = sum lambda_i / a_i - 1 / c, which rises from -inf to +inf over
// (1 / (2 min lambda), 0), found by bisection. With the width sigma = 1 / sqrt(sum 2 lambda_i^2 /
// a_i^2 + 1 / c^2) of the integrand's peak, y = sigma sinh t and the trapezoidal rule in t from
// the step 1/2, halved until two sums agree to 1e-15, the nodes running out until a bound on
// the integrand falls below 1e-22 of the sum.
// The root c of sum lambda_i / (1 - 2 lambda_i c) - 1 / c over (1 / (2 least), 0), by
// bisection to the last bit.
double saddle_point(const std::vector<double>& lambda, double least) {
  const auto slope = [&](double c) {
    double s = -1 / c;
    for (const double l : lambda) s += l / (1 - 2 * l * c);
    return s;
  };
  double lo = 1 / (2 * least);
  double hi = 0;
  for (int i = 0; i < 200; ++i) {
    const double mid = (lo + hi) / 2;
    if (mid <= lo || mid >= hi) break;
    (slope(mid) < 0 ? lo : hi) = mid;
  }
  return (lo + hi) / 2;
}

// The integrand along Re s = c, times dy/dt at y = sigma sinh t, without the factor M(c); and
// a bound on its size there.
struct SaddleIntegrand {
  struct Node {
    double value;
    double bound;
  };

  const std::vector<double>& lambda;
  std::vector<double> a;  // 1 - 2 lambda_i c
  double abs_c;
  double sigma;

  Node at(double t) const {
    const double e = portable::exp(t);
    const double y = sigma * (e - 1 / e) / 2;
    const double dy = sigma * (e + 1 / e) / 2;
    double phi = 0;
    portable::Scaled rho = portable::to_scaled(1);
    for (std::size_t i = 0; i < lambda.size(); ++i) {
      const double v = 2 * lambda[i] * y / a[i];
      phi += portable::atan(v);
      rho = rho * (std::fabs(v) > 1e150 ? portable::to_scaled(v) * portable::to_scaled(v)
                                        : portable::to_scaled(1 + v * v));
    }
    phi /= 2;
    // rho^(1/4): the power of 2 made a multiple of 4, exactly.
    const int rest = rho.e & 3;
    const double root = std::sqrt(std::sqrt(portable::scale(rho.m, rest)));
    const int root_exponent = (rho.e - rest) / 4;
    const double w = dy / ((abs_c * abs_c + y * y) * root);
    Node out;
    out.value =
        portable::scale(w * (abs_c * portable::cos(phi) - y * portable::sin(phi)), -root_exponent);
    out.bound = portable::scale(w * (abs_c + y), -root_exponent);
    return out;
  }
};

// The trapezoidal sum of the integrand over t from 0: nodes at the step 1/2 out until the bound
// falls below 1e-22 of the sum (or t reaches 40), then the step halved until two sums agree to
// 1e-15.
double trapezoid_integral(const SaddleIntegrand& integrand) {
  constexpr double kFirstStep = 0.5;
  constexpr double kTail = 1e-22;
  constexpr double kReach = 40;
  constexpr int kMaxHalvings = 14;
  double total = integrand.at(0).value / 2;
  int reach = 0;
  for (int k = 1; k * kFirstStep <= kReach; ++k) {
    const SaddleIntegrand::Node n = integrand.at(k * kFirstStep);
    total += n.value;
    reach = k;
    if (n.bound < kTail * std::fabs(total)) break;
  }
  double h = kFirstStep;
  double estimate = total * h;
  for (int halving = 1; halving <= kMaxHalvings; ++halving) {
    h /= 2;
    for (int i = 0; i < (reach << (halving - 1)); ++i) total += integrand.at((2 * i + 1) * h).value;
    const double refined = total * h;
    const bool agreed = std::fabs(refined - estimate) <= 1e-15 * std::fabs(refined);
    estimate = refined;
    if (agreed && halving >= 2) break;
  }
  return estimate;
}

double below_zero(const std::vector<double>& lambda) {
  double least = 0;
  bool positive = false;
  for (const double l : lambda) {
    least = std::min(least, l);
    positive = positive || l > 0;
  }
  if (least == 0) return 0;
  if (!positive) return 1;
  const double c = saddle_point(lambda, least);
  SaddleIntegrand integrand{lambda, {}, -c, 0};
  double curvature = 1 / (c * c);
  portable::Scaled product = portable::to_scaled(1);
  for (const double l : lambda) {
    integrand.a.push_back(1 - 2 * l * c);
    const double a = integrand.a.back();
    curvature += 2 * (l / a) * (l / a);
    product = product * portable::to_scaled(a);
  }
  integrand.sigma = 1 / std::sqrt(curvature);
  const double estimate = trapezoid_integral(integrand);
  // M(c) = prod a_i^(-1/2): the power of 2 made even, exactly.
  const int rest = product.e & 1;
  const double root = std::sqrt(portable::scale(product.m, rest));
  const int root_exponent = (product.e - rest) / 2;
  const double p = portable::scale(estimate / root, -root_exponent) / std::numbers::pi;
  return std::clamp(p, 0.0, 1.0);
}

}  // namespace

CorrelationTest correlation_test(const Eigen::VectorXd& a, const Eigen::VectorXd& b) {
  const int df = static_cast<int>(a.size() - 2);
  CorrelationTest test;
  try {
    const std::vector<Wide> wa = whole(a);
    const std::vector<Wide> wb = whole(b);
    const Wide sab = centred(wa, wb);
    const Wide saa = centred(wa, wa);
    const Wide sbb = centred(wb, wb);
    const Wide rest = sub(mul(saa, sbb), mul(sab, sab));  // S_aa S_bb (1 - r^2)
    test.r = real(sab) / (std::sqrt(real(saa)) * std::sqrt(real(sbb)));
    test.t = real(sab) * std::sqrt(static_cast<double>(df)) / std::sqrt(real(rest));
  } catch (const Overflow&) {
    const Eigen::ArrayXd da = a.array() - a.mean();
    const Eigen::ArrayXd db = b.array() - b.mean();
    test.r = (da * db).sum() / std::sqrt(da.square().sum() * db.square().sum());
    test.t = test.r * std::sqrt(df / (1 - test.r * test.r));
  }
  test.p = portable::student_t_two_sided(test.t, df);
  return test;
}

Eigen::MatrixXd with_constant(const Eigen::MatrixXd& columns) {
  Eigen::MatrixXd x(columns.rows(), columns.cols() + 1);
  x.col(0).setOnes();
  x.rightCols(columns.cols()) = columns;
  return x;
}

// For whole numbers, the coefficients of Householder QR are refined three times by
// b += (X'X)^-1 X'r with the residuals r = y - X b and X'r in double-double, each step taking
// off all but about cond(X)^2 eps of the error, so that a coefficient near zero keeps its
// digits; RSS is then sum r^2 and ESS sum (n(y - mean) - n r)^2 / n^2 in double-double, and
// TSS exact: R^2 = ESS / TSS cancels nothing.
LeastSquares least_squares(const Eigen::MatrixXd& x, const Eigen::VectorXd& y) {
  const Eigen::Index n = x.rows();
  const Eigen::Index k = x.cols();
  const Eigen::HouseholderQR<Eigen::MatrixXd> qr(x);
  LeastSquares fit;
  fit.coef = qr.solve(y);
  fit.df = static_cast<int>(n - k);
  // (X'X)^-1 = R^-1 R^-T for X = QR.
  const Eigen::MatrixXd r = qr.matrixQR().topRows(k).triangularView<Eigen::Upper>();
  const Eigen::MatrixXd r_inv =
      r.triangularView<Eigen::Upper>().solve(Eigen::MatrixXd::Identity(k, k));
  const Eigen::MatrixXd xtx_inv = r_inv * r_inv.transpose();
  bool whole_numbers = true;
  Wide tss_scaled = 0;  // n TSS
  try {
    for (Eigen::Index j = 0; j < k; ++j) whole(x.col(j));
    const std::vector<Wide> wy = whole(y);
    tss_scaled = centred(wy, wy);
  } catch (const Overflow&) {
    whole_numbers = false;
  }
  std::vector<Twofold> residual(static_cast<std::size_t>(n));
  const auto form_residuals = [&] {
    for (Eigen::Index i = 0; i < n; ++i) {
      Twofold e{y(i), 0};
      for (Eigen::Index j = 0; j < k; ++j) e = e + two_product(-x(i, j), fit.coef(j));
      residual[static_cast<std::size_t>(i)] = e;
    }
  };
  if (whole_numbers) {
    for (int step = 0; step < 3; ++step) {
      form_residuals();
      Eigen::VectorXd xtr(k);
      for (Eigen::Index j = 0; j < k; ++j) {
        Twofold s;
        for (Eigen::Index i = 0; i < n; ++i)
          s = s + residual[static_cast<std::size_t>(i)] * x(i, j);
        xtr(j) = s.hi;
      }
      fit.coef += xtx_inv * xtr;
    }
    form_residuals();
    fit.residuals.resize(n);
    Twofold rss;
    Twofold ess;  // n^2 ESS
    double sum_y = 0;
    for (Eigen::Index i = 0; i < n; ++i) sum_y += y(i);  // whole numbers: exact
    for (Eigen::Index i = 0; i < n; ++i) {
      const Twofold e = residual[static_cast<std::size_t>(i)];
      fit.residuals(i) = e.hi;
      rss = rss + square(e);
      const Twofold centred_fit =
          Twofold{static_cast<double>(n) * y(i) - sum_y, 0} + e * -static_cast<double>(n);
      ess = ess + square(centred_fit);
    }
    fit.rss = rss.hi;
    const double tss = real(tss_scaled) / static_cast<double>(n);
    fit.r2 = (ess.hi / static_cast<double>(n)) / real(tss_scaled);
    fit.adj_r2 = 1 - (fit.rss / tss) * static_cast<double>(n - 1) / fit.df;
    fit.f =
        ((ess.hi / static_cast<double>(n * n)) / static_cast<double>(k - 1)) / (fit.rss / fit.df);
  } else {
    fit.residuals = y - x * fit.coef;
    fit.rss = fit.residuals.squaredNorm();
    const double tss = (y.array() - y.mean()).square().sum();
    fit.r2 = 1 - fit.rss / tss;
    fit.adj_r2 = 1 - (1 - fit.r2) * static_cast<double>(n - 1) / fit.df;
    fit.f = ((tss - fit.rss) / static_cast<double>(k - 1)) / (fit.rss / fit.df);
  }
  const double s2 = fit.rss / fit.df;
  fit.se = (s2 * xtx_inv.diagonal().array()).sqrt();
  fit.t = fit.coef.array() / fit.se.array();
  fit.p.resize(k);
  for (Eigen::Index i = 0; i < k; ++i) fit.p(i) = portable::student_t_two_sided(fit.t(i), fit.df);
  fit.f_p = portable::f_upper(fit.f, static_cast<int>(k - 1), fit.df);
  return fit;
}

double variance_inflation(const Eigen::MatrixXd& factors, int j) {
  Eigen::MatrixXd others(factors.rows(), factors.cols() - 1);
  for (Eigen::Index c = 0, o = 0; c < factors.cols(); ++c) {
    if (c != j) others.col(o++) = factors.col(c);
  }
  const LeastSquares fit = least_squares(with_constant(others), factors.col(j));
  return 1 / (1 - fit.r2);
}

TestResult goldfeld_quandt(const Eigen::VectorXd& x, const Eigen::VectorXd& y, int group) {
  std::vector<Eigen::Index> order(static_cast<std::size_t>(x.size()));
  std::iota(order.begin(), order.end(), Eigen::Index{0});
  std::stable_sort(order.begin(), order.end(),
                   [&](Eigen::Index a, Eigen::Index b) { return x(a) < x(b); });
  const auto rss_of = [&](Eigen::Index first) {
    Eigen::MatrixXd xs(group, 1);
    Eigen::VectorXd ys(group);
    for (int i = 0; i < group; ++i) {
      xs(i, 0) = x(order[static_cast<std::size_t>(first + i)]);
      ys(i) = y(order[static_cast<std::size_t>(first + i)]);
    }
    return least_squares(with_constant(xs), ys).rss;
  };
  const int df = group - 2;
  TestResult test;
  test.statistic = (rss_of(x.size() - group) / df) / (rss_of(0) / df);
  test.p = portable::f_upper(test.statistic, df, df);
  return test;
}

TestResult breusch_pagan(const Eigen::VectorXd& x, const Eigen::VectorXd& residuals) {
  const Eigen::VectorXd e2 = residuals.array().square();
  const LeastSquares fit = least_squares(with_constant(x), e2);
  TestResult test;
  test.statistic = static_cast<double>(x.size()) * fit.r2;
  test.p = portable::chi_square_upper(test.statistic, 1);
  return test;
}

double durbin_watson(const Eigen::VectorXd& residuals) {
  const Eigen::Index n = residuals.size();
  const Eigen::VectorXd step = residuals.tail(n - 1) - residuals.head(n - 1);
  return step.squaredNorm() / residuals.squaredNorm();
}

double durbin_watson_p(const Eigen::MatrixXd& design, double d) {
  if (!std::isfinite(d)) return kNaN;
  const Eigen::Index n = design.rows();
  Eigen::MatrixXd a = Eigen::MatrixXd::Zero(n, n);
  for (Eigen::Index i = 0; i + 1 < n; ++i) {
    a(i, i) += 1;
    a(i + 1, i + 1) += 1;
    a(i, i + 1) -= 1;
    a(i + 1, i) -= 1;
  }
  const Eigen::HouseholderQR<Eigen::MatrixXd> qr(design);
  const Eigen::MatrixXd q1 = qr.householderQ() * Eigen::MatrixXd::Identity(n, design.cols());
  const Eigen::MatrixXd m = Eigen::MatrixXd::Identity(n, n) - q1 * q1.transpose();
  const Eigen::MatrixXd b = m * (a - d * Eigen::MatrixXd::Identity(n, n)) * m;
  const Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> solver(b, Eigen::EigenvaluesOnly);
  if (solver.info() != Eigen::Success) return kNaN;
  const Eigen::VectorXd all = solver.eigenvalues();
  const double largest = all.cwiseAbs().maxCoeff();
  std::vector<double> lambda;
  for (const double value : all) {
    if (std::fabs(value) > 1e-12 * largest) lambda.push_back(value / largest);
  }
  if (lambda.empty()) return kNaN;
  double tail = quadratic_form_below_zero(lambda);  // P(DW < d)
  if (tail > 0.5) {
    for (double& l : lambda) l = -l;
    tail = quadratic_form_below_zero(lambda);  // P(DW > d)
  }
  return std::min(1.0, 2 * tail);
}

double quadratic_form_below_zero(const std::vector<double>& lambda) { return below_zero(lambda); }

TestResult breusch_godfrey(const Eigen::VectorXd& x, const Eigen::VectorXd& residuals) {
  const Eigen::Index n = residuals.size();
  Eigen::MatrixXd regressors(n, 2);
  regressors.col(0) = x;
  regressors(0, 1) = 0;
  regressors.col(1).tail(n - 1) = residuals.head(n - 1);
  const LeastSquares fit = least_squares(with_constant(regressors), residuals);
  TestResult test;
  test.statistic = static_cast<double>(n) * fit.r2;
  test.p = portable::chi_square_upper(test.statistic, 1);
  return test;
}

}  // namespace labgen

namespace labgen {

namespace {

// Goldfeld-Quandt: RSS = N / (g S_xx) in each group of g rows, so that
// F = N_last S_xx,first / (N_first S_xx,last).
TestResult exact_goldfeld_quandt(const std::vector<Wide>& wx, const std::vector<Wide>& wy,
                                 int group) {
  const auto n = static_cast<Eigen::Index>(wx.size());
  std::vector<std::size_t> order(static_cast<std::size_t>(n));
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t i, std::size_t j) { return wx[i] < wx[j]; });
  const auto group_line = [&](std::size_t first) {
    std::vector<Wide> gx, gy;
    for (int i = 0; i < group; ++i) {
      gx.push_back(wx[order[first + static_cast<std::size_t>(i)]]);
      gy.push_back(wy[order[first + static_cast<std::size_t>(i)]]);
    }
    return exact_line(gx, gy);
  };
  const ExactLine first = group_line(0);
  const ExactLine last = group_line(static_cast<std::size_t>(n - group));
  TestResult test;
  test.statistic =
      (real(last.rss_numerator) / real(first.rss_numerator)) * (real(first.sxx) / real(last.sxx));
  test.p = portable::f_upper(test.statistic, group - 2, group - 2);
  return test;
}

// Breusch-Pagan: R^2 of z = E^2 on x is (sum C_i z_i)^2 n / (S_xx sum Z_i^2) with
// C_i = n x_i - sum x and Z_i = n z_i - sum z, where the scaled residuals E_i of `line` stand
// for e_i.
TestResult exact_breusch_pagan(const std::vector<Wide>& wx, const ExactLine& line) {
  const std::vector<Wide>& e = line.scaled_residuals;
  const auto n = static_cast<Eigen::Index>(wx.size());
  const Wide wn = static_cast<Wide>(n);
  std::vector<Wide> z;
  for (const Wide v : e) z.push_back(mul(v, v));
  const Wide sz = sum(z);
  const Wide sx = sum(wx);
  Wide cz = 0;
  double zz = 0;
  for (std::size_t i = 0; i < z.size(); ++i) {
    cz = add(cz, mul(sub(mul(wn, wx[i]), sx), z[i]));
    const double zc = real(sub(mul(wn, z[i]), sz));
    zz += zc * zc;
  }
  const double q = real(mul(wn, cz));
  TestResult test;
  test.statistic = static_cast<double>(n) * ((q / real(mul(wn, line.sxx))) * (q / zz));
  test.p = portable::chi_square_upper(test.statistic, 1);
  return test;
}

// Breusch-Godfrey: E on a constant, x and the lag L (L_1 = 0). With the centred sums
// S_uv = n sum uv - sum u sum v, R^2 = (S_xE^2 S_LL - 2 S_xE S_LE S_xL + S_LE^2 S_xx) /
// (S_EE (S_xx S_LL - S_xL^2)); S_xE is 0, as residuals are orthogonal to x.
TestResult exact_breusch_godfrey(const std::vector<Wide>& wx, const ExactLine& line) {
  const std::vector<Wide>& e = line.scaled_residuals;
  const double sxx = real(line.sxx);
  std::vector<Wide> lag(e.size(), 0);
  std::copy(e.begin(), e.end() - 1, lag.begin() + 1);
  const double s_xe = real(centred(wx, e));
  const double s_le = real(centred(lag, e));
  const double s_xl = real(centred(wx, lag));
  const double s_ll = real(centred(lag, lag));
  const double s_ee = real(centred(e, e));
  const double explained = s_xe * s_xe * s_ll - 2 * s_xe * s_le * s_xl + s_le * s_le * sxx;
  const double r2 = explained / (s_ee * (sxx * s_ll - s_xl * s_xl));
  TestResult test;
  test.statistic = static_cast<double>(wx.size()) * r2;
  test.p = portable::chi_square_upper(test.statistic, 1);
  return test;
}

// The tests from exact sums of whole numbers; Overflow when the values are not whole or the
// sums outgrow 127 bits.
ResponseTests exact_response_tests(const Eigen::VectorXd& x, const Eigen::VectorXd& y, int group) {
  ResponseTests out;
  const int df = static_cast<int>(x.size() - 2);
  const std::vector<Wide> wx = whole(x);
  const std::vector<Wide> wy = whole(y);
  const ExactLine line = exact_line(wx, wy);
  const double sxx = real(line.sxx);
  out.b = real(line.sxy) / sxx;
  out.a = real(line.a_numerator) / sxx;
  // var b = RSS / (n - 2) / (S_xx / n) = N / ((n - 2) S_xx^2).
  out.b_se = std::sqrt(real(line.rss_numerator) / df) / sxx;
  out.b_p = portable::student_t_two_sided(out.b / out.b_se, df);
  out.r2 = (real(line.sxy) / sxx) * (real(line.sxy) / real(line.syy));
  out.gq = exact_goldfeld_quandt(wx, wy, group);
  out.bp = exact_breusch_pagan(wx, line);
  // The scaled residuals E_i stand for e_i in the ratio.
  const std::vector<Wide>& e = line.scaled_residuals;
  Wide steps = 0;
  for (std::size_t i = 1; i < e.size(); ++i) {
    const Wide step = sub(e[i], e[i - 1]);
    steps = add(steps, mul(step, step));
  }
  out.dw = real(steps) / real(dot(e, e));
  out.dw_p = durbin_watson_p(with_constant(x), out.dw);
  out.bg = exact_breusch_godfrey(wx, line);
  return out;
}

}  // namespace

ResponseTests response_tests(const Eigen::VectorXd& x, const Eigen::VectorXd& y, int group) {
  try {
    return exact_response_tests(x, y, group);
  } catch (const Overflow&) {
  }
  ResponseTests out;
  const LeastSquares line = least_squares(with_constant(x), y);
  out.a = line.coef(0);
  out.b = line.coef(1);
  out.b_se = line.se(1);
  out.b_p = line.p(1);
  out.r2 = line.r2;
  out.gq = goldfeld_quandt(x, y, group);
  out.bp = breusch_pagan(x, line.residuals);
  out.dw = durbin_watson(line.residuals);
  out.dw_p = durbin_watson_p(with_constant(x), out.dw);
  out.bg = breusch_godfrey(x, line.residuals);
  return out;
}

}  // namespace labgen
