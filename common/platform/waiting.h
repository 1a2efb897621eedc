// The waiting facility: a lock, a condition that threads sleep on under it, and a word that
// threads sleep on until it moves, each on the system's own primitives.
//
// On Windows the C++ library's mutexes, condition variables and atomic waits (MinGW-w64's POSIX
// threads) sleep on kernel events and semaphores: under wine every such sleep and every wake-up
// is a round trip to wine's server, a thread handing a condition to another and back taking
// about a millisecond there. Windows' slim reader/writer locks and condition variables sleep on
// an address instead, which wine serves inside the process, some 50 us for the same hand-over
// (on Windows itself they are the cheapest sleeping primitives as well). On POSIX systems these
// are the C++ library's own, which sleep on the address already (futexes on Linux).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>

namespace lab {

// Room for a system object inside each class below, so that no system header is needed here;
// each platform's source checks that its objects fit.
inline constexpr std::size_t kWaitingObjectSize = 64;

// A lock for std::lock_guard and std::unique_lock. A thread that finds it taken sleeps.
class SleepLock {
 public:
  SleepLock();
  ~SleepLock();
  SleepLock(const SleepLock&) = delete;
  SleepLock& operator=(const SleepLock&) = delete;

  void lock();
  void unlock();

 private:
  friend class SleepCondition;
  alignas(16) unsigned char system_[kWaitingObjectSize];
};

// A condition to sleep on while holding a SleepLock.
class SleepCondition {
 public:
  SleepCondition();
  ~SleepCondition();
  SleepCondition(const SleepCondition&) = delete;
  SleepCondition& operator=(const SleepCondition&) = delete;

  // Releases the lock, sleeps until notified (or, rarely, for no reason) and takes the lock again.
  void wait(std::unique_lock<SleepLock>& lock);
  // Sleeps until ready() holds, tested under the lock.
  template <class Ready>
  void wait(std::unique_lock<SleepLock>& lock, Ready ready) {
    while (!ready()) wait(lock);
  }
  void notify_one();
  void notify_all();

 private:
  alignas(16) unsigned char system_[kWaitingObjectSize];
};

// A counter that threads sleep on until it moves from the value they saw. Moving it and waking
// the sleepers are apart, so that a caller that counts its sleepers wakes nobody when there
// are none. It is the word alone, as small as the atomic it wraps, so that it can sit beside
// the words that spinning threads read.
class WakeWord {
 public:
  WakeWord() = default;
  WakeWord(const WakeWord&) = delete;
  WakeWord& operator=(const WakeWord&) = delete;

  std::uint32_t load() const { return word_.load(); }
  void advance() { word_.fetch_add(1); }
  // Returns once the word holds another value than `seen` (at once when it does now).
  void wait_while(std::uint32_t seen);
  // Wakes every thread asleep in wait_while(); a thread that has seen the word before it
  // moved and is on its way to sleep is woken too.
  void wake_all();

 private:
  std::atomic<std::uint32_t> word_{0};
};
static_assert(sizeof(WakeWord) == sizeof(std::uint32_t));

}  // namespace lab
