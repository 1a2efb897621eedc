// The refusal of a batch in which two listed variants would be written to the same file name
// (the programs name a file after the first two digits of the variant: 10 and 100 to 109 all
// share "Lab_1_10.txt").
#pragma once

#include <optional>
#include <string>

#include "labgen/lab_kind.h"
#include "labgen/variant_list.h"

namespace labgen {

// nullopt when every listed variant has a file name of its own; else the message for the user,
// naming the lowest shared name with its variants and how many more names are shared:
// "variants 10 and 100 would all be written to Lab_1_10.txt; nothing was written. Use
// --full-names, or ask for them in separate batches".
std::optional<std::string> name_clash_message(Lab lab, const VariantSet& variants,
                                              bool full_names);

}  // namespace labgen
