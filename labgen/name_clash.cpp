#include "labgen/name_clash.h"

#include <map>

namespace labgen {

std::optional<NameClash> find_name_clash(Lab lab, const VariantSet& variants, bool full_names) {
  std::map<std::string, VariantSet> by_name;
  for (const std::uint16_t v : variants) by_name[file_name(lab, v, full_names)].push_back(v);
  NameClash clash;
  for (const auto& [name, sharing] : by_name) {
    if (sharing.size() < 2) continue;
    if (clash.shared_names++ == 0 || sharing.front() < clash.variants.front()) {
      clash.name = name;
      clash.variants = sharing;
    }
  }
  if (clash.shared_names == 0) return std::nullopt;
  return clash;
}

std::string name_clash_message(const NameClash& clash) {
  std::string message = "variants " + describe_variants(clash.variants) +
                        " would all be written to " + clash.name;
  if (clash.shared_names > 1) {
    message += " (and " + std::to_string(clash.shared_names - 1) + " more file names are shared)";
  }
  message += "; nothing was written. Use --full-names, or ask for them in separate batches";
  return message;
}

}  // namespace labgen
