/*
 * Turns the record of one generated table, and the statistics supplied with it, into the named
 * fields of an answer key. add_fields does the work and is stored in kKey beside the field
 * descriptions, the display names and the task text in two languages; lab_key hands kKey out.
 * Control passes first to add_design, which writes what the generator drew and returns the active
 * factor numbers, then to the regression of column 6 on columns 1 to 5. The returned list is
 * needed again at the end, where the fitted p-values of those factors decide the field detectable.
 */
#include "lab5/key_fields.h"

#include <array>
#include <string>

#include "lab5/lab5.h"

namespace lab {
namespace {

// The key takes plain doubles, so a stored item is widened to Extended first and narrowed once,
// here.
double to_double(const Float48& value) { return static_cast<double>(value.to_extended()); }

// The drawn design: which factors enter the response, with what coefficient, and which one
// follows another.
std::vector<std::int64_t> add_design(const Lab5Trace& trace, const KeyFigures& figures,
                                     KeyFieldList& out) {
  // Position in factor_order alone decides the role. With idle_count 1 and the order 2, 5, 1, 4,
  // active is 3: factors 2, 5 and 1 are active, 4 is idle, and 3, absent from the order, is the
  // collinear factor.
  const int active = 4 - trace.idle_count;
  std::vector<std::int64_t> active_factors, idle_factors;
  // "X2=0.5 X5=-1.25": each active factor's name with its coefficient, so that the field is
  // text for every reader whatever the number of factors.
  std::string active_coefficients;
  for (int j = 0; j < 4; ++j) {
    const std::uint8_t factor = trace.factor_order[static_cast<std::size_t>(j)];
    if (j < active) {
      active_factors.push_back(factor);
      // Factor numbers start at 1, so factor 2 takes its name from columns[1], but its coefficient
      // from coef[2], because element 0 of coef holds the response shift. The separator is empty
      // until some text exists, which keeps a leading space out.
      active_coefficients += std::string(active_coefficients.empty() ? "" : " ") +
                             std::string(kLab5.columns[factor - 1]) + "=" +
                             figures.number_text(to_double(trace.coef[factor]));
    } else {
      idle_factors.push_back(factor);
    }
  }
  out.add("active_factors", active_factors);
  out.add("active_coefficients", active_coefficients);
  out.add("idle_factors", idle_factors);
  out.add_whole("collinear_factor", trace.collinear_factor);
  // Two or three factors are active, so entry 0 is one of them; its effect on the response is what
  // the collinear column can partly mimic in the fit.
  out.add_whole("collinear_follows", trace.factor_order[0]);
  // coef holds two kinds of slope: for an active factor its effect on the response, for this
  // factor its signed slope on the factor it follows. That is why it gets a field of its own and
  // stays out of active_coefficients.
  out.add("collinear_slope", to_double(trace.coef[trace.collinear_factor]));
  return active_factors;
}

void add_fields(const Lab5Trace& trace, const KeyFigures& figures, KeyFieldList& out) {
  const std::vector<std::int64_t> active_factors = add_design(trace, figures, out);
  constexpr std::array<int, 5> kFactors{1, 2, 3, 4, 5};
  // Idle and collinear factors are fitted too. With the columns in the order 1 to 5, index j of
  // each result vector belongs to factor j and index 0 to the constant; dropping or reordering a
  // column would break the lookups by factor number below. Six coefficients leave 50 - 6 = 44
  // degrees of freedom.
  const FitFigures fit = figures.least_squares(6, kFactors);
  // The first letter picks the vector, and whatever is not b, s or t falls through to the
  // p-values, so a further statistic needs a branch of its own.
  for (const char* what : {"b", "se", "t", "p"}) {
    const std::vector<double>& values = what[0] == 'b'   ? fit.coef
                                        : what[0] == 's' ? fit.se
                                        : what[0] == 't' ? fit.t
                                                         : fit.p;
    for (int j = 0; j <= 5; ++j) out.add(what + std::to_string(j), values[j]);
  }
  out.add("r2", fit.r2);
  out.add("adj_r2", fit.adj_r2);
  out.add("f", fit.f);
  out.add("f_p", fit.f_p);
  // Here j is a position in kFactors, not a column number: j = 0 gives vif1. A correlation above
  // 0.5 between the collinear factor and the one it follows puts R^2 above 0.25 for both, hence
  // their factors above 1 / 0.75, about 1.33.
  for (int j = 0; j < 5; ++j) {
    out.add("vif" + std::to_string(j + 1), figures.variance_inflation(kFactors, j));
  }
  // One active factor that is not significant makes the result false for good; p-values of idle
  // and collinear factors have no say. An empty list would give true, but at least two factors are
  // active.
  bool all_active = true;
  for (const std::int64_t factor : active_factors) {
    all_active = all_active && KeyFigures::significant(fit.p[factor]);
  }
  out.add("detectable", all_active);
}

// The names in each first string must match those add_fields writes. The texts spell out 44 and
// 49, which come from 50 rows (50 - 6 and 50 - 1), so they depend on the table size.
constexpr KeyConventionText kConventions[] = {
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

// clang-format off
constexpr KeyFieldName kNames[] = {
    {"active_factors", "активные факторы", ""},
    {"active_coefficients", "коэффициенты активных факторов", ""},
    {"idle_factors", "неактивные факторы", ""},
    {"collinear_factor", "коллинеарный фактор", ""},
    {"collinear_follows", "ведущий фактор", ""},
    {"collinear_slope", "наклон коллинеарного фактора", ""},
    {"r2", "R2", "R^2"},
    {"adj_r2", "скорректированный R2", "adjusted R^2"},
    {"f", "F", "F"},
    {"f_p", "p F", "p-value of F"},
    {"b#", "коэффициент #", "coefficient of factor #"},
    {"se#", "ошибка #", "standard error of coefficient #"},
    {"t#", "t #", "t of coefficient #"},
    {"p#", "p #", "p-value of coefficient #"},
    {"vif#", "VIF #", "variance inflation factor of factor #"},
};
// clang-format on

constexpr LabKey<Lab5Trace> kKey{
    add_fields,
    kConventions,
    kNames,
    "В нём 50 наблюдений пяти факторов X1–X5 (столбцы 1–5) и отклика "
    "(столбец 6). Оцените регрессию отклика на константу и пять факторов "
    "методом наименьших квадратов, проверьте значимость коэффициентов "
    "(уровень 0,05) и мультиколлинеарность.",
    "It holds 50 observations of five factors X1 to X5 (columns 1 to 5) and a "
    "response (column 6). Fit the response on a constant and the five factors "
    "by least squares, test the coefficients (level 0.05) and look for "
    "collinearity.",
    "active_factors",
    5};

}  // namespace

// The unnamed argument carries no data; its type alone selects this overload for Lab5Trace. The
// returned reference stays valid because kKey has static storage.
const LabKey<Lab5Trace>& lab_key(std::type_identity<Lab5Trace>) { return kKey; }

}  // namespace lab
