// The floating-point environment of a run.
//
// Start-up settles it once: 64-bit precision, rounding to nearest with ties to even, every
// fault masked and its flag cleared. Faults are then found by testing the flags (check_fp in
// common/checks.h), which are those of the calling thread: the Extended operations' (the x87
// status word, or the software Extended's sticky flags) together with the flags of the
// processor's double arithmetic (lab1's screen computes in doubles).
// The environment variable "87" overrides the test for floating-point hardware: a value that
// begins with "Y" or "y" says present, any other value (the empty one included) says absent.
#pragma once

#include "common/extended.h"
#include "common/processor.h"

namespace lab {

// True when the run can go on; false when "Numeric co-processor required" must end it.
bool floating_point_unit_present();

// For the calling thread: the settings above, and every flag cleared.
void settle_floating_point();

// The faults that raised_fp_faults reports, at the bit positions of the x87 status word.
inline constexpr int kFaultInvalid = 0x01;
inline constexpr int kFaultDivideByZero = 0x04;
inline constexpr int kFaultOverflow = 0x08;

// The pending faults of the calling thread: its Extended operations' and its double unit's.
inline int raised_fp_faults() { return extended_unit_faults() | processor::double_unit_faults(); }

inline void clear_fp_flags() {
  soft::thread_flags = 0;
  processor::clear_double_unit_flags();
}

// Every status flag of the calling thread, for a procedure that must leave them as it found
// them (the real text form): the processor's (common/processor.h) and the software Extended's.
struct SavedFpFlags {
  processor::SavedFlags hardware;
  unsigned soft = 0;
};
inline SavedFpFlags save_fp_flags() {
  return SavedFpFlags{processor::save_flags(), soft::thread_flags};
}
inline void restore_fp_flags(const SavedFpFlags& saved) {
  processor::restore_flags(saved.hardware);
  soft::thread_flags = saved.soft;
}

}  // namespace lab
