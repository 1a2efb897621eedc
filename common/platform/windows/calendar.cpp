/*
 * Reads the current year from the system clock in local time, not UTC.
 */
#include "common/platform/calendar.h"

#include "common/platform/windows/windows_support.h"

namespace lab {

std::uint16_t current_year() {
  SYSTEMTIME local;
  GetLocalTime(&local);
  return static_cast<std::uint16_t>(local.wYear);
}

}  // namespace lab
