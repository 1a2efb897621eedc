/*
 * Builds a whole data file in memory by appending each piece of text that the shared row formatter
 * hands to a callback.
 */
#include "labgen/table_text.h"

#include "common/table_text.h"

namespace labgen {
namespace {

template <class TableT>
std::string rows_text(const TableT& table) {
  std::string text;
  // Eight bytes a field is only a first guess; the string grows past it.
  text.reserve(static_cast<std::size_t>(TableT::kRows * TableT::kCols) * 8);
  lab::format_rows(table, [&](std::string_view field, bool) { text += field; });
  return text;
}

}  // namespace

std::string table_text(const lab::Lab1Table& table) { return rows_text(table); }
std::string table_text(const lab::Lab5Table& table) { return rows_text(table); }
std::string table_text(const lab::Lab67Table& table) { return rows_text(table); }

}  // namespace labgen
