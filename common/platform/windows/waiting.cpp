#include "common/platform/waiting.h"

#include <cstdint>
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
// Windows 8): a word's sleepers test it under a lock and sleep on a condition, one pair of a
// small table chosen by the word's address, so that the word stays a word. The sleepers hold
// the lock shared, so that the workers woken at once by one wake_all() do not queue for it one
// after the other; a word that shares its pair with another may wake its sleepers for nothing,
// and they sleep again.
namespace {

struct WordSleep {
  SRWLOCK lock = SRWLOCK_INIT;
  CONDITION_VARIABLE moved = CONDITION_VARIABLE_INIT;
};

WordSleep& sleep_of(const void* word) {
  static WordSleep table[16];
  return table[(reinterpret_cast<std::uintptr_t>(word) >> 6) % 16];
}

}  // namespace

void WakeWord::wait_while(std::uint32_t seen) {
  if (word_.load() != seen) return;
  WordSleep& sleep = sleep_of(&word_);
  AcquireSRWLockShared(&sleep.lock);
  while (word_.load() == seen) {
    SleepConditionVariableSRW(&sleep.moved, &sleep.lock, INFINITE,
                              CONDITION_VARIABLE_LOCKMODE_SHARED);
  }
  ReleaseSRWLockShared(&sleep.lock);
}

// The word has moved before this call. A sleeper tests it under the lock: taking the lock
// exclusively waits until every sleeper that saw the old value is asleep on the condition, so
// the wake-up reaches each.
void WakeWord::wake_all() {
  WordSleep& sleep = sleep_of(&word_);
  AcquireSRWLockExclusive(&sleep.lock);
  ReleaseSRWLockExclusive(&sleep.lock);
  WakeAllConditionVariable(&sleep.moved);
}

}  // namespace lab
