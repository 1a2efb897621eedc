#include "common/platform/processors.h"

#include <bit>

#include "common/platform/windows/windows_support.h"

namespace lab {

int usable_processors() {
  DWORD_PTR process = 0;
  DWORD_PTR system = 0;
  if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) && process != 0) {
    return std::popcount(static_cast<unsigned long long>(process));
  }
  return 1;
}

}  // namespace lab
