// The floating-point environment of a run.
//
// Start-up settles it once: 64-bit precision, rounding to nearest with ties to even, every
// fault masked and its flag cleared. Faults are then found by testing the flags (check_fp).
// The environment variable "87" overrides the test for floating-point hardware: a value that
// begins with "Y" or "y" says present, any other value (the empty one included) says absent.
#pragma once

namespace lab {

// True when the run can go on; false when "Numeric co-processor required" must end it.
bool floating_point_unit_present();

void settle_floating_point();

}  // namespace lab
