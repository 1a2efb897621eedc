// The refusal of a batch in which two listed variants would be written to the same file name
// (the programs name a file after the first two digits of the variant: 10 and 100 to 109 all
// share "Lab_1_10.txt").
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "labgen/lab_kind.h"
#include "labgen/variant_list.h"

namespace labgen {

// The shared file name with the lowest variant, its variants, and how many names are shared
// in all.
struct NameClash {
  std::string name;
  VariantSet variants;
  std::size_t shared_names = 0;
};

// nullopt when every listed variant has a file name of its own.
std::optional<NameClash> find_name_clash(Lab lab, const VariantSet& variants, bool full_names);

// "variants 10 and 100 would all be written to Lab_1_10.txt; nothing was written. Use
// --full-names, or ask for them in separate batches".
std::string name_clash_message(const NameClash& clash);

}  // namespace labgen
