/*
 * Prepares the process before the prompt, then turns the console line into the checked variant
 * from which the output file's name is built.
 */
#include "common/run_frame.h"

#include "common/fpu.h"
#include "common/platform/process.h"

namespace lab {

std::string variant_text(std::uint16_t variant) {
  const std::string digits = std::to_string(variant);
  // Variants with the same first two digits share a name: 12, 120 and 12999 all give "12".
  return variant < 10 ? "0" + digits : digits.substr(0, 2);
}

std::string output_file_name(std::string_view prefix, std::uint16_t variant) {
  std::string name(prefix);
  name += variant_text(variant);
  name += ".txt";
  return name;
}

void start_up() {
  settle_floating_point();
  if (!floating_point_unit_present()) {
    write_console_bytes("Numeric co-processor required\r\n");
    halt_program(255);
  }
  install_interrupt_handler();
  end_on_unhandled_fault();
}

std::uint16_t read_variant(ConsoleInput& input) {
  const std::int32_t value = input.read_int32();
  // Checked while still 32 bits wide: narrowed first, 65536 would pass as 0.
  const auto variant = static_cast<std::uint16_t>(check_range(value, kVariantRange));
  input.skip_line();
  check_io();
  return variant;
}

}  // namespace lab
