/*
 * Turns the trace of one generated table and the figures computed from it into the named fields of
 * lab 1's answer key. add_fields writes the drawn columns, then each pair's test, then a verdict
 * that looks those tests up again through the drawn columns. kKey joins that function to the texts
 * that explain and label its fields, and lab_key hands it out.
 */
#include "lab1/key_fields.h"

#include <string>

namespace lab {
namespace {

// The trace's columns must be distinct and from 1 to 3, since they index `tests` directly; a
// default trace, all 0, would select an entry the loops never fill.
void add_fields(const Lab1Trace& trace, const KeyFigures& figures, KeyFieldList& out) {
  out.add_whole("col_x", trace.col_x);
  out.add_whole("col_y", trace.col_y);
  out.add_whole("col_z", trace.col_z);
  // Sized 4 so that column numbers index it unshifted, and filled both ways because x may stand
  // right of y: with col_x = 3 and col_y = 1, tests[3][1] holds pair 13.
  CorrelationFigures tests[4][4];
  for (int j = 1; j <= 3; ++j) {
    for (int k = j + 1; k <= 3; ++k) {
      const CorrelationFigures test = figures.correlation(j, k);
      tests[j][k] = tests[k][j] = test;
      const std::string pair = std::to_string(j) + std::to_string(k);
      out.add("r_" + pair, test.r);
      out.add("t_" + pair, test.t);
      out.add("p_" + pair, test.p);
    }
  }
  const bool xy = KeyFigures::significant(tests[trace.col_x][trace.col_y].p);
  const bool yz = KeyFigures::significant(tests[trace.col_y][trace.col_z].p);
  out.add("detectable", xy && yz);
}

constexpr KeyConventionText kConventions[] = {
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

// clang-format off
constexpr KeyFieldName kNames[] = {
    {"col_x", "столбец x", "column of x"},
    {"col_y", "столбец y", "column of y"},
    {"col_z", "столбец z", "column of z"},
    {"r_##", "корреляция #-#", "correlation of columns # and #"},
    {"t_##", "t #-#", "t of the correlation of columns # and #"},
    {"p_##", "p #-#", "p-value of the correlation of columns # and #"},
};
// clang-format on

constexpr LabKey<Lab1Trace> kKey{
    add_fields,
    kConventions,
    kNames,
    "В нём 30 наблюдений трёх переменных (столбцы 1–3). Найдите коэффициенты "
    "корреляции Пирсона каждой пары столбцов, их t-статистики и двусторонние "
    "p-значения (28 степеней свободы).",
    "It holds 30 observations of three variables (columns 1 to 3). Find the "
    "Pearson correlation of each pair of columns, its t statistic and its "
    "two-sided p-value (28 degrees of freedom).",
    {},
    0};

}  // namespace

// The argument carries no data; its type selects this lab's overload.
const LabKey<Lab1Trace>& lab_key(std::type_identity<Lab1Trace>) { return kKey; }

}  // namespace lab
