// The labs that labgen writes: the registry of the labs' descriptors (common/lab_descriptor.h),
// each exported by its folder, and what labgen reads of them. Adding a lab is its folder and one
// line in kRegisteredLabs.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>

#include "common/run_frame.h"
#include "lab1/lab1.h"
#include "lab5/lab5.h"
#include "lab67/lab67.h"

namespace labgen {

// The registered labs, in the order of labgen's help and of the page.
inline constexpr auto kRegisteredLabs = std::tie(lab::kLab1, lab::kLab5, lab::kLab67);
inline constexpr std::size_t kLabCount = std::tuple_size_v<decltype(kRegisteredLabs)>;

// A lab by its place in kRegisteredLabs: lab_of(lab::kLab5) is the second. Lab{} is the first.
enum class Lab : std::uint8_t {};

// The place of a registered descriptor: lab_of(lab::kLab1).
template <class Descriptor>
constexpr Lab lab_of(const Descriptor& descriptor) {
  return [&]<std::size_t... kIndex>(std::index_sequence<kIndex...>) {
    std::size_t place = kLabCount;
    const auto is = [&](const auto& registered) {
      if constexpr (std::is_same_v<decltype(&registered), decltype(&descriptor)>) {
        return &registered == &descriptor;
      } else {
        return false;
      }
    };
    ((place = is(std::get<kIndex>(kRegisteredLabs)) ? kIndex : place), ...);
    return static_cast<Lab>(place);
  }
  (std::make_index_sequence<kLabCount>{});
}

struct LabInfo {
  Lab lab;
  std::string_view name;     // "lab1"
  std::string_view program;  // "lab1gen"
  std::string_view prefix;   // "Lab_1_"
  lab::PositioningRule rule;
  int rows;
  int cols;
  std::span<const std::string_view> columns;  // the columns' short names: "V1", "V2", "V3"
};

const LabInfo& lab_info(Lab lab);

// Every registered lab, in order.
const std::array<Lab, kLabCount>& all_labs();

// "lab1", "lab5", "lab67" -> the lab; anything else -> nullopt.
std::optional<Lab> lab_from_name(std::string_view name);

// The file name of a variant: the program's own (prefix + two characters of variant text) or,
// with full names, prefix + the whole decimal variant: (lab1, 100, true) -> "Lab_1_100.txt".
std::string file_name(Lab lab, std::uint16_t variant, bool full_names);

// with_lab(lab, f): f(descriptor) for the lab's descriptor, whose type (and so its table's and
// trace's) f sees; every call returns the same type.
template <class F>
decltype(auto) with_lab(Lab lab, F&& f) {
  return [&]<std::size_t... kIndex>(std::index_sequence<kIndex...>)->decltype(auto) {
    using Result = decltype(f(std::get<0>(kRegisteredLabs)));
    if constexpr (std::is_void_v<Result>) {
      ((static_cast<std::size_t>(lab) == kIndex ? (f(std::get<kIndex>(kRegisteredLabs)), 0) : 0),
       ...);
    } else {
      Result result{};
      ((static_cast<std::size_t>(lab) == kIndex ? (result = f(std::get<kIndex>(kRegisteredLabs)), 0)
                                                : 0),
       ...);
      return result;
    }
  }
  (std::make_index_sequence<kLabCount>{});
}

// What the traced generator of any registered lab tells of a call.
template <class Labs>
struct TraceOfLabs;
template <class... Descriptors>
struct TraceOfLabs<std::tuple<Descriptors&...>> {
  using type = std::variant<typename std::remove_const_t<Descriptors>::Trace...>;
};
using Trace = TraceOfLabs<std::remove_const_t<decltype(kRegisteredLabs)>>::type;

}  // namespace labgen
