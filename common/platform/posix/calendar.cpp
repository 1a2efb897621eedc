/*
 * Reads the clock and returns the local year; tm_year counts from 1900.
 */
#include "common/platform/calendar.h"

#include <ctime>

namespace lab {

std::uint16_t current_year() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return static_cast<std::uint16_t>(local.tm_year + 1900);
}

}  // namespace lab
