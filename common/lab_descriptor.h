// What a lab is, for everything that runs it: its names, its columns' names, its file, how a
// run positions the random stream and calls the generator, how the table is written, and the
// generator itself, plain and traced. Each lab's folder exports one constant of this type
// (lab1/lab1.h: kLab1); the program runs it (run_program), labgen and the page read it through
// labgen's registry of labs (labgen/lab_kind.h). Beside it the folder describes the lab's
// answer key (lab1/key_fields.h: lab_key, found by the trace's type), which only labgen's key
// library reads.
#pragma once

#include <array>
#include <string_view>

#include "common/advice.h"
#include "common/random_source.h"
#include "common/run_frame.h"

namespace lab {

template <class TableT, class TraceT>
struct LabDescriptor {
  using Table = TableT;  // its shape: Table::kRows x Table::kCols
  using Trace = TraceT;  // what the traced generator tells of one call, for the answer key

  std::string_view name;     // "lab1": labgen's and the page's name of the lab
  std::string_view program;  // "lab1gen"
  // The columns' short names, for a table's head and the code that opens the file: "V1".
  std::array<std::string_view, TableT::kCols> columns;
  RunProfile<TableT> run;  // file prefix, positioning rule, row plan, generator
  void (*generate_traced)(RandomSource&, TableT&, TraceT&);
};

// A program's main: --help and --version, then one run.
template <class TableT, class TraceT>
[[noreturn]] void run_program(int argc, char** argv, const LabDescriptor<TableT, TraceT>& lab) {
  answer_help_or_version(argc, argv, lab.program, lab.run.file_prefix);
  run_frame(lab.run);
}

}  // namespace lab
