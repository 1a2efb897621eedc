#include "common/platform/processors.h"

#include <sched.h>
#include <time.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <string>
#include <thread>

namespace lab {
namespace {

// The processors in a list such as "0-3,8,10-11" (the kernel's format for CPU sets).
std::set<int> parse_cpu_list(const std::string& text) {
  std::set<int> cpus;
  const char* at = text.c_str();
  for (;;) {
    char* next = nullptr;
    const long first = std::strtol(at, &next, 10);
    if (next == at || first < 0) break;
    long last = first;
    at = next;
    if (*at == '-') {
      last = std::strtol(at + 1, &next, 10);
      at = next;
    }
    for (long cpu = first; cpu <= last && cpu < CPU_SETSIZE; ++cpu) {
      cpus.insert(static_cast<int>(cpu));
    }
    if (*at != ',') break;
    ++at;
  }
  return cpus;
}

std::int64_t clock_ns(clockid_t clock) {
  timespec now;
  if (clock_gettime(clock, &now) != 0) return -1;
  return (static_cast<std::int64_t>(now.tv_sec) * 1000000000) + now.tv_nsec;
}

}  // namespace

int usable_processors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) return CPU_COUNT(&set);
  const unsigned count = std::thread::hardware_concurrency();
  return count == 0 ? 1 : static_cast<int>(count);
}

// A processor counts unless a sibling with a lower number, in the affinity set too, shares
// its core (the kernel's topology files; without them every processor counts).
int usable_cores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) return usable_processors();
  int cores = 0;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (!CPU_ISSET(cpu, &set)) continue;
    std::ifstream siblings("/sys/devices/system/cpu/cpu" + std::to_string(cpu) +
                           "/topology/thread_siblings_list");
    std::string text;
    bool first_of_core = true;
    if (siblings && std::getline(siblings, text)) {
      for (const int sibling : parse_cpu_list(text)) {
        if (sibling >= cpu) break;
        if (CPU_ISSET(sibling, &set)) first_of_core = false;
      }
    }
    if (first_of_core) ++cores;
  }
  return cores < 1 ? 1 : cores;
}

std::int64_t process_cpu_ns() { return clock_ns(CLOCK_PROCESS_CPUTIME_ID); }
std::int64_t thread_cpu_ns() { return clock_ns(CLOCK_THREAD_CPUTIME_ID); }

}  // namespace lab
