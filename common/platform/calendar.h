// The calendar date facility: only the year of the host's local date is used.
#pragma once

#include <cstdint>

namespace lab {

// The year of the local calendar date (on POSIX it follows TZ).
std::uint16_t current_year();

}  // namespace lab
