#include "common/platform/waiting.h"

#include <atomic>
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
// Windows 8): a thread sleeps on a condition of a slot of its own, with the word it waits for
// shown in the slot, and wake_all() wakes the slot of each thread that shows the word, one by
// one. One condition for every sleeper of a word would be woken with one call, but its sleepers
// then all leave their sleep at once, and under wine each leaves it through a spin lock of
// wine's table of sleeping addresses, chosen by the address slept on: with ten workers woken
// together for a long search, most of their processor time went to spinning there, the more as
// a spinning thread takes the processor from the one that holds the lock. The slots are 64
// bytes apart, so that each sleeper has an address of its own in that table.
namespace {

struct alignas(64) SleepSlot {
  SRWLOCK lock = SRWLOCK_INIT;
  CONDITION_VARIABLE woken = CONDITION_VARIABLE_INIT;
  std::atomic<const void*> word{nullptr};  // the word its thread sleeps on; nullptr: none
  std::atomic<bool> taken{false};          // held by a thread, from its first sleep to its end
};

constexpr int kSleepSlots = 128;
SleepSlot g_slots[kSleepSlots];
std::atomic<int> g_slots_handed_out{0};  // no slot at or above this index was ever taken

// The calling thread's slot, taken at its first sleep and given back when it ends; nullptr
// when every slot is held.
class SlotClaim {
 public:
  SlotClaim() {
    for (int i = 0; i < kSleepSlots; ++i) {
      if (!g_slots[i].taken.load(std::memory_order_relaxed) && !g_slots[i].taken.exchange(true)) {
        slot_ = &g_slots[i];
        int handed_out = g_slots_handed_out.load();
        while (handed_out <= i && !g_slots_handed_out.compare_exchange_weak(handed_out, i + 1)) {
        }
        return;
      }
    }
  }
  ~SlotClaim() {
    if (slot_ != nullptr) slot_->taken.store(false);
  }
  SlotClaim(const SlotClaim&) = delete;
  SlotClaim& operator=(const SlotClaim&) = delete;
  SleepSlot* slot() const { return slot_; }

 private:
  SleepSlot* slot_ = nullptr;
};

SleepSlot* own_slot() {
  thread_local SlotClaim claim;
  return claim.slot();
}

}  // namespace

// The slot shows the word before the word is tested, and wake_all() moves the word before it
// looks at the slots (each in one order of every thread's accesses): either the sleeper sees
// the word moved, or the waker sees the slot showing it and wakes it, taking the slot's lock,
// which the sleeper holds until it is asleep on its condition.
void WakeWord::wait_while(std::uint32_t seen) {
  if (word_.load() != seen) return;
  SleepSlot* const slot = own_slot();
  if (slot == nullptr) {
    // More threads than slots sleep at once: this one looks again every millisecond.
    while (word_.load() == seen) Sleep(1);
    return;
  }
  AcquireSRWLockExclusive(&slot->lock);
  for (;;) {
    slot->word.store(&word_);
    if (word_.load() != seen) break;
    SleepConditionVariableSRW(&slot->woken, &slot->lock, INFINITE, 0);
  }
  slot->word.store(nullptr);
  ReleaseSRWLockExclusive(&slot->lock);
}

// The word has moved before this call. The condition is woken after the slot's lock is let
// go, so that the sleeper does not wake into a lock that its waker holds; a sleep of the slot's
// thread that has begun since only wakes for nothing and goes on.
void WakeWord::wake_all() {
  const int handed_out = g_slots_handed_out.load();
  for (int i = 0; i < handed_out; ++i) {
    SleepSlot& slot = g_slots[i];
    if (slot.word.load() != &word_) continue;
    AcquireSRWLockExclusive(&slot.lock);
    const bool asleep = slot.word.load() == &word_;
    if (asleep) slot.word.store(nullptr);
    ReleaseSRWLockExclusive(&slot.lock);
    if (asleep) WakeConditionVariable(&slot.woken);
  }
}

}  // namespace lab
