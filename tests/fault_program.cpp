// fault_program: a program on the common run frame whose generator ends the run with a fault.
//
// The generator fills its whole 30 x 3 table (row r: r, -37 * r, 1000003 * r * r) and then
// provokes the fault that the environment variable LAB_FAULT names; without the variable, or
// with "none", the run writes that table. Since the table is complete when the fault happens,
// an empty output file shows that nothing of it reached the disk.
//
//   LAB_FAULT               fault                                          report
//   division-by-zero        1 / 0 in Extended, found by the frame's test   200
//   invalid                 0 / 0 in Extended, found by the frame's test   207
//   overflow                an Extended product beyond the range           205
//   store-overflow          Float48::from_extended(2^127)                  205
//   sqrt-negative           sqrt_extended of a negative value              207
//   trunc-out-of-range      trunc_int32(2147483648)                        207
//   index                   row 31 of the table                            201
//   integer-overflow        2147483647 + 1 as signed 32-bit values         215
//   underflow               a product below the Extended range: no fault   none
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/checks.h"
#include "common/float48.h"
#include "common/run_frame.h"
#include "common/table.h"

namespace {

using FaultTable = lab::Table<std::int32_t, 30, 3>;

// Operands read through volatile objects, so that every fault happens when the program runs;
// the largest and the smallest normal Extended values.
volatile lab::Extended g_zero = 0.0L;
volatile lab::Extended g_one = 1.0L;
volatile lab::Extended g_largest = lab::extended_from_bits({~std::uint64_t{0}, 0x7FFE});
volatile lab::Extended g_smallest = lab::extended_from_bits({std::uint64_t{1} << 63, 0x0001});
volatile lab::Extended g_store_limit = 0x1p127L;
volatile lab::Extended g_two_to_31 = 2147483648.0L;
volatile lab::Extended g_result = 0.0L;
volatile std::int32_t g_row = 31;

void fill(FaultTable& table) {
  for (std::int32_t r = 1; r <= FaultTable::kRows; ++r) {
    table.at(r, 1) = r;
    table.at(r, 2) = -37 * r;
    table.at(r, 3) = 1000003 * r * r;
  }
}

void generate_with_fault(lab::RandomSource& source, FaultTable& table) {
  source.random_real();
  fill(table);
  const char* fault = std::getenv("LAB_FAULT");
  if (fault == nullptr || std::strcmp(fault, "none") == 0) return;
  if (std::strcmp(fault, "division-by-zero") == 0) {
    g_result = g_one / g_zero;
  } else if (std::strcmp(fault, "invalid") == 0) {
    g_result = g_zero / g_zero;
  } else if (std::strcmp(fault, "overflow") == 0) {
    g_result = g_largest * g_largest;
  } else if (std::strcmp(fault, "store-overflow") == 0) {
    g_result = lab::Float48::from_extended(g_store_limit).to_extended();
  } else if (std::strcmp(fault, "sqrt-negative") == 0) {
    g_result = lab::sqrt_extended(-g_smallest);
  } else if (std::strcmp(fault, "trunc-out-of-range") == 0) {
    table.at(1, 1) = lab::trunc_int32(g_two_to_31);
  } else if (std::strcmp(fault, "index") == 0) {
    table.at(g_row, 1) = 0;
  } else if (std::strcmp(fault, "integer-overflow") == 0) {
    table.at(1, 1) = lab::add_i32(2147483647, table.at(1, 1));
  } else if (std::strcmp(fault, "underflow") == 0) {
    g_result = g_smallest * g_smallest;
  } else {
    std::fprintf(stderr, "fault_program: unknown LAB_FAULT \"%s\"\n", fault);
    std::_Exit(2);
  }
}

}  // namespace

int main() {
  static constexpr lab::RunProfile<FaultTable> kProfile{"Fault_", lab::PositioningRule::RepeatCalls,
                                                        lab::RowPlan::StatementPerColumn,
                                                        generate_with_fault};
  lab::run_frame(kProfile);
}
