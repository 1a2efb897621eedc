// What the page's two engines share: the buffers that every call of engine.cpp and of the
// teacher's engine_teacher.cpp leaves its results in, and how a run starts. engine.cpp
// defines them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "common/fpu.h"
#include "labgen/lab_kind.h"

namespace lab_web {

extern std::string g_text;    // the last call's main result
extern std::string g_name;    // the last file name
extern std::int32_t g_value;  // the last call's number
extern double g_last_report;  // when progress was last reported, in ms

// Module.onProgress of the page's worker: `done` of `total`.
void report_progress(double done, double total);

inline bool known_lab(int lab) {
  return lab >= 0 && static_cast<std::size_t>(lab) < labgen::kLabCount;
}
inline labgen::Lab lab_of(int lab) { return static_cast<labgen::Lab>(lab); }

// A run starts as a program's run does after start-up: the floating-point environment settled
// and its flags clear.
inline void start_run() { lab::settle_floating_point(); }

}  // namespace lab_web
