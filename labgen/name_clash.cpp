#include "labgen/name_clash.h"

#include <map>

namespace labgen {

std::optional<std::string> name_clash_message(Lab lab, const VariantSet& variants,
                                              bool full_names) {
  std::map<std::string, VariantSet> by_name;
  for (const std::uint16_t v : variants) by_name[file_name(lab, v, full_names)].push_back(v);
  // The shared name with the lowest variant, and how many names are shared in all.
  std::string first_name;
  const VariantSet* first_variants = nullptr;
  std::size_t shared_names = 0;
  for (const auto& [name, sharing] : by_name) {
    if (sharing.size() < 2) continue;
    ++shared_names;
    if (first_variants == nullptr || sharing.front() < first_variants->front()) {
      first_name = name;
      first_variants = &sharing;
    }
  }
  if (shared_names == 0) return std::nullopt;
  std::string message = "variants " + describe_variants(*first_variants) +
                        " would all be written to " + first_name;
  if (shared_names > 1) {
    message += " (and " + std::to_string(shared_names - 1) + " more file names are shared)";
  }
  message += "; nothing was written. Use --full-names, or ask for them in separate batches";
  return message;
}

}  // namespace labgen
