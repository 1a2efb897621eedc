/*
 * Turns one generated variant into a record of named values, and records into CSV or JSON text.
 * key_record parses the table back from its text, and the add_ function of the lab appends the
 * drawn design, the statistics and the "detectable" verdict through a RecordBuilder. The order of
 * those calls is the column order: key_field_names takes the CSV heading from a real record, and
 * KeyWriter::record writes values by position. A key is one begin(), a record() for each variant,
 * then end(), with first_ carrying the JSON comma state between them. key_conventions describes in
 * words what the add_ functions compute, so the two must change together.
 */
#include "labgen/answer_key.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <stdexcept>

#include "labgen/sha256.h"
#include "labgen/statistics.h"

namespace labgen {
namespace {

// The level behind each "detectable" and "_detected" field. key_conventions states it in words as
// 0.05, so a change here needs one there.
constexpr double kLevel = 0.05;

double to_double(const lab::Float48& value) { return static_cast<double>(value.to_extended()); }

// Collects fields in call order, and that order becomes the order of the key's columns. Inserting
// or moving an add call therefore moves a column for everyone who reads the CSV by position.
class RecordBuilder {
 public:
  void add(std::string name, KeyValue value) {
    record_.fields.push_back({std::move(name), std::move(value)});
  }
  // The std::int64_t parameter widens smaller integers first, so the value is stored as the
  // integer alternative of KeyValue.
  void add_int(std::string name, std::int64_t value) { add(std::move(name), value); }
  // Moves the record out, so the builder is spent after this call.
  KeyRecord take() { return std::move(record_); }

 private:
  KeyRecord record_;
};

// The comparison is strict, so p = 0.05 is not significant. A NaN p-value compares false, so a
// test that could not be formed counts as not significant.
bool significant(double p) { return p < kLevel; }

// Tests the three pairs of file columns in the fixed order 12, 13, 23, whichever column holds x, y
// or z, so the field names are the same for each variant. The trace serves only to report the
// design and to pick the two pairs that decide "detectable".
void add_lab1(RecordBuilder& out, const lab::Lab1Trace& trace, const Eigen::MatrixXd& data) {
  out.add_int("col_x", trace.col_x);
  out.add_int("col_y", trace.col_y);
  out.add_int("col_z", trace.col_z);
  // Indexed by file column from 1 to 3, as the trace counts them; row and column 0 stay unused.
  CorrelationTest tests[4][4];
  for (int j = 1; j <= 3; ++j) {
    for (int k = j + 1; k <= 3; ++k) {
      const CorrelationTest test = correlation_test(data.col(j - 1), data.col(k - 1));
      // Stored both ways round because the trace may name a pair in either order: with col_x = 3
      // and col_y = 1 the verdict reads tests[3][1], which was computed as pair 13.
      tests[j][k] = tests[k][j] = test;
      const std::string pair = std::to_string(j) + std::to_string(k);
      out.add("r_" + pair, test.r);
      out.add("t_" + pair, test.t);
      out.add("p_" + pair, test.p);
    }
  }
  // Only x with y and y with z count; the pair of x and z is reported but has no say in the
  // verdict.
  const bool xy = significant(tests[trace.col_x][trace.col_y].p);
  const bool yz = significant(tests[trace.col_y][trace.col_z].p);
  out.add("detectable", xy && yz);
}

// Writes the drawn design, then the regression of the response on all five factors, then the
// variance inflation factors. The verdict at the end joins the two: it looks up the p-values of
// the factors that the trace calls active.
void add_lab5(RecordBuilder& out, const lab::Lab5Trace& trace, const Eigen::MatrixXd& data) {
  // factor_order holds four drawn factors, the active ones first. With idle_count = 1, positions 0
  // to 2 are active and position 3 is idle.
  const int active = 4 - trace.idle_count;
  std::vector<std::int64_t> active_factors, idle_factors;
  std::vector<double> active_coefficients;
  for (int j = 0; j < 4; ++j) {
    const std::uint8_t factor = trace.factor_order[static_cast<std::size_t>(j)];
    if (j < active) {
      active_factors.push_back(factor);
      // coef is indexed by the factor's number, not by its place in factor_order. Both lists grow
      // in the same pass, so entry i of active_coefficients belongs to entry i of active_factors.
      active_coefficients.push_back(to_double(trace.coef[factor]));
    } else {
      idle_factors.push_back(factor);
    }
  }
  out.add("active_factors", active_factors);
  out.add("active_coefficients", active_coefficients);
  out.add("idle_factors", idle_factors);
  out.add_int("collinear_factor", trace.collinear_factor);
  // The first drawn factor is the one that the collinear factor is a function of; its slope is
  // kept in coef under the collinear factor's own number.
  out.add_int("collinear_follows", trace.factor_order[0]);
  out.add("collinear_slope", to_double(trace.coef[trace.collinear_factor]));

  const Eigen::MatrixXd factors = data.leftCols(5);
  // Eigen counts columns from 0, so col(5) is file column 6, the response. with_constant puts the
  // constant at index 0, which leaves index j for the factor in file column j.
  const LeastSquares fit = least_squares(with_constant(factors), data.col(5));
  // The first letter selects the vector and the whole string is the field's prefix, giving b0..b5,
  // then se0..se5, t0..t5 and p0..p5. A new statistic needs a first letter of its own, since
  // whatever is not b, s or t falls through to p.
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
    // The column index starts at 0 but the field name at 1: j = 0 is written as vif1.
    out.add("vif" + std::to_string(j + 1), variance_inflation(factors, j));
  }
  bool all_active = true;
  for (const std::int64_t factor : active_factors) {
    // The factor's number serves directly as the index because index 0 is the constant. Idle
    // factors and the collinear factor are left out of the verdict, and one active factor without
    // significance is enough to make it false.
    all_active = all_active && significant(fit.p(factor));
  }
  out.add("detectable", all_active);
}

// The two tests that add_lab67 needs for its verdicts; the other results of a response go straight
// into the record.
struct ResponseTests {
  TestResult gq;
  TestResult bg;
};

// Fits one response on x and writes its line and four tests under the prefix "c2_" or "c3_". `col`
// is the file column counted from 1, hence col - 1 for Eigen. The same tests run on both
// responses, so the fields do not reveal which column has which design, and their names do not
// vary.
ResponseTests add_response(RecordBuilder& out, int col, const Eigen::MatrixXd& data) {
  const Eigen::VectorXd x = data.col(0);
  const Eigen::VectorXd y = data.col(col - 1);
  const LeastSquares line = least_squares(with_constant(x), y);
  const std::string c = std::string("c") + std::to_string(col) + "_";
  out.add(c + "a", line.coef(0));
  out.add(c + "b", line.coef(1));
  out.add(c + "b_se", line.se(1));
  out.add(c + "b_p", line.p(1));
  out.add(c + "r2", line.r2);
  ResponseTests tests;
  // 11 is the size of each end group: of 30 rows the middle 8 are left out, and each group's line
  // leaves 11 - 2 = 9 degrees of freedom. The text for cN_gq_f quotes these numbers.
  tests.gq = goldfeld_quandt(x, y, 11);
  out.add(c + "gq_f", tests.gq.statistic);
  out.add(c + "gq_p", tests.gq.p);
  const TestResult bp = breusch_pagan(x, line.residuals);
  out.add(c + "bp_lm", bp.statistic);
  out.add(c + "bp_p", bp.p);
  // The residuals must stay in file order here and in breusch_godfrey, since both compare each
  // residual with the one in the row before it.
  const double dw = durbin_watson(line.residuals);
  out.add(c + "dw", dw);
  // Takes the regressors as well as the statistic, because the distribution of Durbin-Watson under
  // independent errors depends on them.
  out.add(c + "dw_p", durbin_watson_p(with_constant(x), dw));
  tests.bg = breusch_godfrey(x, line.residuals);
  out.add(c + "bg_lm", tests.bg.statistic);
  out.add(c + "bg_p", tests.bg.p);
  return tests;
}

// Writes the drawn design of both responses, runs add_response on each, and judges each designed
// effect only in the column where it was put.
void add_lab67(RecordBuilder& out, const lab::Lab67Trace& trace, const Eigen::MatrixXd& data) {
  const int p_col = trace.p_col;
  // The responses are file columns 2 and 3, which add up to 5: p_col = 2 gives ar_col = 3, and the
  // other way round.
  const int ar_col = 5 - p_col;
  out.add_int("p_col", p_col);
  out.add_int("ar_col", ar_col);
  out.add("p_intercept", to_double(trace.p_intercept));
  out.add("p_slope", to_double(trace.p_slope));
  out.add("p_noise_per_x", to_double(trace.p_noise_per_x));
  out.add("ar_intercept", to_double(trace.ar_intercept));
  out.add("ar_slope", to_double(trace.ar_slope));
  out.add("ar_coef", to_double(trace.ar_coef));
  out.add("ar_innovation_sd", to_double(trace.ar_innovation_sd));
  // Indexed by file column, so that p_col and ar_col can be used directly; entries 0 and 1 stay
  // unused.
  ResponseTests tests[4];
  for (int col = 2; col <= 3; ++col) tests[col] = add_response(out, col, data);
  // Goldfeld-Quandt alone decides heteroscedasticity, and Breusch-Godfrey alone autocorrelation.
  // Breusch-Pagan and Durbin-Watson are reported but do not enter the verdict, even where they
  // disagree.
  const bool hetero = significant(tests[p_col].gq.p);
  const bool autocorrelation = significant(tests[ar_col].bg.p);
  out.add("heteroscedasticity_detected", hetero);
  out.add("autocorrelation_detected", autocorrelation);
  out.add("detectable", hetero && autocorrelation);
}

// Returns the text as a quoted JSON string. Quotes, backslashes and control characters are
// escaped; other bytes, UTF-8 letters among them, pass through unchanged.
std::string json_string(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          char code[8];
          std::snprintf(code, sizeof code, "\\u%04x", static_cast<unsigned>(c));
          out += code;
        } else {
          out += c;
        }
    }
  }
  return out + "\"";
}

// Quotes a field only when it holds a comma, a quote or a line break, and doubles the quotes
// inside: a"b becomes "a""b". A space does not call for quotes.
std::string csv_field(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

// The special values are settled before number_text, which gives an empty string for them. These
// spellings are ones that R reads as numbers.
std::string csv_number(double value) {
  if (std::isnan(value)) return "NA";
  if (std::isinf(value)) return value > 0 ? "Inf" : "-Inf";
  return number_text(value);
}

// JSON has no notation for NaN or infinity, so both become null.
std::string json_number(double value) { return std::isfinite(value) ? number_text(value) : "null"; }

// CSV: numbers as text, lists as space-separated values in one field.
std::string csv_value(const KeyValue& value) {
  // One overload for each kind of KeyValue. The integer and logical overloads are separate so that
  // true is written TRUE and not 1. An empty list gives an empty field.
  struct Visitor {
    std::string operator()(std::int64_t v) const { return std::to_string(v); }
    std::string operator()(double v) const { return csv_number(v); }
    std::string operator()(bool v) const { return v ? "TRUE" : "FALSE"; }
    std::string operator()(const std::string& v) const { return csv_field(v); }
    std::string operator()(const std::vector<std::int64_t>& v) const {
      std::string out;
      for (std::size_t i = 0; i < v.size(); ++i)
        out += std::string(i ? " " : "") + std::to_string(v[i]);
      return out;
    }
    std::string operator()(const std::vector<double>& v) const {
      std::string out;
      for (std::size_t i = 0; i < v.size(); ++i)
        out += std::string(i ? " " : "") + csv_number(v[i]);
      return out;
    }
  };
  return std::visit(Visitor{}, value);
}

std::string json_value(const KeyValue& value) {
  // The counterpart of csv_value for JSON. A number in a list that cannot be formed is written as
  // null, so the later entries keep their positions; an empty list is [].
  struct Visitor {
    std::string operator()(std::int64_t v) const { return std::to_string(v); }
    std::string operator()(double v) const { return json_number(v); }
    std::string operator()(bool v) const { return v ? "true" : "false"; }
    std::string operator()(const std::string& v) const { return json_string(v); }
    std::string operator()(const std::vector<std::int64_t>& v) const {
      std::string out = "[";
      for (std::size_t i = 0; i < v.size(); ++i)
        out += std::string(i ? ", " : "") + std::to_string(v[i]);
      return out + "]";
    }
    std::string operator()(const std::vector<double>& v) const {
      std::string out = "[";
      for (std::size_t i = 0; i < v.size(); ++i)
        out += std::string(i ? ", " : "") + json_number(v[i]);
      return out + "]";
    }
  };
  return std::visit(Visitor{}, value);
}

// One paragraph broken at spaces into lines of at most 78 characters, the lines after the
// first indented by `indent` spaces; ends with a line end.
std::string wrapped(std::string_view text, std::size_t indent) {
  constexpr std::size_t kWidth = 78;
  std::string out;
  std::size_t line = 0;  // characters on the current line
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find(' ', at);
    // The last word has no space after it and runs to the end of the text.
    if (end == std::string_view::npos) end = text.size();
    const std::string_view word = text.substr(at, end - at);
    // Counts the joining space too: on a line of 70, a word of 7 makes 78 and fits, a word of 8
    // makes 79 and starts a new line. A word too long for a line is never split. The test of line
    // > 0 keeps a long first word from leaving an empty line above it.
    if (line > 0 && line + 1 + word.size() > kWidth) {
      out += '\n';
      out.append(indent, ' ');
      line = indent;
    } else if (line > 0) {
      out += ' ';
      ++line;
    }
    out += word;
    line += word.size();
    // After the last word this is one past the text's size, which ends the loop.
    at = end + 1;
  }
  return out + "\n";
}

// A paragraph with an empty line before it.
std::string paragraph(std::string_view text, std::size_t indent) {
  std::string out(1, '\n');
  out += wrapped(text, indent);
  return out;
}

}  // namespace

// Looks through the fields in order and returns the first of that name, or nullptr. The pointer
// leads into the record itself, so it is valid only while the record lives and its fields are not
// changed.
const KeyValue* KeyRecord::find(std::string_view name) const {
  for (const KeyField& field : fields) {
    if (field.name == name) return &field.value;
  }
  return nullptr;
}

std::string number_text(double value) {
  if (!std::isfinite(value)) return "";
  char text[32];
  // Without a format or precision, std::to_chars writes the shortest text that reads back as the
  // same double, whatever the locale. That takes at most 24 characters, so 32 are enough. It adds
  // no terminator, so the length comes from result.ptr.
  const auto result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

// Reads exactly rows x cols numbers, with a tab between fields and CR LF after each row, the last
// one included. Any other shape throws std::invalid_argument. For one row of two, "1\t2\r\n" moves
// `at` from 0 to 2 to 5, the text's size.
Eigen::MatrixXd parse_table_text(std::string_view text, int rows, int cols) {
  Eigen::MatrixXd data(rows, cols);
  std::size_t at = 0;
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < cols; ++c) {
      // Searching only for the separator due at this place also catches rows of the wrong length.
      // In a short row the next tab lies beyond the line end, and in a long one the last field
      // contains a tab; either way the field is not a whole number and is refused below.
      const std::string_view end = c + 1 == cols ? "\r\n" : "\t";
      const std::size_t stop = text.find(end, at);
      if (stop == std::string_view::npos) throw std::invalid_argument("not a table of that shape");
      // Copied because std::strtod needs a terminated string, which a view into the table is not.
      const std::string field(text.substr(at, stop - at));
      char* field_end = nullptr;
      data(r, c) = std::strtod(field.c_str(), &field_end);
      // An empty field needs its own test: strtod stops at once on the terminator, so it would
      // pass as 0.
      if (field.empty() || *field_end != '\0') {
        throw std::invalid_argument("not a number: '" + field + "'");
      }
      at = stop + end.size();
    }
  }
  // Catches rows left over after the expected number.
  if (at != text.size()) throw std::invalid_argument("not a table of that shape");
  return data;
}

// Puts the four fields common to the labs first, then those of the lab. The statistics come from
// the numbers parsed out of outcome.text, so they reflect the rounding that students see in the
// file. The outcome must be one of `lab`: std::get throws std::bad_variant_access when the trace
// belongs to another.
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
    case Lab::kLab1:
      add_lab1(out, std::get<lab::Lab1Trace>(outcome.trace), data);
      break;
    case Lab::kLab5:
      add_lab5(out, std::get<lab::Lab5Trace>(outcome.trace), data);
      break;
    case Lab::kLab67:
      add_lab67(out, std::get<lab::Lab67Trace>(outcome.trace), data);
      break;
  }
  return out.take();
}

// Gives the explanations in the order of the record's fields, each for a group of names. Both
// forms of the key use them: the JSON "conventions" object takes `fields` as its member name, so
// no two entries of a lab may share it, and the CSV key's text file prints them as paragraphs.
std::vector<KeyConvention> key_conventions(Lab lab) {
  std::vector<KeyConvention> conventions{
      {"variant year file sha256",
       "the variant number; the calendar year of the run (variant 0 writes the same file in "
       "every year); the file's name; SHA-256 of the file's bytes in lowercase hexadecimal"},
  };
  const auto add = [&](std::string fields, std::string text) {
    conventions.push_back({std::move(fields), std::move(text)});
  };
  add("all statistics",
      "computed in double precision on the values as written in the file; empty (CSV NA, JSON "
      "null) where one cannot be formed; a p-value below 0.05 counts as significant");
  // The numbers in these texts are worked out by hand from the table sizes and the calls above,
  // and nothing checks them. A change of row count, group size or test must be carried over here.
  switch (lab) {
    case Lab::kLab1:
      add("col_x col_y col_z",
          "the file columns (1 to 3) of x, the base variable; of y, drawn strongly correlated "
          "with x (|r| > 0.7); and of z, drawn moderately correlated with y (0.4 < |r| < 0.6) "
          "and weakly with x (|r| <= 0.3)");
      add("r_12 t_12 p_12 r_13 t_13 p_13 r_23 t_23 p_23",
          "r_jk: Pearson correlation of file columns j and k over the 30 rows; t_jk = r_jk "
          "sqrt(28 / (1 - r_jk^2)); p_jk: two-sided p-value of t_jk, Student's t with 28 "
          "degrees of freedom");
      add("detectable",
          "whether both designed correlations, of x with y and of y with z, are significant");
      break;
    case Lab::kLab5:
      add("active_factors active_coefficients",
          "the factors (file columns 1 to 5) that enter the response (column 6), in the order "
          "they were drawn, and the drawn coefficient of each; lists are space-separated in "
          "CSV");
      add("idle_factors", "the drawn factors that do not enter the response, in drawing order");
      add("collinear_factor collinear_follows collinear_slope",
          "the factor not drawn: a noisy linear function, with slope collinear_slope, of "
          "factor collinear_follows (the first active factor), accepted when their sample "
          "correlation lies strictly between 0.5 and 0.8 in magnitude; it does not enter the "
          "response");
      // Six coefficients are fitted, so 44 degrees of freedom are those of 50 rows; the 49 in the
      // adjusted R^2 is 50 - 1.
      add("b0..b5 se0..se5 t0..t5 p0..p5",
          "least squares of column 6 on a constant (index 0) and columns 1 to 5 (index j): "
          "coefficient b, standard error se from s^2 (X'X)^-1 with s^2 = RSS / 44, t = b / se, "
          "p two-sided, Student's t with 44 degrees of freedom");
      add("r2 adj_r2 f f_p",
          "R^2 = 1 - RSS / TSS (TSS about the mean); adjusted R^2 = 1 - (1 - R^2) 49 / 44; "
          "F = ((TSS - RSS) / 5) / (RSS / 44); f_p = P(F(5, 44) > F)");
      add("vif1..vif5",
          "variance inflation factor of factor j: 1 / (1 - R^2_j), R^2_j of column j on a "
          "constant and the other four factor columns");
      add("detectable", "whether the coefficient of every active factor is significant");
      break;
    case Lab::kLab67:
      add("p_col ar_col",
          "the file column (2 or 3) of the response with noise proportional to x, and of the "
          "response with first-order autoregressive errors; column 1 is x, ascending");
      add("p_intercept p_slope p_noise_per_x",
          "the proportional-noise response: p_intercept + p_slope x + a normal deviate of "
          "standard deviation p_noise_per_x times x, chopped to an integer; then the column "
          "is shifted so that its least value is at least 10");
      add("ar_intercept ar_slope ar_coef ar_innovation_sd",
          "the autoregressive response: ar_intercept + ar_slope x + e_k, chopped to an "
          "integer, where e_k = ar_coef e_(k-1) + a normal deviate of standard deviation "
          "ar_innovation_sd, down the rows after 30 warm-up steps; every value is positive");
      add("c2_* c3_*", "the statistics of response column 2 and of response column 3");
      add("cN_a cN_b cN_b_se cN_b_p cN_r2",
          "least-squares line y = a + b x over the 30 rows; b_se from s^2 = RSS / 28; b_p "
          "two-sided p of b / b_se, Student's t with 28 degrees of freedom; r2 = 1 - RSS / "
          "TSS");
      add("cN_gq_f cN_gq_p",
          "Goldfeld-Quandt: rows ordered by x, a line fitted to the first 11 rows and one to "
          "the last 11 (the middle 8 left out); F = (RSS_last / 9) / (RSS_first / 9); p = "
          "P(F(9, 9) > F), the alternative being variance growing with x");
      add("cN_bp_lm cN_bp_p",
          "studentised (Koenker) Breusch-Pagan: the squared residuals of the line regressed "
          "on a constant and x; LM = 30 R^2; p = P(chi-square(1) > LM)");
      add("cN_dw cN_dw_p",
          "Durbin-Watson of the line's residuals in file order: sum of (e_t - e_(t-1))^2 over "
          "sum of e_t^2; dw_p: its two-sided p-value, 2 min(P(DW < dw), P(DW > dw)), exact "
          "for independent normal errors and this x (Imhof's method); for reference, the 5% "
          "bounds for 30 rows and one regressor are dL = 1.352, dU = 1.489");
      add("cN_bg_lm cN_bg_p",
          "Breusch-Godfrey of order 1: the residuals e_t regressed on a constant, x_t and "
          "e_(t-1) over all 30 rows with e_0 = 0; LM = 30 R^2; p = P(chi-square(1) > LM)");
      add("heteroscedasticity_detected autocorrelation_detected detectable",
          "Goldfeld-Quandt significant for column p_col; Breusch-Godfrey significant for "
          "column ar_col; detectable: both");
      break;
  }
  return conventions;
}

// Generates variant 0 and reads the names off its record, so the heading cannot drift from what
// key_record writes. The list is empty if no outcome arrives or the outcome is a failure.
std::vector<std::string> key_field_names(Lab lab) {
  // Variant 0 is one generator call in every lab; its record has every lab's field.
  std::optional<VariantOutcome> zero;
  generate_class(lab, 1, VariantSet{0}, [&](const VariantOutcome& outcome) { zero = outcome; });
  std::vector<std::string> names;
  if (!zero || zero->failure) return names;
  // The file name is left empty because only the names of the fields are used, not their values.
  for (const KeyField& field : key_record(lab, 1, *zero, "").fields) names.push_back(field.name);
  return names;
}

// Expects a bare file name, as a dot in a folder's name would be taken for the extension's. Only
// the last extension goes: "a.b.csv" gives "a.b.conventions.txt". A name with no dot, or with its
// only dot in front, is kept whole.
std::string conventions_file_name(const std::string& key_name) {
  const std::size_t dot = key_name.rfind('.');
  const std::string stem = dot == std::string::npos || dot == 0 ? key_name : key_name.substr(0, dot);
  return stem + ".conventions.txt";
}

KeyWriter::KeyWriter(Lab lab, std::uint16_t year, KeyFormat format, bool with_student)
    : lab_(lab), year_(year), format_(format), with_student_(with_student) {}

std::string KeyWriter::begin() const {
  const LabInfo& info = lab_info(lab_);
  std::string text;
  if (format_ == KeyFormat::kCsv) {
    // The column names stand first even when no record follows, so that every key loads.
    std::vector<std::string> names = key_field_names(lab_);
    // Only the heading is added here. record() writes a record's fields as they come, so with this
    // option each record must already have its student as the first field.
    if (with_student_) names.insert(names.begin(), "student");
    for (std::size_t i = 0; i < names.size(); ++i) text += (i ? "," : "") + names[i];
    text += "\n";
  } else {
    text += "{\n  \"program\": " + json_string(info.program) +
            ",\n  \"year\": " + std::to_string(year_) + ",\n  \"conventions\": {";
    const std::vector<KeyConvention> conventions = key_conventions(lab_);
    for (std::size_t i = 0; i < conventions.size(); ++i) {
      text += (i ? ",\n    " : "\n    ") + json_string(conventions[i].fields) + ": " +
              json_string(conventions[i].text);
    }
    if (with_student_) {
      text += ",\n    \"student\": " +
              json_string("the student of the roster who gets this file, in the folder of "
                          "that name");
    }
    // Leaves the array open without a line end; record() and end() supply the line breaks that
    // follow.
    text += "\n  },\n  \"variants\": [";
  }
  return text;
}

// Writes the values in the record's order and does not check them against the heading, so the
// records must be of the lab given to the writer.
std::string KeyWriter::record(const KeyRecord& record) {
  std::string text;
  if (format_ == KeyFormat::kCsv) {
    for (std::size_t i = 0; i < record.fields.size(); ++i) {
      text += std::string(i ? "," : "") + csv_value(record.fields[i].value);
    }
    text += "\n";
  } else {
    // The comma goes before each record but the first. The writer thus need not know which record
    // is the last, and none is left dangling before the closing bracket.
    text += first_ ? "\n    {" : ",\n    {";
    for (std::size_t i = 0; i < record.fields.size(); ++i) {
      text += std::string(i ? ", " : "") + json_string(record.fields[i].name) + ": " +
              json_value(record.fields[i].value);
    }
    text += "}";
  }
  first_ = false;
  return text;
}

std::string KeyWriter::end(const KeyContext& context) const {
  // A CSV has no place for closing text; what was left out is told in conventions_text.
  if (format_ == KeyFormat::kCsv) return {};
  // With no record written, the bracket follows the opening one directly and gives an empty array.
  std::string text = first_ ? "]" : "\n  ]";
  // Both members appear only when the batch was given files to be unlike. left_out may then still
  // be an empty array, which says that nothing matched.
  if (!context.unlike.empty()) {
    text += ",\n  \"unlike\": [";
    for (std::size_t i = 0; i < context.unlike.size(); ++i) {
      text += std::string(i ? ", " : "") + "{\"source\": " + json_string(context.unlike[i].source) +
              ", \"files\": " + std::to_string(context.unlike[i].files) + "}";
    }
    text += "],\n  \"left_out\": [";
    for (std::size_t i = 0; i < context.left_out.size(); ++i) {
      text += std::string(i ? ", " : "") + std::to_string(context.left_out[i]);
    }
    text += "]";
  }
  return text + "\n}\n";
}

std::string KeyWriter::conventions_text(const std::string& key_name,
                                        const KeyContext& context) const {
  const LabInfo& info = lab_info(lab_);
  std::string text = "Answer key of " + std::string(info.program) + " for " +
                     std::to_string(year_) + ": " + key_name + "\n\n";
  text += wrapped("One line of column names, then one row per " +
                      std::string(with_student_ ? "student" : "variant") +
                      ", separated by commas. Read it with read.csv(\"" + key_name +
                      "\") in R or pandas.read_csv(\"" + key_name +
                      "\") in Python. Logical columns hold TRUE or FALSE, a value that cannot "
                      "be formed is NA, and a list is space-separated in one field.",
                  0);
  if (with_student_) {
    text += paragraph("student: the student of the roster who gets the file, written into "
                           "the folder of that name",
                           4);
  }
  for (const KeyConvention& convention : key_conventions(lab_)) {
    text += paragraph(convention.fields + ": " + convention.text, 4);
  }
  if (!context.unlike.empty()) {
    std::string left = "Left out: every variant whose file equals one of the files of";
    for (std::size_t i = 0; i < context.unlike.size(); ++i) {
      // Joins the sources as in a sentence: one stands alone, two give "A and B", three give "A, B
      // and C".
      left += std::string(i == 0 ? " " : i + 1 == context.unlike.size() ? " and " : ", ") +
              context.unlike[i].source + " (" + std::to_string(context.unlike[i].files) +
              (context.unlike[i].files == 1 ? " file)" : " files)");
    }
    left += ": " + (context.left_out.empty() ? std::string("none was")
                    : (context.left_out.size() == 1 ? "variant " : "variants ") +
                          describe_variants(context.left_out)) +
            ".";
    text += paragraph(left, 4);
  }
  return text;
}

}  // namespace labgen
