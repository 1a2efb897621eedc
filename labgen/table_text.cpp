#include "labgen/table_text.h"

#include <charconv>

#include "common/real_text.h"

namespace labgen {
namespace {

void append_element(std::string& text, std::int32_t value) {
  char digits[12];
  const auto result = std::to_chars(digits, digits + sizeof digits, value);
  text.append(digits, result.ptr);
}

void append_element(std::string& text, lab::Extended value) { text += lab::extended_text(value); }

template <class TableT>
std::string rows_text(const TableT& table) {
  std::string text;
  text.reserve(static_cast<std::size_t>(TableT::kRows * TableT::kCols) * 8);
  for (int row = 1; row <= TableT::kRows; ++row) {
    for (int col = 1; col <= TableT::kCols; ++col) {
      append_element(text, table.at(row, col));
      text += col == TableT::kCols ? "\r\n" : "\t";
    }
  }
  return text;
}

}  // namespace

std::string table_text(const lab::Lab1Table& table) { return rows_text(table); }
std::string table_text(const lab::Lab5Table& table) { return rows_text(table); }
std::string table_text(const lab::Lab67Table& table) { return rows_text(table); }

}  // namespace labgen
