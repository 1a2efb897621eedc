/*
 * Builds the answer key for a table with one x column and two responses, one with noise growing
 * with x and one with autoregressive errors. add_fields, reached through kKey, writes the drawn
 * parameters from the trace, then calls add_response for columns 2 and 3, which writes the same
 * set of fitted statistics for each and returns them. The returned statistics are then read by
 * role, not by column: the trace tells which column has which defect, and each defect is judged by
 * one test on its own column. The tables after the functions describe and name the fields, and
 * lab_key hands the whole out.
 */
#include "lab67/key_fields.h"

#include <string>

namespace lab {
namespace {

// Goldfeld-Quandt compares the first and the last 11 of the 30 rows.
constexpr int kGroup = 11;

// Internal linkage keeps this helper private to the file, so another source file can define the
// same name without a clash.
double to_double(const Float48& value) { return static_cast<double>(value.to_extended()); }

// Both responses go through the full set of tests, whatever their design, so a reader can see a
// test stay quiet on one column and react on the other. Column 1 is the regressor. The figures are
// returned as well as written, which spares add_fields a second computation.
ResponseFigures add_response(const KeyFigures& figures, int col, KeyFieldList& out) {
  const ResponseFigures tests = figures.response(1, col, kGroup);
  // The column number goes into the prefix, so column 2 yields c2_a, c2_b and so on. The
  // descriptions (cN_) and the display names (c#_) follow this pattern and must change with it.
  const std::string c = std::string("c") + std::to_string(col) + "_";
  out.add(c + "a", tests.a);
  out.add(c + "b", tests.b);
  out.add(c + "b_se", tests.b_se);
  out.add(c + "b_p", tests.b_p);
  out.add(c + "r2", tests.r2);
  // With kGroup at 11 the middle 30 - 22 = 8 rows are left out, and each line fitted to 11 rows
  // keeps 11 - 2 = 9 degrees of freedom.
  out.add(c + "gq_f", tests.gq.statistic);
  out.add(c + "gq_p", tests.gq.p);
  // LM is 30 R^2 on one degree of freedom, whose 5% point is about 3.84, so this test reacts once
  // the auxiliary R^2 passes about 0.128. The same holds for bg_lm below.
  out.add(c + "bp_lm", tests.bp.statistic);
  out.add(c + "bp_p", tests.bp.p);
  out.add(c + "dw", tests.dw);
  out.add(c + "dw_p", tests.dw_p);
  out.add(c + "bg_lm", tests.bg.statistic);
  out.add(c + "bg_p", tests.bg.p);
  return tests;
}

void add_fields(const Lab67Trace& trace, const KeyFigures& figures, KeyFieldList& out) {
  const int p_col = trace.p_col;
  // The two response columns are 2 and 3, which sum to 5, so 2 gives 3 and 3 gives 2; the
  // generator derives the column the same way.
  const int ar_col = 5 - p_col;
  out.add_whole("p_col", p_col);
  out.add_whole("ar_col", ar_col);
  // Each attempt of the generator overwrites these items, so they describe the accepted attempt,
  // the one whose values are in the table.
  out.add("p_intercept", to_double(trace.p_intercept));
  out.add_whole("p_shift", trace.p_shift);
  // This is the value to hold against the fitted intercept of the column. With p_intercept 1500.5
  // and a least chopped value of -40, p_shift is 10 + 40 = 50 and the sum 1550.5; with a least
  // value of 25 the shift is just 10 and the sum 1510.5. The slope needs no such correction, since
  // a shift leaves it alone.
  out.add("p_shifted_intercept", to_double(trace.p_intercept) + static_cast<double>(trace.p_shift));
  out.add("p_slope", to_double(trace.p_slope));
  // A rate, not a standard deviation: at 3 the noise has standard deviation 150 where x is 50 and
  // 300 where x is 100.
  out.add("p_noise_per_x", to_double(trace.p_noise_per_x));
  // No shift is reported for this response because none is applied: the generator redraws until
  // the values are positive, so the drawn intercept compares directly with the fitted one.
  out.add("ar_intercept", to_double(trace.ar_intercept));
  out.add("ar_slope", to_double(trace.ar_slope));
  // Its magnitude lies between 0.3 and 0.8 and its sign may be negative, so neighbouring errors
  // can alternate as well as persist. Even at 0.8 the 30 warm-up steps shrink the influence of the
  // first error to 0.8^30, about 0.001.
  out.add("ar_coef", to_double(trace.ar_coef));
  // The spread of the fresh deviate, not of the error itself, which is larger: with 12 here and
  // ar_coef 0.6 the errors settle at a standard deviation of 12 / sqrt(1 - 0.36) = 15.
  out.add("ar_innovation_sd", to_double(trace.ar_innovation_sd));
  // Four elements let the file's column number serve as the index; elements 0 and 1 are not used.
  ResponseFigures tests[4];
  // Both columns must be filled before the verdicts, since p_col and ar_col may be either one.
  for (int col = 2; col <= 3; ++col) tests[col] = add_response(figures, col, out);
  // The Goldfeld-Quandt p is one-sided towards variance growing with x, which is exactly how this
  // column's noise is built; the Breusch-Pagan result is reported but does not enter the verdict.
  const bool hetero = KeyFigures::significant(tests[p_col].gq.p);
  // Breusch-Godfrey works from an R^2, so it responds to a negative ar_coef as well as to a
  // positive one. The Durbin-Watson p is reported without deciding anything.
  const bool autocorrelation = KeyFigures::significant(tests[ar_col].bg.p);
  out.add("heteroscedasticity_detected", hetero);
  out.add("autocorrelation_detected", autocorrelation);
  // Both defects must show, each in its own column: p-values of 0.01 and 0.30 give false at level
  // 0.05. A significant test on the column without that defect changes nothing.
  out.add("detectable", hetero && autocorrelation);
}

// The texts carry figures that follow from the design: 28 is 30 - 2, and 11, 9 and 8 come from
// kGroup. Changing kGroup or the number of rows means changing them here, and the 11 in the task
// texts of kKey as well.
constexpr KeyConventionText kConventions[] = {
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

// clang-format off
constexpr KeyFieldName kNames[] = {
    {"p_col", "столбец гетероскедастичности", "column with heteroscedastic errors"},
    {"ar_col", "столбец автокорреляции", "column with autocorrelated errors"},
    {"p_intercept", "свободный член гетероскедастичного отклика", ""},
    {"p_shift", "сдвиг гетероскедастичного отклика", ""},
    {"p_shifted_intercept", "свободный член после сдвига", ""},
    {"p_slope", "наклон гетероскедастичного отклика", ""},
    {"p_noise_per_x", "шум на единицу x", ""},
    {"ar_intercept", "свободный член авторегрессионного отклика", ""},
    {"ar_slope", "наклон авторегрессионного отклика", ""},
    {"ar_coef", "коэффициент авторегрессии", ""},
    {"ar_innovation_sd", "стандартное отклонение инноваций", ""},
    {"heteroscedasticity_detected", "гетероскедастичность обнаружена", "heteroscedasticity detected"},
    {"autocorrelation_detected", "автокорреляция обнаружена", "autocorrelation detected"},
    {"c#_a", "свободный член #", "intercept, column #"},
    {"c#_b", "наклон #", "slope, column #"},
    {"c#_b_se", "ошибка наклона #", "standard error of the slope, column #"},
    {"c#_b_p", "p наклона #", "p-value of the slope, column #"},
    {"c#_r2", "R2 #", "R^2, column #"},
    {"c#_gq_f", "GQ #", "Goldfeld-Quandt F, column #"},
    {"c#_gq_p", "p GQ #", "Goldfeld-Quandt p, column #"},
    {"c#_bp_lm", "BP #", "Breusch-Pagan LM, column #"},
    {"c#_bp_p", "p BP #", "Breusch-Pagan p, column #"},
    {"c#_dw", "DW #", "Durbin-Watson d, column #"},
    {"c#_dw_p", "p DW #", "Durbin-Watson p (two-sided), column #"},
    {"c#_bg_lm", "BG #", "Breusch-Godfrey LM, column #"},
    {"c#_bg_p", "p BG #", "Breusch-Godfrey p, column #"},
};
// clang-format on

constexpr LabKey<Lab67Trace> kKey{
    add_fields,
    kConventions,
    kNames,
    "В нём 30 наблюдений: x (столбец 1, по возрастанию) и два отклика "
    "(столбцы 2 и 3). Постройте регрессию каждого отклика на x, проверьте "
    "остатки на гетероскедастичность (тесты Голдфелда–Квандта по 11 крайним "
    "наблюдениям и Бройша–Пагана) и на автокорреляцию (Дарбина–Уотсона, "
    "двусторонний, и Бройша–Годфри первого порядка), уровень 0,05.",
    "It holds 30 observations: x (column 1, ascending) and two responses "
    "(columns 2 and 3). Fit each response on x, test the residuals for "
    "heteroscedasticity (Goldfeld-Quandt on the 11 rows at each end, "
    "Breusch-Pagan) and for autocorrelation (Durbin-Watson, two-sided, and "
    "Breusch-Godfrey of order 1), level 0.05.",
    {},
    0};

}  // namespace

// Overloads of lab_key are told apart by the trace type in the argument, which holds no value. The
// caller gets a reference to the one constant kKey and owns nothing.
const LabKey<Lab67Trace>& lab_key(std::type_identity<Lab67Trace>) { return kKey; }

}  // namespace lab
