/*
 * Builds at compile time a table of what each registered lab's descriptor says, in the order of
 * kRegisteredLabs. A Lab value is the index into that table, so facts about a lab are one array
 * access away, while a name is found by a scan. File names take their prefix from the same table.
 */
#include "labgen/lab_kind.h"

#include <array>
#include <string>

namespace labgen {
namespace {

template <class Descriptor>
constexpr LabInfo info_of(Lab lab, const Descriptor& descriptor) {
  return LabInfo{lab,
                 descriptor.name,
                 descriptor.program,
                 descriptor.run.file_prefix,
                 descriptor.run.rule,
                 Descriptor::Table::kRows,
                 Descriptor::Table::kCols,
                 descriptor.columns};
}

// The indices 0 to kLabCount - 1 unfold into one info_of call each, so a newly registered lab gets
// its entry with no change here.
constexpr auto kLabs = []<std::size_t... kIndex>(std::index_sequence<kIndex...>) {
  return std::array<LabInfo, kLabCount>{
      info_of(static_cast<Lab>(kIndex), std::get<kIndex>(kRegisteredLabs))...};
}
(std::make_index_sequence<kLabCount>{});

constexpr auto kAllLabs = []<std::size_t... kIndex>(std::index_sequence<kIndex...>) {
  return std::array<Lab, kLabCount>{static_cast<Lab>(kIndex)...};
}
(std::make_index_sequence<kLabCount>{});

}  // namespace

// The index is not checked, so the value must be that of a registered lab.
const LabInfo& lab_info(Lab lab) { return kLabs[static_cast<std::size_t>(lab)]; }

const std::array<Lab, kLabCount>& all_labs() { return kAllLabs; }

std::optional<Lab> lab_from_name(std::string_view name) {
  for (const LabInfo& info : kLabs) {
    if (info.name == name) return info.lab;
  }
  return std::nullopt;
}

std::string file_name(Lab lab, std::uint16_t variant, bool full_names) {
  const std::string_view prefix = lab_info(lab).prefix;
  if (!full_names) return lab::output_file_name(prefix, variant);
  return std::string(prefix) + std::to_string(variant) + ".txt";
}

}  // namespace labgen
