#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "common/fpu.h"
#include "labgen/answer_key.h"
#include "labgen/class_run.h"
#include "labgen/statistics.h"

namespace {

using labgen::Lab;

double relative_error(double value, double exact) {
  return exact == 0 ? std::fabs(value) : std::fabs(value - exact) / std::fabs(exact);
}

// k unit weights and j weights -a: P(chi2_k - a chi2_j < 0) = I_(a/(1+a))(k/2, j/2), from
// mpmath's betainc at 40 digits. The tails far below 1e-15 are where a formula that subtracts
// from 1/2 has no digit left.
TEST(QuadraticForm, TailsToFullRelativePrecision) {
  const struct {
    int k;
    int j;
    double a;
    double p;
  } kCases[] = {
      {1, 1, 1, 0.5},
      {1, 1, 3, 0.6666666666666666666666667},
      {14, 14, 1, 0.5},
      {28, 1, 1e-3, 1.474380975033362157685816e-43},
      {20, 8, 0.01, 2.519840033593889578826169e-18},
      {26, 2, 1e-4, 9.98700909545181938138559e-53},
      {2, 26, 100, 1.0},
  };
  for (const auto& c : kCases) {
    std::vector<double> lambda(static_cast<std::size_t>(c.k), 1.0);
    lambda.insert(lambda.end(), static_cast<std::size_t>(c.j), -c.a);
    EXPECT_LE(relative_error(labgen::quadratic_form_below_zero(lambda), c.p), 1e-13)
        << c.k << " " << c.j << " " << c.a;
  }
  EXPECT_EQ(labgen::quadratic_form_below_zero({1, 2}), 0);
  EXPECT_EQ(labgen::quadratic_form_below_zero({-1, -2}), 1);
}

std::string read_golden(const std::string& name) {
  std::ifstream in(std::string(LABGEN_GOLDEN_DIR) + "/" + name, std::ios::binary);
  EXPECT_TRUE(in) << name;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The variants of a year whose statistics are hardest to get right (the smallest p of
// Durbin-Watson, the smallest R^2, LM statistics and slopes, a p near 1), against their exact
// values to 40 digits (tests/golden/labgen_exact_reference.py): every statistic of the key
// within 1e-12 of its exact value, relative.
TEST(AnswerKeyDigits, HardCasesAgreeWithExactValues) {
  lab::settle_floating_point();
  std::map<std::tuple<std::string, int, int>, std::vector<std::pair<std::string, double>>> cases;
  std::istringstream lines(read_golden("labgen_hard_cases.txt"));
  std::string line;
  while (std::getline(lines, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string lab, field, value;
    int year = 0, variant = 0;
    fields >> lab >> year >> variant >> field >> value;
    cases[{lab, year, variant}].emplace_back(field, std::strtod(value.c_str(), nullptr));
  }
  ASSERT_GE(cases.size(), 10u);
  for (const auto& [which, values] : cases) {
    const auto& [lab_name, year, variant] = which;
    const Lab lab = *labgen::lab_from_name(lab_name);
    labgen::VariantOutcome outcome;
    labgen::generate_class(lab, static_cast<std::uint16_t>(year),
                           {static_cast<std::uint16_t>(variant)},
                           [&](const labgen::VariantOutcome& o) { outcome = o; });
    ASSERT_FALSE(outcome.failure);
    const labgen::KeyRecord record =
        labgen::key_record(lab, static_cast<std::uint16_t>(year), outcome, "x");
    for (const auto& [field, exact] : values) {
      const labgen::KeyValue* value = record.find(field);
      ASSERT_NE(value, nullptr) << field;
      const double key = std::get<double>(*value);
      EXPECT_LE(relative_error(key, exact), 1e-12)
          << lab_name << " " << year << " variant " << variant << " " << field << ": key " << key
          << ", exact " << exact;
    }
  }
}

}  // namespace
