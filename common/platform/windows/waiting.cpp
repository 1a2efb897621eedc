#include "common/platform/waiting.h"

#include <new>

#include "common/platform/windows/windows_support.h"

namespace lab {
namespace {

static_assert(sizeof(SRWLOCK) <= kWaitingObjectSize && alignof(SRWLOCK) <= 16);
static_assert(sizeof(CONDITION_VARIABLE) <= kWaitingObjectSize &&
              alignof(CONDITION_VARIABLE) <= 16);

SRWLOCK* lock_in(unsigned char* storage) {
  return std::launder(reinterpret_cast<SRWLOCK*>(storage));
}

CONDITION_VARIABLE* condition_in(unsigned char* storage) {
  return std::launder(reinterpret_cast<CONDITION_VARIABLE*>(storage));
}

}  // namespace

SleepLock::SleepLock() { InitializeSRWLock(new (system_) SRWLOCK); }
SleepLock::~SleepLock() = default;  // a slim lock holds no resource
void SleepLock::lock() { AcquireSRWLockExclusive(lock_in(system_)); }
void SleepLock::unlock() { ReleaseSRWLockExclusive(lock_in(system_)); }

SleepCondition::SleepCondition() { InitializeConditionVariable(new (system_) CONDITION_VARIABLE); }
SleepCondition::~SleepCondition() = default;

void SleepCondition::wait(std::unique_lock<SleepLock>& lock) {
  // Without a time limit it returns only when woken (or spuriously), the lock taken again.
  SleepConditionVariableSRW(condition_in(system_), lock_in(lock.mutex()->system_), INFINITE, 0);
}

void SleepCondition::notify_one() { WakeConditionVariable(condition_in(system_)); }
void SleepCondition::notify_all() { WakeAllConditionVariable(condition_in(system_)); }

// Windows 7, which the programs run on, cannot sleep on an address (WaitOnAddress came with
// Windows 8): the word is tested under the lock and slept on through the condition. The
// sleepers hold the lock shared, so that the workers woken at once by one wake_all() do not
// queue for it one after the other.
void WakeWord::wait_while(std::uint32_t seen) {
  if (word_.load() != seen) return;
  SRWLOCK* const lock = lock_in(lock_.system_);
  AcquireSRWLockShared(lock);
  while (word_.load() == seen) {
    SleepConditionVariableSRW(condition_in(moved_.system_), lock, INFINITE,
                              CONDITION_VARIABLE_LOCKMODE_SHARED);
  }
  ReleaseSRWLockShared(lock);
}

// The word has moved before this call. A sleeper tests it under the lock: taking the lock
// exclusively waits until every sleeper that saw the old value is asleep on the condition, so
// the wake-up reaches each.
void WakeWord::wake_all() {
  AcquireSRWLockExclusive(lock_in(lock_.system_));
  ReleaseSRWLockExclusive(lock_in(lock_.system_));
  WakeAllConditionVariable(condition_in(moved_.system_));
}

}  // namespace lab
