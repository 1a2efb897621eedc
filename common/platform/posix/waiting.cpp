#include "common/platform/waiting.h"

#include <condition_variable>
#include <mutex>
#include <new>

namespace lab {
namespace {

static_assert(sizeof(std::mutex) <= kWaitingObjectSize && alignof(std::mutex) <= 16);
static_assert(sizeof(std::condition_variable) <= kWaitingObjectSize &&
              alignof(std::condition_variable) <= 16);

std::mutex& mutex_in(unsigned char* storage) {
  return *std::launder(reinterpret_cast<std::mutex*>(storage));
}

std::condition_variable& condition_in(unsigned char* storage) {
  return *std::launder(reinterpret_cast<std::condition_variable*>(storage));
}

}  // namespace

SleepLock::SleepLock() { new (system_) std::mutex; }
SleepLock::~SleepLock() { mutex_in(system_).~mutex(); }
void SleepLock::lock() { mutex_in(system_).lock(); }
void SleepLock::unlock() { mutex_in(system_).unlock(); }

SleepCondition::SleepCondition() { new (system_) std::condition_variable; }
SleepCondition::~SleepCondition() { condition_in(system_).~condition_variable(); }

void SleepCondition::wait(std::unique_lock<SleepLock>& lock) {
  // The lock's mutex, held by this thread, is handed to the condition and back.
  std::unique_lock<std::mutex> held(mutex_in(lock.mutex()->system_), std::adopt_lock);
  condition_in(system_).wait(held);
  held.release();
}

void SleepCondition::notify_one() { condition_in(system_).notify_one(); }
void SleepCondition::notify_all() { condition_in(system_).notify_all(); }

// The C++ library sleeps on the word itself (a futex on Linux).
void WakeWord::wait_while(std::uint32_t seen) { word_.wait(seen); }
void WakeWord::wake_all() { word_.notify_all(); }

}  // namespace lab
