/*
 * Checks answer-key records and key files against several references: stored statistics, a direct
 * generator run with its trace, least-squares estimates from the written table, and golden files.
 * Data mostly flows from generate_class, which hands a VariantOutcome with text and trace to a
 * callback, into key_record, and from there into field lookups by name or a KeyWriter. A field
 * name or type that changes in the record therefore breaks the lookups here. The fixture settles
 * floating point before each of its tests.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>

#include "common/fpu.h"
#include "common/run_frame.h"
#include "labgen/answer_key.h"
#include "labgen/class_run.h"
#include "labgen/key_table.h"
#include "labgen/sha256.h"
#include "labgen/statistics.h"

namespace {

using labgen::KeyRecord;
using labgen::Lab;
using labgen::VariantOutcome;

// Binary mode keeps the line ends as stored, on which the byte comparisons depend. A file that
// cannot be opened records a failure and yields an empty string, so the caller goes on.
std::string read_golden(const std::string& name) {
  std::ifstream in(std::string(LABGEN_GOLDEN_DIR) + "/" + name, std::ios::binary);
  EXPECT_TRUE(in) << name;
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs a class of one variant and copies the outcome out of the callback. The failure check does
// not stop the test, so a failed outcome still reaches the caller.
VariantOutcome outcome_of(Lab lab, std::uint16_t year, std::uint16_t variant) {
  VariantOutcome result;
  labgen::generate_class(lab, year, {variant}, [&](const VariantOutcome& o) { result = o; });
  EXPECT_FALSE(result.failure);
  return result;
}

// Reads integer and real fields alike as double. A missing field records a failure and gives NaN,
// which also fails later comparisons; a field of another type, such as text, makes std::get throw.
double number(const KeyRecord& record, const std::string& name) {
  const auto* value = record.find(name);
  if (value == nullptr) {
    ADD_FAILURE() << "no field " << name;
    return NAN;
  }
  if (const auto* i = std::get_if<std::int64_t>(value)) return static_cast<double>(*i);
  return std::get<double>(*value);
}

std::vector<std::int64_t> list(const KeyRecord& record, const std::string& name) {
  return std::get<std::vector<std::int64_t>>(*record.find(name));
}

class AnswerKey : public ::testing::Test {
 protected:
  void SetUp() override { lab::settle_floating_point(); }
};

// The statistics agree with statsmodels and scipy on the files the programs wrote (the
// fixtures, made by lab1gen, lab5gen and lab67gen; see labgen_reference.py for the command).
TEST_F(AnswerKey, StatisticsAgreeWithStatsmodels) {
  const struct {
    const char* file;
    Lab lab;
    std::uint16_t variant;
  } kFiles[] = {
      {"labgen_lab1_variant7_2026.txt", labgen::lab_of(lab::kLab1), 7},
      {"labgen_lab5_variant7_2026.txt", labgen::lab_of(lab::kLab5), 7},
      {"labgen_lab67_variant1_2026.txt", labgen::lab_of(lab::kLab67), 1},
      {"labgen_lab67_variant2_2026.txt", labgen::lab_of(lab::kLab67), 2},
  };
  // Keyed by fixture file, with field and value pairs in file order. Looking up a file without
  // lines creates an empty entry, which the emptiness check below turns into a failure instead of
  // a loop that tests nothing.
  std::map<std::string, std::vector<std::pair<std::string, double>>> reference;
  std::istringstream lines(read_golden("labgen_reference.txt"));
  std::string file, field;
  double value;
  while (lines >> file >> field >> value) reference[file].emplace_back(field, value);

  for (const auto& f : kFiles) {
    SCOPED_TRACE(f.file);
    const VariantOutcome outcome = outcome_of(f.lab, 2026, f.variant);
    // Stops here on a difference, because the reference numbers describe the stored file and say
    // nothing about another table.
    ASSERT_EQ(outcome.text, read_golden(f.file)) << "labgen's bytes are the program's";
    const KeyRecord record = labgen::key_record(f.lab, 2026, outcome, "x");
    ASSERT_FALSE(reference[f.file].empty());
    for (const auto& [name, expected] : reference[f.file]) {
      SCOPED_TRACE(name);
      const double actual = number(record, name);
      // The tolerance is relative, so very small values are held to the same number of digits as
      // large ones: an expected 2 allows 2e-9. The added 1e-300 keeps the bound above zero when
      // the expected value is 0.
      EXPECT_NEAR(actual, expected, 1e-9 * std::fabs(expected) + 1e-300);
    }
  }
}

// The design facts are those of the call whose table is written: an independent run of the
// variant alone, with the generator's trace, gives the same facts.
TEST_F(AnswerKey, DesignFactsAreTheWrittenCallsTrace) {
  const std::uint16_t year = 2026;
  const auto year_fn = [] { return std::uint16_t{2026}; };
  {
    lab::RandomSource source;
    lab::Lab1Table table;
    lab::Lab1Trace trace;
    // Each call overwrites table and trace, so after positioning they hold the last call's facts,
    // which the record must match.
    lab::position_and_generate(lab::PositioningRule::RepeatCalls, 9, year_fn, source,
                               [&] { lab::generate_lab1_table(source, table, trace); });
    const KeyRecord record = labgen::key_record(
        labgen::lab_of(lab::kLab1), year, outcome_of(labgen::lab_of(lab::kLab1), year, 9), "");
    EXPECT_EQ(number(record, "col_x"), trace.col_x);
    EXPECT_EQ(number(record, "col_y"), trace.col_y);
    EXPECT_EQ(number(record, "col_z"), trace.col_z);
  }
  {
    lab::RandomSource source;
    lab::Lab5Table table;
    lab::Lab5Trace trace;
    lab::position_and_generate(lab::PositioningRule::FirstCallThenRepeat, 11, year_fn, source,
                               [&] { lab::generate_lab5_table(source, table, trace); });
    const KeyRecord record = labgen::key_record(
        labgen::lab_of(lab::kLab5), year, outcome_of(labgen::lab_of(lab::kLab5), year, 11), "");
    const auto order = trace.factor_order;
    // The order holds the active factors first and the idle ones last: with an idle_count of 1,
    // the first three entries are active and the fourth is idle.
    const std::size_t active = 4u - trace.idle_count;
    std::vector<std::int64_t> active_factors(order.begin(), order.begin() + active);
    std::vector<std::int64_t> idle_factors(order.begin() + active, order.end());
    EXPECT_EQ(list(record, "active_factors"), active_factors);
    EXPECT_EQ(list(record, "idle_factors"), idle_factors);
    std::string coefficients;
    for (std::size_t j = 0; j < active; ++j) {
      // Coefficients are indexed by factor number, not by position in the order, and a space goes
      // before each entry but the first.
      coefficients += (j ? " X" : "X") + std::to_string(order[j]) + "=" +
                      labgen::number_text(static_cast<double>(trace.coef[order[j]].to_extended()));
    }
    EXPECT_EQ(std::get<std::string>(*record.find("active_coefficients")), coefficients);
    EXPECT_EQ(number(record, "collinear_factor"), trace.collinear_factor);
    EXPECT_EQ(number(record, "collinear_follows"), order[0]);
    EXPECT_EQ(number(record, "collinear_slope"),
              static_cast<double>(trace.coef[trace.collinear_factor].to_extended()));
  }
  {
    lab::RandomSource source;
    lab::Lab67Table table;
    lab::Lab67Trace trace;
    lab::position_and_generate(lab::PositioningRule::SkipYearPlusVariant, 13, year_fn, source,
                               [&] { lab::generate_lab67_table(source, table, trace); });
    const KeyRecord record = labgen::key_record(
        labgen::lab_of(lab::kLab67), year, outcome_of(labgen::lab_of(lab::kLab67), year, 13), "");
    EXPECT_EQ(number(record, "p_col"), trace.p_col);
    EXPECT_EQ(number(record, "ar_col"), 5 - trace.p_col);
    const std::pair<const char*, const lab::Float48*> kFacts[] = {
        {"p_intercept", &trace.p_intercept},
        {"p_slope", &trace.p_slope},
        {"p_noise_per_x", &trace.p_noise_per_x},
        {"ar_intercept", &trace.ar_intercept},
        {"ar_slope", &trace.ar_slope},
        {"ar_coef", &trace.ar_coef},
        {"ar_innovation_sd", &trace.ar_innovation_sd},
    };
    for (const auto& [name, fact] : kFacts) {
      // Both sides come from equal stored values by conversion to double, so they are compared
      // exactly, without a tolerance.
      EXPECT_EQ(number(record, name), static_cast<double>(fact->to_extended())) << name;
    }
  }
}

// The facts fit the data as written, over a range of variants: the roles of lab1 meet the
// generator's correlation bands; lab5's factors and lab67's slopes are recovered by least
// squares within a few standard errors; the collinear factor's correlation lies in its band.
// A fact taken from the wrong call, or a role mapped to the wrong column, fails this.
TEST_F(AnswerKey, DesignFactsFitTheData) {
  labgen::generate_class(
      labgen::lab_of(lab::kLab1), 2026, {0, 1, 2, 3, 4, 5, 6, 7, 8, 20, 21},
      [](const VariantOutcome& o) {
        const KeyRecord record = labgen::key_record(labgen::lab_of(lab::kLab1), 2026, o, "");
        // Correlation fields name the lower column first, so columns 3 and 1 are looked up as r_13
        // in whichever order the roles come. The absolute value lets the bands hold for either
        // sign.
        const auto r = [&](double a, double b) {
          const int j = static_cast<int>(std::min(a, b)), k = static_cast<int>(std::max(a, b));
          return std::fabs(
              number(record, std::string("r_") + std::to_string(j) + std::to_string(k)));
        };
        const double x = number(record, "col_x"), y = number(record, "col_y"),
                     z = number(record, "col_z");
        SCOPED_TRACE(o.variant);
        EXPECT_GT(r(x, y), 0.7);
        EXPECT_GT(r(y, z), 0.4);
        EXPECT_LT(r(y, z), 0.6);
        // The upper limit itself is allowed, and 1e-12 absorbs rounding when the correlation is
        // recomputed from the table.
        EXPECT_LE(r(x, z), 0.3 + 1e-12);
        EXPECT_EQ(std::get<bool>(*record.find("detectable")), true);
      });
  labgen::generate_class(
      labgen::lab_of(lab::kLab5), 2026, {0, 1, 2, 3, 4, 5, 6, 7, 8, 30},
      [](const VariantOutcome& o) {
        const KeyRecord record = labgen::key_record(labgen::lab_of(lab::kLab5), 2026, o, "");
        SCOPED_TRACE(o.variant);
        const auto active = list(record, "active_factors");
        // "X2=0.5 X5=-1.25"
        std::istringstream coefficients(std::get<std::string>(*record.find("active_coefficients")));
        // Indexed by factor number, with entry 0 unused. Factors that the text does not name keep
        // 0, so their estimates must lie near zero in the check below.
        std::vector<double> designed(6, 0.0);
        std::string pair;
        std::size_t count = 0;
        while (coefficients >> pair) {
          const std::size_t eq = pair.find('=');
          ASSERT_EQ(pair[0], 'X');
          // The text and the list must name the same factors in the same order. For X5=-1.25 the
          // equals sign is at index 2, so the factor is 5 and the coefficient is the text from
          // index 3.
          ASSERT_EQ(std::stoll(pair.substr(1, eq - 1)), active[count++]);
          designed[static_cast<std::size_t>(std::stoi(pair.substr(1, eq - 1)))] =
              std::stod(pair.substr(eq + 1));
        }
        EXPECT_EQ(count, active.size());
        for (int j = 1; j <= 5; ++j) {
          const double b = number(record, std::string("b") + std::to_string(j));
          const double se = number(record, std::string("se") + std::to_string(j));
          EXPECT_LT(std::fabs(b - designed[static_cast<std::size_t>(j)]), 6 * se) << "factor " << j;
        }
        const Eigen::MatrixXd data = labgen::parse_table_text(o.text, 50, 6);
        const auto c = static_cast<int>(number(record, "collinear_factor"));
        const auto follows = static_cast<int>(number(record, "collinear_follows"));
        // Matrix columns count from 0 while factor numbers count from 1, hence the subtraction
        // when columns are picked.
        const double r =
            std::fabs(labgen::correlation_test(data.col(c - 1), data.col(follows - 1)).r);
        EXPECT_GT(r, 0.5);
        EXPECT_LT(r, 0.8);
        EXPECT_EQ(list(record, "idle_factors").size() + active.size(), 4u);
      });
  labgen::generate_class(
      labgen::lab_of(lab::kLab67), 2026, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9},
      [](const VariantOutcome& o) {
        const KeyRecord record = labgen::key_record(labgen::lab_of(lab::kLab67), 2026, o, "");
        SCOPED_TRACE(o.variant);
        for (const char* role : {"p", "ar"}) {
          // Builds the prefix of the column's own statistics from the role: with p_col 2, c2_b and
          // c2_b_se are compared with p_slope.
          const std::string c =
              std::string("c") +
              std::to_string(static_cast<int>(number(record, std::string(role) + "_col"))) + "_";
          EXPECT_LT(
              std::fabs(number(record, c + "b") - number(record, std::string(role) + "_slope")),
              6 * number(record, c + "b_se"))
              << role;
        }
      });
}

// A table without spread has no correlation: NaN in the record, NA in CSV, null in JSON, and
// no exception.
TEST_F(AnswerKey, DegenerateTableGivesEmptyStatistics) {
  VariantOutcome outcome;
  outcome.variant = 3;
  // Columns 1 and 3 are constant and column 2 runs from 0 to 29, so each pair of columns includes
  // one without spread.
  for (int row = 0; row < 30; ++row) outcome.text += "5\t" + std::to_string(row) + "\t7\r\n";
  // The trace is filled by hand because no generator ran; key_record takes the column roles from
  // it.
  lab::Lab1Trace trace;
  trace.col_x = 1;
  trace.col_y = 2;
  trace.col_z = 3;
  outcome.trace = trace;
  const KeyRecord record =
      labgen::key_record(labgen::lab_of(lab::kLab1), 2026, outcome, "Lab_1_03.txt");
  EXPECT_TRUE(std::isnan(number(record, "r_12")));
  // The verdict stays a plain false when the correlations are undefined, not an empty field.
  EXPECT_FALSE(std::get<bool>(*record.find("detectable")));
  labgen::KeyWriter csv(labgen::lab_of(lab::kLab1), 2026, labgen::KeyFormat::kCsv);
  const std::string row = csv.record(record);
  EXPECT_NE(row.find(",NA,NA,NA,"), std::string::npos) << row;
  labgen::KeyWriter json(labgen::lab_of(lab::kLab1), 2026, labgen::KeyFormat::kJson);
  EXPECT_NE(json.record(record).find("\"r_12\": null"), std::string::npos);
}

// The key files of a small batch, byte for byte (made by labgen and checked once with a JSON
// parser and a CSV reader; see labgen_fixtures.md). Each record's SHA-256 is that of the
// file's bytes.
TEST_F(AnswerKey, KeyFilesOfABatch) {
  for (const auto format : {labgen::KeyFormat::kCsv, labgen::KeyFormat::kJson}) {
    labgen::KeyWriter writer(labgen::lab_of(lab::kLab67), 2026, format);
    // The file is built in order: begin, one record per outcome as it arrives, then end.
    std::string text = writer.begin();
    labgen::generate_class(labgen::lab_of(lab::kLab67), 2026, {1, 2}, [&](const VariantOutcome& o) {
      const std::string name = labgen::file_name(labgen::lab_of(lab::kLab67), o.variant, false);
      const KeyRecord record = labgen::key_record(labgen::lab_of(lab::kLab67), 2026, o, name);
      EXPECT_EQ(std::get<std::string>(*record.find("sha256")), labgen::sha256_hex(o.text));
      text += writer.record(record);
    });
    text += writer.end();
    EXPECT_EQ(text, read_golden(format == labgen::KeyFormat::kCsv ? "labgen_key_lab67_2026.csv"
                                                                  : "labgen_key_lab67_2026.json"));
    if (format == labgen::KeyFormat::kCsv) {
      EXPECT_EQ(writer.conventions_text("labgen_key_lab67_2026.csv", {}),
                read_golden("labgen_key_lab67_2026.conventions.txt"));
    }
  }
}

TEST(NumberText, ShortestRoundTrip) {
  EXPECT_EQ(labgen::number_text(0.1), "0.1");
  EXPECT_EQ(labgen::number_text(-2.315454252064228), "-2.315454252064228");
  EXPECT_EQ(labgen::number_text(1e-300), "1e-300");
  // NaN has no digits here and gives empty text; the NA and null seen in the key files come from
  // the writer.
  EXPECT_EQ(labgen::number_text(NAN), "");
}

}  // namespace

namespace {

// lab67 shifts its proportional-noise column by p_shift = 10 - min(0, least chopped value):
// the least value of the file's column is 10 when the shift is more than 10, and at least 10
// when it is 10; the shifted intercept is the drawn one plus the shift.
TEST_F(AnswerKey, Lab67ShiftIsTheFilesOwn) {
  // Counts the variants whose shift is above 10, so the test cannot pass with that branch
  // untouched.
  int shifted_more = 0;
  labgen::generate_class(
      labgen::lab_of(lab::kLab67), 2026,
      labgen::VariantSet{0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12,
                         13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25},
      [&](const VariantOutcome& o) {
        const KeyRecord record = labgen::key_record(labgen::lab_of(lab::kLab67), 2026, o, "");
        SCOPED_TRACE(o.variant);
        const Eigen::MatrixXd data = labgen::parse_table_text(o.text, 30, 3);
        const auto p_col = static_cast<int>(number(record, "p_col"));
        const double least = data.col(p_col - 1).minCoeff();
        const double shift = number(record, "p_shift");
        ASSERT_GE(shift, 10);
        // A least chopped value of -4 gives a shift of 14 and a written least of 10; a least of 7
        // gives a shift of 10 and a written least of 17.
        if (shift > 10) {
          EXPECT_EQ(least, 10);
          ++shifted_more;
        } else {
          EXPECT_GE(least, 10);
        }
        EXPECT_EQ(number(record, "p_shifted_intercept"), number(record, "p_intercept") + shift);
      });
  EXPECT_GT(shifted_more, 0) << "some variant's column reached below 0 before its shift";
}

}  // namespace
