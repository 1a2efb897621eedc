/*
 * Counts the processors and cores open to this process and reads its processor time. Both counts
 * start from the process's affinity mask, and usable_cores() falls back to usable_processors()
 * when the mask or the topology cannot be read.
 */
#include "common/platform/processors.h"

#include <bit>
#include <vector>

#include "common/platform/windows/windows_support.h"

namespace lab {
namespace {

// 0 stands for a mask that could not be read; the callers test for it.
DWORD_PTR process_affinity() {
  DWORD_PTR process = 0;
  DWORD_PTR system = 0;
  if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system)) return process;
  return 0;
}

// FILETIME counts 100 ns.
std::int64_t filetime_ns(const FILETIME& time) {
  // The low half alone wraps after 2^32 units, about 429 seconds, so both halves are joined first.
  const ULONGLONG count = (static_cast<ULONGLONG>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
  return static_cast<std::int64_t>(count) * 100;
}

}  // namespace

int usable_processors() {
  const DWORD_PTR process = process_affinity();
  // One bit per processor: mask 0xB (1011) gives 3.
  if (process != 0) return std::popcount(static_cast<unsigned long long>(process));
  return 1;
}

// A core counts when one of its processors is in the affinity set.
int usable_cores() {
  const DWORD_PTR process = process_affinity();
  DWORD length = 0;
  GetLogicalProcessorInformation(nullptr, &length);
  if (process == 0 || length == 0) return usable_processors();
  // The first call only reported the size needed; the second sets length to the bytes filled in,
  // which bounds the loop.
  std::vector<SYSTEM_LOGICAL_PROCESSOR_INFORMATION> entries(
      (length / sizeof(SYSTEM_LOGICAL_PROCESSOR_INFORMATION)) + 1);
  if (!GetLogicalProcessorInformation(entries.data(), &length)) return usable_processors();
  int cores = 0;
  for (DWORD i = 0; i < length / sizeof(SYSTEM_LOGICAL_PROCESSOR_INFORMATION); ++i) {
    // With cores of masks 0x3 and 0xC, affinity 0x7 gives 2 cores for 3 processors.
    if (entries[i].Relationship == RelationProcessorCore &&
        (entries[i].ProcessorMask & process) != 0) {
      ++cores;
    }
  }
  return cores < 1 ? usable_processors() : cores;
}

std::int64_t process_cpu_ns() {
  FILETIME created, exited, kernel, user;
  if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) return -1;
  return filetime_ns(kernel) + filetime_ns(user);
}

std::int64_t thread_cpu_ns() {
  FILETIME created, exited, kernel, user;
  if (!GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user)) return -1;
  return filetime_ns(kernel) + filetime_ns(user);
}

}  // namespace lab
