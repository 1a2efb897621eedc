// The calendar date of the host: only its year is used.
#pragma once

#include <cstdint>

namespace lab {

// The year of the local calendar date (it follows TZ).
std::uint16_t current_year();

}  // namespace lab
