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
constexpr double kHalfPi = std::numbers::pi / 2;

// One node of Imhof's integral int_0^inf sin(theta(u)) / (u rho(u)) du, theta(u) = (1/2) sum
// atan(lambda_i u), rho(u) = prod (1 + lambda_i^2 u^2)^(1/4), after the change of variable
// u = exp((pi/2) sinh t): the integrand in t, (pi/2) cosh t sin(theta) / rho, and a bound on
// its size here and beyond in the same direction, (pi/2) cosh t min(1, u sum |lambda_i| / 2) /
// rho. The product in rho is kept apart from its power of 2, so that it neither overflows nor
// underflows.
struct ImhofNode {
  double value = 0;
  double bound = 0;
};

ImhofNode imhof_node(const std::vector<double>& lambda, double t) {
  const double e = portable::exp(t);
  const double cosh_t = (e + 1 / e) / 2;
  const double u = portable::exp(kHalfPi * ((e - 1 / e) / 2));
  double theta = 0;
  double sum_abs = 0;
  portable::Scaled product = portable::to_scaled(1);
  for (const double l : lambda) {
    const double v = l * u;
    theta += portable::atan(v);
    sum_abs += std::fabs(l);
    // 1 + v^2 is v^2 to the last bit long before v^2 overflows.
    product = product * (std::fabs(v) > 1e150 ? portable::to_scaled(v) * portable::to_scaled(v)
                                              : portable::to_scaled(1 + v * v));
  }
  // rho = product^(1/4): the power of 2 made a multiple of 4, exactly.
  const int rest = product.e & 3;
  const double root = std::sqrt(std::sqrt(portable::scale(product.m, rest)));
  const int root_exponent = (product.e - rest) / 4;
  ImhofNode node;
  node.value = portable::scale(kHalfPi * cosh_t * portable::sin(theta / 2) / root, -root_exponent);
  node.bound = portable::scale(kHalfPi * cosh_t * std::min(1.0, u * sum_abs / 2) / root,
                               -root_exponent);
  return node;
}

// Imhof's integral by the exp-sinh rule: the trapezoidal rule in t over the nodes k h, from
// h = 1/2 down, halving h (which about squares the error) until two estimates agree to 1e-10
// of the integral of the absolute value; the nodes run outwards from 0 until the integrand's
// bound falls below 1e-22 (or |t| reaches 6.5, where u is e^+-521).
double imhof_integral(const std::vector<double>& lambda) {
  constexpr double kFirstStep = 0.5;
  constexpr double kTail = 1e-22;
  constexpr double kReach = 6.5;
  constexpr int kMaxHalvings = 10;
  double sum = imhof_node(lambda, 0).value;
  double sum_abs = std::fabs(sum);
  int reach[2] = {0, 0};  // the first step's nodes run from -reach[0] h to reach[1] h
  for (int side = 0; side < 2; ++side) {
    for (int k = 1; k * kFirstStep <= kReach; ++k) {
      const ImhofNode node = imhof_node(lambda, (side == 0 ? -k : k) * kFirstStep);
      sum += node.value;
      sum_abs += std::fabs(node.value);
      reach[side] = k;
      if (node.bound < kTail) break;
    }
  }
  const double low = -reach[0] * kFirstStep;
  const int steps = reach[0] + reach[1];  // of the first step between low and the last node
  double h = kFirstStep;
  double estimate = sum * h;
  for (int halving = 1; halving <= kMaxHalvings; ++halving) {
    h /= 2;
    for (int i = 0; i < (steps << (halving - 1)); ++i) {  // the new nodes, odd multiples of h
      const double value = imhof_node(lambda, low + (2 * i + 1) * h).value;
      sum += value;
      sum_abs += std::fabs(value);
    }
    const double refined = sum * h;
    const bool agreed = std::fabs(refined - estimate) <= 1e-10 * sum_abs * h;
    estimate = refined;
    if (agreed && halving >= 2) break;
  }
  return estimate;
}

double r_squared(const Eigen::VectorXd& y, double rss) {
  const double tss = (y.array() - y.mean()).square().sum();
  return 1 - rss / tss;
}

}  // namespace

CorrelationTest correlation_test(const Eigen::VectorXd& a, const Eigen::VectorXd& b) {
  const Eigen::ArrayXd da = a.array() - a.mean();
  const Eigen::ArrayXd db = b.array() - b.mean();
  CorrelationTest test;
  test.r = (da * db).sum() / std::sqrt(da.square().sum() * db.square().sum());
  const double df = static_cast<double>(a.size() - 2);
  test.t = test.r * std::sqrt(df / (1 - test.r * test.r));
  test.p = portable::student_t_two_sided(test.t, static_cast<int>(a.size() - 2));
  return test;
}

Eigen::MatrixXd with_constant(const Eigen::MatrixXd& columns) {
  Eigen::MatrixXd x(columns.rows(), columns.cols() + 1);
  x.col(0).setOnes();
  x.rightCols(columns.cols()) = columns;
  return x;
}

LeastSquares least_squares(const Eigen::MatrixXd& x, const Eigen::VectorXd& y) {
  const Eigen::Index n = x.rows();
  const Eigen::Index k = x.cols();
  const Eigen::HouseholderQR<Eigen::MatrixXd> qr(x);
  LeastSquares fit;
  fit.coef = qr.solve(y);
  fit.residuals = y - x * fit.coef;
  fit.rss = fit.residuals.squaredNorm();
  fit.df = static_cast<int>(n - k);
  const double s2 = fit.rss / fit.df;
  // (X'X)^-1 = R^-1 R^-T for X = QR.
  const Eigen::MatrixXd r = qr.matrixQR().topRows(k).triangularView<Eigen::Upper>();
  const Eigen::MatrixXd r_inv =
      r.triangularView<Eigen::Upper>().solve(Eigen::MatrixXd::Identity(k, k));
  const Eigen::MatrixXd xtx_inv = r_inv * r_inv.transpose();
  fit.se = (s2 * xtx_inv.diagonal().array()).sqrt();
  fit.t = fit.coef.array() / fit.se.array();
  fit.p.resize(k);
  for (Eigen::Index i = 0; i < k; ++i) fit.p(i) = portable::student_t_two_sided(fit.t(i), fit.df);
  fit.r2 = r_squared(y, fit.rss);
  fit.adj_r2 = 1 - (1 - fit.r2) * static_cast<double>(n - 1) / fit.df;
  const double tss = (y.array() - y.mean()).square().sum();
  fit.f = ((tss - fit.rss) / static_cast<double>(k - 1)) / s2;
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
  const double below = std::clamp(0.5 - imhof_integral(lambda) / std::numbers::pi, 0.0, 1.0);
  return std::min(1.0, 2 * std::min(below, 1 - below));
}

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
