// rename_fault: loaded into labgen (LD_PRELOAD) by tests/labgen_failures.py, it makes the first
// rename onto the name that LABGEN_FAIL_RENAME_ONTO gives fail with EIO, as a disk can fail in
// the middle of a batch's renames; every other call goes on to the C library.
#include <dlfcn.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

extern "C" int renameat(int from_folder, const char* from, int to_folder, const char* to) {
  using Rename = int (*)(int, const char*, int, const char*);
  static const auto next = reinterpret_cast<Rename>(dlsym(RTLD_NEXT, "renameat"));
  static std::atomic<bool> failed{false};
  const char* onto = std::getenv("LABGEN_FAIL_RENAME_ONTO");
  if (onto != nullptr && std::strcmp(to, onto) == 0 && !failed.exchange(true)) {
    errno = EIO;
    return -1;
  }
  return next(from_folder, from, to_folder, to);
}
