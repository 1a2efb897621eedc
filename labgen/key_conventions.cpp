// The key's conventions: what each group of fields holds and how it is computed, in the JSON
// key's "conventions" object and in the text file beside a CSV key.
#include <string>
#include <vector>

#include "labgen/answer_key.h"
#include "labgen/field_names.h"
#include "labgen/text_wrap.h"

namespace labgen {
namespace {

// A group of fields and its convention, as constant text.
struct Convention {
  const char* fields;
  const char* text;
};

constexpr Convention kEveryLab[] = {
    {"variant year file sha256",
     "the variant number; the calendar year of the run (variant 0 writes the same file in "
     "every year); the file's name; SHA-256 of the file's bytes in lowercase hexadecimal"},
    {"reading",
     "the CSV key: read.csv(\"key.csv\", colClasses = c(student = \"character\")) in R, "
     "pandas.read_csv(\"key.csv\", dtype={\"student\": str}) in Python, so that a name "
     "such as 007 stays text (without a student column, the plain calls); the JSON key: "
     "pandas.DataFrame(json.load(open(\"key.json\", encoding=\"utf-8\"))[\"variants\"]) "
     "in Python (pandas.read_json of the whole file fails: the records are under "
     "\"variants\"), jsonlite::fromJSON(\"key.json\")$variants in R"},
    {"all statistics",
     "computed on the values as written in the file, each within 1e-12 of its exact value, "
     "relative; empty (CSV NA, JSON null) where one cannot be formed; a p-value below 0.05 "
     "counts as significant. The R and Python calls named here give the same values to "
     "within 1e-8, relative, or 1e-15, absolute, whichever is larger (measured on 300 "
     "variants of each lab and the hardest of a year: R 4.2 with lmtest at most 2e-10 "
     "relative, where its least squares lose digits of a slope near zero; statsmodels 0.13 "
     "7e-9, and an R^2 of 1e-11 to 8e-17, absolute), and dw_p to within 1e-6, relative, or "
     "1e-12, absolute (R's dwtest approximates it: 8e-13 above 0.001, 2e-8 above 1e-10, "
     "6e-4 of a p of 7e-15): compare with those tolerances"},
};

constexpr Convention kLab1[] = {
    {"col_x col_y col_z",
     "the file columns (1 to 3) of x, the base variable; of y, drawn strongly correlated "
     "with x (|r| > 0.7); and of z, drawn moderately correlated with y (0.4 < |r| < 0.6) "
     "and weakly with x (|r| <= 0.3)"},
    {"r_12 t_12 p_12 r_13 t_13 p_13 r_23 t_23 p_23",
     "r_jk: Pearson correlation of file columns j and k over the 30 rows; t_jk = r_jk "
     "sqrt(28 / (1 - r_jk^2)); p_jk: two-sided p-value of t_jk, Student's t with 28 "
     "degrees of freedom. R: cor.test(d$Vj, d$Vk) ($estimate, $statistic, $p.value) with "
     "d <- read.table(file, sep = \"\\t\"); Python: scipy.stats.pearsonr(d[j - 1], d[k - 1]) "
     "(r and p) with d = pandas.read_csv(file, sep=\"\\t\", header=None)"},
    {"detectable",
     "whether both designed correlations, of x with y and of y with z, are significant"},
};

constexpr Convention kLab5[] = {
    {"active_factors active_coefficients",
     "the factors (file columns 1 to 5, named X1 to X5) that enter the response (column 6), "
     "in the order they were drawn, space-separated (\"X2 X5\"), and each one's drawn "
     "coefficient after its name (\"X2=0.0039 X5=-2.03\"); text for every reader, in CSV and "
     "JSON alike: strsplit(k$active_factors, \" \") in R, "
     "k[\"active_factors\"].str.split() in pandas"},
    {"idle_factors",
     "the drawn factors that do not enter the response, in drawing order, as names (\"X4\"); "
     "none when every drawn factor enters it"},
    {"collinear_factor collinear_follows collinear_slope",
     "the factor not drawn (its column number): a noisy linear function, with slope "
     "collinear_slope, of factor collinear_follows (the first active factor), accepted when "
     "their sample correlation lies strictly between 0.5 and 0.8 in magnitude; it does not "
     "enter the response"},
    {"b0..b5 se0..se5 t0..t5 p0..p5",
     "least squares of column 6 on a constant (index 0) and columns 1 to 5 (index j): "
     "coefficient b, standard error se from s^2 (X'X)^-1 with s^2 = RSS / 44, t = b / se, "
     "p two-sided, Student's t with 44 degrees of freedom. R: "
     "summary(lm(V6 ~ V1 + V2 + V3 + V4 + V5, data = d))$coefficients; Python: "
     "statsmodels.api.OLS(d[5], sm.add_constant(d[[0, 1, 2, 3, 4]])).fit() (.params, .bse, "
     ".tvalues, .pvalues)"},
    {"r2 adj_r2 f f_p",
     "R^2 = 1 - RSS / TSS (TSS about the mean); adjusted R^2 = 1 - (1 - R^2) 49 / 44; "
     "F = ((TSS - RSS) / 5) / (RSS / 44); f_p = P(F(5, 44) > F). R: $r.squared, "
     "$adj.r.squared, $fstatistic of that summary, pf(F, 5, 44, lower.tail = FALSE); "
     "Python: .rsquared, .rsquared_adj, .fvalue, .f_pvalue of that fit"},
    {"vif1..vif5",
     "variance inflation factor of factor j: 1 / (1 - R^2_j), R^2_j of column j on a "
     "constant and the other four factor columns. R: 1 / (1 - summary(lm(Vj ~ ..., data = "
     "d))$r.squared) over the other four; Python: "
     "statsmodels.stats.outliers_influence.variance_inflation_factor(X, j) with X the five "
     "columns after a constant column"},
    {"detectable", "whether the coefficient of every active factor is significant"},
};

constexpr Convention kLab67[] = {
    {"p_col ar_col",
     "the file column (2 or 3) of the response with noise proportional to x, and of the "
     "response with first-order autoregressive errors; column 1 is x, ascending"},
    {"p_intercept p_shift p_shifted_intercept p_slope p_noise_per_x",
     "the proportional-noise response: p_intercept + p_slope x + a normal deviate of "
     "standard deviation p_noise_per_x times x, chopped to an integer (toward zero); then "
     "p_shift, a whole number, is added to every value of the column: 10, or 10 minus the "
     "least chopped value when that is below 0, so that the least value is at least 10. "
     "p_shifted_intercept = p_intercept + p_shift is the intercept of the column as the "
     "file holds it (the chopping takes up to 1 off each value)"},
    {"ar_intercept ar_slope ar_coef ar_innovation_sd",
     "the autoregressive response: ar_intercept + ar_slope x + e_k, chopped to an "
     "integer, where e_k = ar_coef e_(k-1) + a normal deviate of standard deviation "
     "ar_innovation_sd, down the rows after 30 warm-up steps; every value is positive"},
    {"c2_* c3_*",
     "the statistics of response column 2 and of response column 3; in the calls below "
     "y <- d$V2 (or d$V3), x <- d$V1 and m <- lm(y ~ x) in R, fit = "
     "statsmodels.api.OLS(y, X).fit() with X = sm.add_constant(d[0]) in Python"},
    {"cN_a cN_b cN_b_se cN_b_p cN_r2",
     "least-squares line y = a + b x over the 30 rows; b_se from s^2 = RSS / 28; b_p "
     "two-sided p of b / b_se, Student's t with 28 degrees of freedom; r2 = 1 - RSS / "
     "TSS. R: summary(m)$coefficients, summary(m)$r.squared; Python: fit.params, fit.bse, "
     "fit.pvalues, fit.rsquared"},
    {"cN_gq_f cN_gq_p",
     "Goldfeld-Quandt: rows ordered by x, a line fitted to the first 11 rows and one to "
     "the last 11 (the middle 8 left out); F = (RSS_last / 9) / (RSS_first / 9); p = "
     "P(F(9, 9) > F), one-sided, the alternative being variance growing with x. R: "
     "lmtest::gqtest(m, fraction = 8) (its default split leaves out no row and gives "
     "other values); Python: statsmodels.stats.diagnostic.het_goldfeldquandt(y, X, idx=1, "
     "split=11, drop=8, alternative=\"increasing\")"},
    {"cN_bp_lm cN_bp_p",
     "studentised (Koenker) Breusch-Pagan: the squared residuals of the line regressed "
     "on a constant and x; LM = 30 R^2; p = P(chi-square(1) > LM). R: lmtest::bptest(m); "
     "Python: het_breuschpagan(fit.resid, X, robust=True)"},
    {"cN_dw cN_dw_p",
     "Durbin-Watson of the line's residuals in file order: sum of (e_t - e_(t-1))^2 over "
     "sum of e_t^2; dw_p: its two-sided p-value, 2 min(P(DW < dw), P(DW > dw)), exact "
     "for independent normal errors and this x (the distribution of the quadratic form of "
     "the residuals, inverted along a line through its saddle point). R: "
     "lmtest::dwtest(m, alternative = \"two.sided\") ($statistic, $p.value; the default "
     "alternative is one-sided, positive autocorrelation, and gives another p); Python: "
     "statsmodels.stats.stattools.durbin_watson(fit.resid), which gives no p-value. For "
     "reference, the one-sided 5% bounds for 30 rows and one regressor are dL = 1.352, "
     "dU = 1.489 (positive autocorrelation when dw < dL, none when dw > dU; for negative "
     "autocorrelation compare 4 - dw)"},
    {"cN_bg_lm cN_bg_p",
     "Breusch-Godfrey of order 1: the residuals e_t regressed on a constant, x_t and "
     "e_(t-1) over all 30 rows with e_0 = 0; LM = 30 R^2; p = P(chi-square(1) > LM). R: "
     "lmtest::bgtest(m, order = 1); Python: "
     "statsmodels.stats.diagnostic.acorr_breusch_godfrey(fit, nlags=1)"},
    {"heteroscedasticity_detected autocorrelation_detected detectable",
     "Goldfeld-Quandt significant for column p_col; Breusch-Godfrey significant for "
     "column ar_col; detectable: both"},
};

// The Russian name of every field that has one, for the headers of students' answers
// (labgen grade reads either name).
std::string russian_names(Lab lab) {
  std::string text;
  for (const std::string& field : key_field_names(lab)) {
    const std::string name = russian_field_name(field);
    if (name.empty()) continue;
    text += (text.empty() ? "" : ", ") + field + " (" + name + ")";
  }
  return text;
}

}  // namespace

std::vector<KeyConvention> key_conventions(Lab lab) {
  std::vector<KeyConvention> conventions;
  const auto add = [&](const auto& table) {
    for (const Convention& convention : table) {
      conventions.push_back({convention.fields, convention.text});
    }
  };
  add(kEveryLab);
  switch (lab) {
    case Lab::kLab1: add(kLab1); break;
    case Lab::kLab5: add(kLab5); break;
    case Lab::kLab67: add(kLab67); break;
  }
  conventions.push_back({"Russian names", russian_names(lab)});
  return conventions;
}

std::string conventions_file_name(const std::string& key_name) {
  const std::size_t dot = key_name.rfind('.');
  const std::string stem =
      dot == std::string::npos || dot == 0 ? key_name : key_name.substr(0, dot);
  return stem + ".conventions.txt";
}

std::string KeyWriter::conventions_text(const std::string& key_name,
                                        const KeyContext& context) const {
  const LabInfo& info = lab_info(lab_);
  std::string text = "Answer key of " + std::string(info.program) + " for " +
                     std::to_string(year_) + ": " + key_name + "\n\n";
  text += wrapped("One line of column names, then one row per " +
                      std::string(with_student_ ? "student" : "variant") +
                      ", separated by commas. Read it with read.csv(\"" + key_name + "\"" +
                      (with_student_ ? ", colClasses = c(student = \"character\")" : "") +
                      ") in R or pandas.read_csv(\"" + key_name + "\"" +
                      (with_student_ ? ", dtype={\"student\": str}" : "") + ") in Python" +
                      (with_student_ ? " (so that a name such as 007 stays text)" : "") +
                      ". Logical columns hold TRUE or FALSE, a value that cannot be formed is "
                      "NA, and a list is space-separated in one field.",
                  0);
  if (with_student_) {
    text += paragraph(
        "student: the student of the roster who gets the file, written into "
        "the folder of that name",
        4);
  }
  if (!roster_columns_.empty()) {
    std::string names;
    for (const std::string& column : roster_columns_) names += (names.empty() ? "" : " ") + column;
    text += paragraph(names + ": the roster's other columns, as it gives them", 4);
  }
  for (const KeyConvention& convention : key_conventions(lab_)) {
    text += paragraph(convention.fields + ": " + convention.text, 4);
  }
  if (!context.unlike.empty()) {
    std::string left = "Left out: every variant whose file equals one of the files of";
    for (std::size_t i = 0; i < context.unlike.size(); ++i) {
      left += std::string(i == 0                           ? " "
                          : i + 1 == context.unlike.size() ? " and "
                                                           : ", ") +
              context.unlike[i].source + " (" + std::to_string(context.unlike[i].files) +
              (context.unlike[i].files == 1 ? " file)" : " files)");
    }
    left += ": " +
            (context.left_out.empty() ? std::string("none was")
                                      : (context.left_out.size() == 1 ? "variant " : "variants ") +
                                            describe_variants(context.left_out)) +
            ".";
    text += paragraph(left, 4);
  }
  return text;
}

}  // namespace labgen
