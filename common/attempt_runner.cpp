#include "common/attempt_runner.h"

#include <sched.h>

#include <memory>

#include "common/fpu.h"

namespace lab {
namespace {

int usable_processors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) return CPU_COUNT(&set);
  const unsigned count = std::thread::hardware_concurrency();
  return count == 0 ? 1 : static_cast<int>(count);
}

std::unique_ptr<AttemptRunner>& shared_runner() {
  static std::unique_ptr<AttemptRunner> runner;
  return runner;
}

// How long a worker or the caller spins on a change before it sleeps. Waking a sleeping thread
// costs tens of microseconds or more, far more than the serial stretch between two searches of
// one run, so workers bridge that stretch spinning; once a run has no more searches for them
// they sleep within this bound and burn nothing. The bound is counted in time-stamp counter
// ticks (0.2 ms at 3 GHz), not read from the clock, which a preloaded time library may slow.
constexpr std::uint64_t kSpinTicks = 600000;

// Spins until done() or kSpinTicks have passed; returns done(). Between rounds it yields the
// processor, so that on a busy machine a spinning thread gives way to one with work.
template <class Done>
bool spin_until(Done done) {
  const std::uint64_t limit = __builtin_ia32_rdtsc() + kSpinTicks;
  for (;;) {
    for (int i = 0; i < 16; ++i) {
      if (done()) return true;
      __builtin_ia32_pause();
    }
    if (__builtin_ia32_rdtsc() >= limit) return done();
    sched_yield();
  }
}

}  // namespace

AttemptRunner::AttemptRunner(int threads) : participants_(threads < 1 ? 1 : threads) {
  for (int worker = 1; worker < threads; ++worker) {
    workers_.emplace_back([this, worker] { worker_main(worker); });
  }
}

AttemptRunner::~AttemptRunner() {
  stopping_.store(true);
  {
    const std::lock_guard<std::mutex> lock(mutex_);
  }
  wake_.notify_all();
  parked_.notify_all();
  for (std::thread& worker : workers_) worker.join();
}

AttemptRunner& AttemptRunner::shared() {
  std::unique_ptr<AttemptRunner>& runner = shared_runner();
  if (!runner) runner = std::make_unique<AttemptRunner>(usable_processors());
  return *runner;
}

void AttemptRunner::set_shared_threads(int threads) {
  std::unique_ptr<AttemptRunner>& runner = shared_runner();
  runner.reset();
  runner = std::make_unique<AttemptRunner>(threads < 1 ? 1 : threads);
}

void AttemptRunner::worker_main(int worker) {
  settle_floating_point();  // each thread has its own floating-point control and flags
  std::uint64_t last = 0;   // the last search this worker joined or saw closed
  const auto ready = [&] {
    const std::uint64_t open = open_.load();
    return stopping_.load() || (open != 0 && open != last) || worker >= participants_.load();
  };
  for (;;) {
    if (worker >= participants_.load()) {
      std::unique_lock<std::mutex> lock(mutex_);
      parked_.wait(lock, [&] { return stopping_.load() || worker < participants_.load(); });
    }
    if (!spin_until(ready)) {
      std::unique_lock<std::mutex> lock(mutex_);
      sleepers_.fetch_add(1);
      wake_.wait(lock, ready);
      sleepers_.fetch_sub(1);
    }
    if (stopping_.load()) return;
    if (worker >= participants_.load()) continue;
    // Announce presence first, then check that the search is still open: the caller closes
    // it and then waits for inside_ to drain, so a worker never touches a finished search.
    inside_.fetch_add(1);
    const std::uint64_t open = open_.load();
    if (open != 0) {
      last = open;
      const Job job = job_;
      job.work(job.context, worker);
    }
    if (inside_.fetch_sub(1) == 1 && caller_waiting_.load()) {
      const std::lock_guard<std::mutex> lock(mutex_);
      done_.notify_one();
    }
  }
}

void AttemptRunner::dispatch(Job job) {
  job_ = job;
  open_.store(++searches_);
  if (sleepers_.load() > 0) {
    { const std::lock_guard<std::mutex> lock(mutex_); }
    wake_.notify_all();
  }
  job.work(job.context, 0);  // returns once every attempt up to the ending one is taken
  open_.store(0);
  const std::uint64_t closed = __builtin_ia32_rdtsc();
  if (!spin_until([&] { return inside_.load() == 0; })) {
    std::unique_lock<std::mutex> lock(mutex_);
    caller_waiting_.store(true);
    done_.wait(lock, [&] { return inside_.load() == 0; });
    caller_waiting_.store(false);
  }
  adapt_participants(__builtin_ia32_rdtsc() - closed);
}

// Once the caller has taken its last attempt, the workers still inside need at most about one
// attempt more. A much longer wait means a worker lost its processor in mid-attempt, as happens
// when the machine has more runnable threads than processors; then one worker fewer takes
// part. After a long stretch of quick searches one more is let in again, up to all of them.
void AttemptRunner::adapt_participants(std::uint64_t tail_ticks) {
  constexpr std::uint64_t kSlowTail = 300000;  // about 0.1 ms at 3 GHz
  constexpr int kQuickSearchesToGrow = 256;
  const int participants = participants_.load();
  if (tail_ticks > kSlowTail) {
    quick_searches_ = 0;
    if (participants > 2) participants_.store(participants - 1);
  } else if (++quick_searches_ >= kQuickSearchesToGrow && participants < threads()) {
    quick_searches_ = 0;
    participants_.store(participants + 1);
    { const std::lock_guard<std::mutex> lock(mutex_); }
    parked_.notify_all();
  }
}

}  // namespace lab
