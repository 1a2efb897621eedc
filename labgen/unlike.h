// The files that a new class must not get again: those of a key that labgen wrote for an
// earlier class (CSV or JSON), or those that a list of variants writes in a year
// ("2025:1-30"). Files are compared by the SHA-256 of their bytes, as the key records it.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "labgen/lab_kind.h"
#include "labgen/variant_list.h"

namespace labgen {

// "2025:1-30" -> {2025, {1..30}}; a text that does not start with digits and ':' is a key file
// (nullopt; "./2025:1" names a file). `error` is set when it does and the rest is no list.
struct YearVariants {
  std::uint16_t year = 0;
  VariantSet variants;
};
std::optional<YearVariants> parse_year_variants(std::string_view source, std::string& error);

// Adds the SHA-256 (lowercase hexadecimal) of every file recorded in a key's text to `hashes`;
// returns how many distinct files the key holds, or sets `error` ("a key of lab5gen, not of
// lab1gen", "no sha256 column") and returns 0. Keys of the old CSV form, with "#" lines, are
// read too.
std::size_t add_key_hashes(std::string_view key_text, Lab lab, std::set<std::string>& hashes,
                           std::string& error);

// Adds the SHA-256 of the file of each listed variant of `lab` in `year` (variants that fail
// write no file); returns how many distinct files they are. Needs the run frame's
// floating-point environment, as generate_class does.
std::size_t add_variant_hashes(Lab lab, const YearVariants& which, std::set<std::string>& hashes);

}  // namespace labgen
