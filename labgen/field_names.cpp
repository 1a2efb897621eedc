#include "labgen/field_names.h"

#include <array>
#include <utility>

namespace labgen {
namespace {

// Fields named as they are, and the stems of the numbered ones.
constexpr std::array<std::pair<std::string_view, std::string_view>, 28> kNames{{
    {"student", "студент"},
    {"variant", "вариант"},
    {"year", "год"},
    {"file", "файл"},
    {"col_x", "столбец x"},
    {"col_y", "столбец y"},
    {"col_z", "столбец z"},
    {"detectable", "эффекты обнаружимы"},
    {"active_factors", "активные факторы"},
    {"active_coefficients", "коэффициенты активных факторов"},
    {"idle_factors", "неактивные факторы"},
    {"collinear_factor", "коллинеарный фактор"},
    {"collinear_follows", "ведущий фактор"},
    {"collinear_slope", "наклон коллинеарного фактора"},
    {"r2", "R2"},
    {"adj_r2", "скорректированный R2"},
    {"f", "F"},
    {"f_p", "p F"},
    {"p_col", "столбец гетероскедастичности"},
    {"ar_col", "столбец автокорреляции"},
    {"p_intercept", "свободный член гетероскедастичного отклика"},
    {"p_shift", "сдвиг гетероскедастичного отклика"},
    {"p_shifted_intercept", "свободный член после сдвига"},
    {"p_slope", "наклон гетероскедастичного отклика"},
    {"p_noise_per_x", "шум на единицу x"},
    {"heteroscedasticity_detected", "гетероскедастичность обнаружена"},
    {"autocorrelation_detected", "автокорреляция обнаружена"},
    {"ar_coef", "коэффициент авторегрессии"},
}};

// lab67's statistics of response column N: "cN_" + stem.
constexpr std::array<std::pair<std::string_view, std::string_view>, 13> kResponse{{
    {"a", "свободный член"},
    {"b", "наклон"},
    {"b_se", "ошибка наклона"},
    {"b_p", "p наклона"},
    {"r2", "R2"},
    {"gq_f", "GQ"},
    {"gq_p", "p GQ"},
    {"bp_lm", "BP"},
    {"bp_p", "p BP"},
    {"dw", "DW"},
    {"dw_p", "p DW"},
    {"bg_lm", "BG"},
    {"bg_p", "p BG"},
}};

// lab5's numbered fields: stem + digit.
constexpr std::array<std::pair<std::string_view, std::string_view>, 5> kNumbered{{
    {"b", "коэффициент"},
    {"se", "ошибка"},
    {"t", "t"},
    {"p", "p"},
    {"vif", "VIF"},
}};

bool is_digit(char c) { return c >= '0' && c <= '9'; }

constexpr std::array<std::pair<std::string_view, std::string_view>, 13> kResponseEnglish{{
    {"a", "intercept"},
    {"b", "slope"},
    {"b_se", "standard error of the slope"},
    {"b_p", "p-value of the slope"},
    {"r2", "R^2"},
    {"gq_f", "Goldfeld-Quandt F"},
    {"gq_p", "Goldfeld-Quandt p"},
    {"bp_lm", "Breusch-Pagan LM"},
    {"bp_p", "Breusch-Pagan p"},
    {"dw", "Durbin-Watson d"},
    {"dw_p", "Durbin-Watson p (two-sided)"},
    {"bg_lm", "Breusch-Godfrey LM"},
    {"bg_p", "Breusch-Godfrey p"},
}};

constexpr std::array<std::pair<std::string_view, std::string_view>, 5> kNumberedEnglish{{
    {"b", "coefficient of factor"},
    {"se", "standard error of coefficient"},
    {"t", "t of coefficient"},
    {"p", "p-value of coefficient"},
    {"vif", "variance inflation factor of factor"},
}};

constexpr std::array<std::pair<std::string_view, std::string_view>, 12> kNamesEnglish{{
    {"col_x", "column of x"},
    {"col_y", "column of y"},
    {"col_z", "column of z"},
    {"detectable", "the designed effects are detectable"},
    {"r2", "R^2"},
    {"adj_r2", "adjusted R^2"},
    {"f", "F"},
    {"f_p", "p-value of F"},
    {"p_col", "column with heteroscedastic errors"},
    {"ar_col", "column with autocorrelated errors"},
    {"heteroscedasticity_detected", "heteroscedasticity detected"},
    {"autocorrelation_detected", "autocorrelation detected"},
}};

}  // namespace

std::string english_field_name(std::string_view field) {
  for (const auto& [name, english] : kNamesEnglish) {
    if (field == name) return std::string(english);
  }
  if (field.size() == 4 && field[1] == '_' && is_digit(field[2]) && is_digit(field[3]) &&
      (field[0] == 'r' || field[0] == 't' || field[0] == 'p')) {
    const std::string pair = std::string("columns ") + field[2] + " and " + field[3];
    return (field[0] == 'r'   ? "correlation of "
            : field[0] == 't' ? "t of the correlation of "
                              : "p-value of the correlation of ") +
           pair;
  }
  if (field.size() > 3 && field[0] == 'c' && is_digit(field[1]) && field[2] == '_') {
    for (const auto& [stem, english] : kResponseEnglish) {
      if (field.substr(3) == stem) return std::string(english) + ", column " + field[1];
    }
  }
  if (field.size() >= 2 && is_digit(field.back())) {
    for (const auto& [stem, english] : kNumberedEnglish) {
      if (field.substr(0, field.size() - 1) == stem) {
        return std::string(english) + " " + field.back();
      }
    }
  }
  return "";
}

std::string russian_field_name(std::string_view field) {
  for (const auto& [name, russian] : kNames) {
    if (field == name) return std::string(russian);
  }
  if (field == "ar_intercept") return "свободный член авторегрессионного отклика";
  if (field == "ar_slope") return "наклон авторегрессионного отклика";
  if (field == "ar_innovation_sd") return "стандартное отклонение инноваций";
  // lab1: r_jk, t_jk, p_jk.
  if (field.size() == 4 && field[1] == '_' && is_digit(field[2]) && is_digit(field[3]) &&
      (field[0] == 'r' || field[0] == 't' || field[0] == 'p')) {
    const std::string pair = std::string(1, field[2]) + "-" + field[3];
    return (field[0] == 'r' ? std::string("корреляция ") : std::string(1, field[0]) + " ") + pair;
  }
  // lab67: cN_stem.
  if (field.size() > 3 && field[0] == 'c' && is_digit(field[1]) && field[2] == '_') {
    for (const auto& [stem, russian] : kResponse) {
      if (field.substr(3) == stem) return std::string(russian) + " " + field[1];
    }
  }
  // lab5: stem + digit.
  if (field.size() >= 2 && is_digit(field.back())) {
    for (const auto& [stem, russian] : kNumbered) {
      if (field.substr(0, field.size() - 1) == stem) {
        return std::string(russian) + " " + field.back();
      }
    }
  }
  return "";
}

std::string header_form(std::string_view text) {
  std::string out;
  bool pending_space = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == ' ' || c == '_' || c == '\t') {
      pending_space = !out.empty();
      continue;
    }
    if (pending_space) out += ' ';
    pending_space = false;
    if (c >= 'A' && c <= 'Z') {
      out += static_cast<char>(c - 'A' + 'a');
    } else if (c == 0xD0 && i + 1 < text.size()) {
      // Cyrillic capitals U+0410..U+042F are D0 90..D0 AF; U+0401 Ё is D0 81.
      const unsigned char d = static_cast<unsigned char>(text[++i]);
      if (d == 0x81) {
        out += "\xD0\xB5";  // е
      } else if (d >= 0x90 && d <= 0x9F) {
        out += static_cast<char>(0xD0);
        out += static_cast<char>(d + 0x20);  // а..п
      } else if (d >= 0xA0 && d <= 0xAF) {
        out += static_cast<char>(0xD1);
        out += static_cast<char>(d - 0x20);  // р..я
      } else {
        out += static_cast<char>(c);
        out += static_cast<char>(d);
      }
    } else if (c == 0xD1 && i + 1 < text.size() &&
               static_cast<unsigned char>(text[i + 1]) == 0x91) {
      ++i;
      out += "\xD0\xB5";  // ё -> е
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

}  // namespace labgen
