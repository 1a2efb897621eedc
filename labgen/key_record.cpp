// The key's records: the fields of each lab, computed from the variant's table as written and
// the generator's trace of what it drew.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "labgen/answer_key.h"
#include "labgen/key_table.h"
#include "labgen/sha256.h"
#include "labgen/statistics.h"

namespace labgen {
namespace {

constexpr double kLevel = 0.05;

double to_double(const lab::Float48& value) { return static_cast<double>(value.to_extended()); }

class RecordBuilder {
 public:
  void add(std::string name, KeyValue value) {
    record_.fields.push_back({std::move(name), std::move(value)});
  }
  void add_int(std::string name, std::int64_t value) { add(std::move(name), value); }
  KeyRecord take() { return std::move(record_); }

 private:
  KeyRecord record_;
};

bool significant(double p) { return p < kLevel; }

void add_lab1(RecordBuilder& out, const lab::Lab1Trace& trace, const Eigen::MatrixXd& data) {
  out.add_int("col_x", trace.col_x);
  out.add_int("col_y", trace.col_y);
  out.add_int("col_z", trace.col_z);
  CorrelationTest tests[4][4];
  for (int j = 1; j <= 3; ++j) {
    for (int k = j + 1; k <= 3; ++k) {
      const CorrelationTest test = correlation_test(data.col(j - 1), data.col(k - 1));
      tests[j][k] = tests[k][j] = test;
      const std::string pair = std::to_string(j) + std::to_string(k);
      out.add("r_" + pair, test.r);
      out.add("t_" + pair, test.t);
      out.add("p_" + pair, test.p);
    }
  }
  const bool xy = significant(tests[trace.col_x][trace.col_y].p);
  const bool yz = significant(tests[trace.col_y][trace.col_z].p);
  out.add("detectable", xy && yz);
}

void add_lab5(RecordBuilder& out, const lab::Lab5Trace& trace, const Eigen::MatrixXd& data) {
  const int active = 4 - trace.idle_count;
  std::vector<std::int64_t> active_factors, idle_factors;
  // "X2=0.5 X5=-1.25": each active factor's name with its coefficient, so that the field is
  // text for every reader whatever the number of factors.
  std::string active_coefficients;
  for (int j = 0; j < 4; ++j) {
    const std::uint8_t factor = trace.factor_order[static_cast<std::size_t>(j)];
    if (j < active) {
      active_factors.push_back(factor);
      active_coefficients += std::string(active_coefficients.empty() ? "X" : " X") +
                             std::to_string(factor) + "=" +
                             number_text(to_double(trace.coef[factor]));
    } else {
      idle_factors.push_back(factor);
    }
  }
  out.add("active_factors", active_factors);
  out.add("active_coefficients", active_coefficients);
  out.add("idle_factors", idle_factors);
  out.add_int("collinear_factor", trace.collinear_factor);
  out.add_int("collinear_follows", trace.factor_order[0]);
  out.add("collinear_slope", to_double(trace.coef[trace.collinear_factor]));

  const Eigen::MatrixXd factors = data.leftCols(5);
  const LeastSquares fit = least_squares(with_constant(factors), data.col(5));
  for (const char* what : {"b", "se", "t", "p"}) {
    const Eigen::VectorXd& values = what[0] == 'b'   ? fit.coef
                                    : what[0] == 's' ? fit.se
                                    : what[0] == 't' ? fit.t
                                                     : fit.p;
    for (int j = 0; j <= 5; ++j) out.add(what + std::to_string(j), values(j));
  }
  out.add("r2", fit.r2);
  out.add("adj_r2", fit.adj_r2);
  out.add("f", fit.f);
  out.add("f_p", fit.f_p);
  for (int j = 0; j < 5; ++j) {
    out.add("vif" + std::to_string(j + 1), variance_inflation(factors, j));
  }
  bool all_active = true;
  for (const std::int64_t factor : active_factors) {
    all_active = all_active && significant(fit.p(factor));
  }
  out.add("detectable", all_active);
}

ResponseTests add_response(RecordBuilder& out, int col, const Eigen::MatrixXd& data) {
  const ResponseTests tests = response_tests(data.col(0), data.col(col - 1), 11);
  const std::string c = std::string("c") + std::to_string(col) + "_";
  out.add(c + "a", tests.a);
  out.add(c + "b", tests.b);
  out.add(c + "b_se", tests.b_se);
  out.add(c + "b_p", tests.b_p);
  out.add(c + "r2", tests.r2);
  out.add(c + "gq_f", tests.gq.statistic);
  out.add(c + "gq_p", tests.gq.p);
  out.add(c + "bp_lm", tests.bp.statistic);
  out.add(c + "bp_p", tests.bp.p);
  out.add(c + "dw", tests.dw);
  out.add(c + "dw_p", tests.dw_p);
  out.add(c + "bg_lm", tests.bg.statistic);
  out.add(c + "bg_p", tests.bg.p);
  return tests;
}

void add_lab67(RecordBuilder& out, const lab::Lab67Trace& trace, const Eigen::MatrixXd& data) {
  const int p_col = trace.p_col;
  const int ar_col = 5 - p_col;
  out.add_int("p_col", p_col);
  out.add_int("ar_col", ar_col);
  out.add("p_intercept", to_double(trace.p_intercept));
  out.add_int("p_shift", trace.p_shift);
  out.add("p_shifted_intercept", to_double(trace.p_intercept) + static_cast<double>(trace.p_shift));
  out.add("p_slope", to_double(trace.p_slope));
  out.add("p_noise_per_x", to_double(trace.p_noise_per_x));
  out.add("ar_intercept", to_double(trace.ar_intercept));
  out.add("ar_slope", to_double(trace.ar_slope));
  out.add("ar_coef", to_double(trace.ar_coef));
  out.add("ar_innovation_sd", to_double(trace.ar_innovation_sd));
  ResponseTests tests[4];
  for (int col = 2; col <= 3; ++col) tests[col] = add_response(out, col, data);
  const bool hetero = significant(tests[p_col].gq.p);
  const bool autocorrelation = significant(tests[ar_col].bg.p);
  out.add("heteroscedasticity_detected", hetero);
  out.add("autocorrelation_detected", autocorrelation);
  out.add("detectable", hetero && autocorrelation);
}

}  // namespace

const KeyValue* KeyRecord::find(std::string_view name) const {
  for (const KeyField& field : fields) {
    if (field.name == name) return &field.value;
  }
  return nullptr;
}

KeyRecord key_record(Lab lab, std::uint16_t year, const VariantOutcome& outcome,
                     const std::string& file_name) {
  const LabInfo& info = lab_info(lab);
  RecordBuilder out;
  out.add_int("variant", outcome.variant);
  out.add_int("year", year);
  out.add("file", file_name);
  out.add("sha256", sha256_hex(outcome.text));
  const Eigen::MatrixXd data = parse_table_text(outcome.text, info.rows, info.cols);
  switch (lab) {
    case Lab::kLab1: add_lab1(out, std::get<lab::Lab1Trace>(outcome.trace), data); break;
    case Lab::kLab5: add_lab5(out, std::get<lab::Lab5Trace>(outcome.trace), data); break;
    case Lab::kLab67: add_lab67(out, std::get<lab::Lab67Trace>(outcome.trace), data); break;
  }
  return out.take();
}

std::vector<std::string> key_field_names(Lab lab) {
  // Variant 0 is one generator call in every lab; its record has every lab's field.
  std::optional<VariantOutcome> zero;
  generate_class(lab, 1, VariantSet{0}, [&](const VariantOutcome& outcome) { zero = outcome; });
  std::vector<std::string> names;
  if (!zero || zero->failure) return names;
  for (const KeyField& field : key_record(lab, 1, *zero, "").fields) names.push_back(field.name);
  return names;
}

}  // namespace labgen
