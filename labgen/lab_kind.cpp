#include "labgen/lab_kind.h"

#include <array>
#include <string>

namespace labgen {
namespace {

constexpr std::array<LabInfo, 3> kLabs{{
    {Lab::kLab1, "lab1", "lab1gen", "Lab_1_", lab::PositioningRule::RepeatCalls, 30, 3},
    {Lab::kLab5, "lab5", "lab5gen", "Lab_5_", lab::PositioningRule::FirstCallThenRepeat, 50, 6},
    {Lab::kLab67, "lab67", "lab67gen", "Lab_6-7", lab::PositioningRule::SkipYearPlusVariant, 30, 3},
}};

}  // namespace

const LabInfo& lab_info(Lab lab) { return kLabs[static_cast<std::size_t>(lab)]; }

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
