#include "labgen/statistics.h"

#include <algorithm>
#include <boost/math/distributions/chi_squared.hpp>
#include <boost/math/distributions/fisher_f.hpp>
#include <boost/math/distributions/students_t.hpp>
#include <boost/math/quadrature/exp_sinh.hpp>
#include <cmath>
#include <limits>
#include <numbers>
#include <numeric>
#include <vector>

namespace labgen {
namespace {

using namespace boost::math::policies;
// Degenerate input gives NaN rather than an exception.
using QuietPolicy = policy<domain_error<ignore_error>, overflow_error<ignore_error>,
                           evaluation_error<ignore_error>, pole_error<ignore_error>>;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

double t_two_sided(double t, double df) {
  if (!std::isfinite(t)) return std::isnan(t) ? kNaN : 0.0;
  const boost::math::students_t_distribution<double, QuietPolicy> dist(df);
  return 2 * boost::math::cdf(boost::math::complement(dist, std::fabs(t)));
}

double f_upper(double f, double df1, double df2) {
  if (std::isnan(f)) return kNaN;
  if (std::isinf(f)) return 0.0;
  const boost::math::fisher_f_distribution<double, QuietPolicy> dist(df1, df2);
  return boost::math::cdf(boost::math::complement(dist, f));
}

double chi2_upper(double x, double df) {
  if (std::isnan(x)) return kNaN;
  const boost::math::chi_squared_distribution<double, QuietPolicy> dist(df);
  return boost::math::cdf(boost::math::complement(dist, x));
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
  test.p = t_two_sided(test.t, df);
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
  for (Eigen::Index i = 0; i < k; ++i) fit.p(i) = t_two_sided(fit.t(i), fit.df);
  fit.r2 = r_squared(y, fit.rss);
  fit.adj_r2 = 1 - (1 - fit.r2) * static_cast<double>(n - 1) / fit.df;
  const double tss = (y.array() - y.mean()).square().sum();
  fit.f = ((tss - fit.rss) / static_cast<double>(k - 1)) / s2;
  fit.f_p = f_upper(fit.f, static_cast<double>(k - 1), fit.df);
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
  const double df = group - 2;
  TestResult test;
  test.statistic = (rss_of(x.size() - group) / df) / (rss_of(0) / df);
  test.p = f_upper(test.statistic, df, df);
  return test;
}

TestResult breusch_pagan(const Eigen::VectorXd& x, const Eigen::VectorXd& residuals) {
  const Eigen::VectorXd e2 = residuals.array().square();
  const LeastSquares fit = least_squares(with_constant(x), e2);
  TestResult test;
  test.statistic = static_cast<double>(x.size()) * fit.r2;
  test.p = chi2_upper(test.statistic, 1);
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
    if (std::fabs(value) > 1e-12 * largest) lambda.push_back(value);
  }
  if (lambda.empty()) return kNaN;
  // Imhof: P(Q < 0) = 1/2 - (1/pi) int_0^inf sin(theta(u)) / (u rho(u)) du with
  // theta(u) = (1/2) sum atan(lambda_i u), rho(u) = prod (1 + lambda_i^2 u^2)^(1/4).
  const auto integrand = [&](double u) {
    if (u == 0) {
      double sum = 0;
      for (const double l : lambda) sum += l;
      return sum / 2;
    }
    double theta = 0, log_rho = 0;
    for (const double l : lambda) {
      theta += std::atan(l * u);
      log_rho += std::log1p(l * l * u * u);
    }
    return std::sin(theta / 2) / (u * std::exp(log_rho / 4));
  };
  // Its tables are built once; integrate() is not const in this Boost, and labgen runs one
  // thread.
  static boost::math::quadrature::exp_sinh<double> integrator;
  const double integral = integrator.integrate(integrand);  // over (0, inf)
  const double below = std::clamp(0.5 - integral / std::numbers::pi, 0.0, 1.0);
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
  test.p = chi2_upper(test.statistic, 1);
  return test;
}

}  // namespace labgen
