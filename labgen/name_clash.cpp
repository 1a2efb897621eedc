/*
 * Groups a batch's variants by the file name each would get, then words the refusal when a name is
 * shared. The message function expects a clash that was found, not an empty one.
 */
#include "labgen/name_clash.h"

#include <map>

#include "labgen/messages.h"

namespace labgen {

std::optional<NameClash> find_name_clash(Lab lab, const VariantSet& variants, bool full_names) {
  std::map<std::string, VariantSet> by_name;
  for (const std::uint16_t v : variants) by_name[file_name(lab, v, full_names)].push_back(v);
  NameClash clash;
  for (const auto& [name, sharing] : by_name) {
    if (sharing.size() < 2) continue;
    // The count goes up for each shared name, even one not kept. On the first, the test stops
    // before front() is called on a still empty list. front() is the lowest variant only if the
    // input ascends.
    if (clash.shared_names++ == 0 || sharing.front() < clash.variants.front()) {
      clash.name = name;
      clash.variants = sharing;
    }
  }
  if (clash.shared_names == 0) return std::nullopt;
  return clash;
}

std::string name_clash_message(const NameClash& clash) {
  const std::string variants = describe_variants_for_user(clash.variants);
  if (clash.shared_names > 1) {
    // The name shown is left out: 3 shared names give 2 more.
    const std::size_t more = clash.shared_names - 1;
    return tr_n(
        "variants {1} would all be written to {2} (and {3} more file name is shared); "
        "nothing was written. Use --full-names, or ask for them in separate batches",
        "variants {1} would all be written to {2} (and {3} more file names are shared); "
        "nothing was written. Use --full-names, or ask for them in separate batches",
        more, variants, clash.name, more);
  }
  return tr(
      "variants {1} would all be written to {2}; nothing was written. Use --full-names, "
      "or ask for them in separate batches",
      variants, clash.name);
}

}  // namespace labgen
