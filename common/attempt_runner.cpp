#include "common/attempt_runner.h"

#include <memory>

#if !LAB_THREADS

namespace lab {

AttemptRunner& AttemptRunner::shared() {
  static AttemptRunner runner(1);
  return runner;
}

void AttemptRunner::set_shared_threads(int /*threads*/) {}

}  // namespace lab

#else

#include <sched.h>

#include "common/fpu.h"
#include "common/platform/processors.h"

namespace lab {
namespace {

std::unique_ptr<AttemptRunner>& shared_runner() {
  static std::unique_ptr<AttemptRunner> runner;
  return runner;
}

// How long a worker or the caller spins on a change before it sleeps. Waking a sleeping thread
// costs tens of microseconds or more, far more than the serial stretch between two searches of
// one run, so workers bridge that stretch spinning; once a run has no more searches for them
// they sleep within this bound and burn nothing. The bound is counted in time-stamp counter
// ticks (0.05 ms at 3 GHz), not read from the clock, which a preloaded time library may slow.
constexpr std::uint64_t kSpinTicks = 150000;

// Spins until done() or kSpinTicks have passed; returns done(). Between rounds it yields the
// processor, so that on a busy machine a spinning thread gives way to one with work.
template <class Done>
bool spin_until(Done done) {
  const std::uint64_t limit = __builtin_ia32_rdtsc() + kSpinTicks;
  unsigned rounds = 0;
  for (;;) {
    for (int i = 0; i < 16; ++i) {
      if (done()) return true;
      __builtin_ia32_pause();
    }
    if (__builtin_ia32_rdtsc() >= limit) return done();
    if ((++rounds & 15) == 0) sched_yield();
  }
}

}  // namespace

AttemptRunner::AttemptRunner(int threads)
    : mailboxes_(static_cast<std::size_t>(threads < 1 ? 1 : threads)),
      participants_(threads < 1 ? 1 : threads) {
  for (int thread = 1; thread < threads; ++thread) {
    workers_.emplace_back([this, thread] { worker_main(thread); });
  }
}

AttemptRunner::~AttemptRunner() {
  stopping_.store(true);
  { const std::lock_guard<std::mutex> lock(mutex_); }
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

void AttemptRunner::worker_main(int thread) {
  settle_floating_point();  // each thread has its own floating-point control and flags
  std::uint64_t last = 0;   // the id of the last search this worker joined
  const auto ready = [&] {
    const std::uint64_t open = open_.load();
    return stopping_.load() || (open != 0 && open != last) || thread >= participants_.load();
  };
  for (;;) {
    if (thread >= participants_.load()) {
      std::unique_lock<std::mutex> lock(mutex_);
      parked_.wait(lock, [&] { return stopping_.load() || thread < participants_.load(); });
    }
    if (!spin_until(ready)) {
      std::unique_lock<std::mutex> lock(mutex_);
      sleepers_.fetch_add(1);
      wake_.wait(lock, ready);
      sleepers_.fetch_sub(1);
    }
    if (stopping_.load()) return;
    if (thread >= participants_.load()) continue;
    // The shared pointer keeps the search alive for as long as this worker is in it, also
    // when the caller has finished it and gone on.
    Mailbox& mailbox = mailboxes_[static_cast<std::size_t>(thread)];
    std::shared_ptr<attempt_runner_detail::SearchBase> search;
    {
      const std::lock_guard<std::mutex> lock(mailbox.mutex);
      search = mailbox.search;
    }
    if (search == nullptr || search->id() == last) continue;
    last = search->id();
    search->work(thread);
  }
}

void AttemptRunner::dispatch(const std::shared_ptr<attempt_runner_detail::SearchBase>& search) {
  for (std::size_t thread = 1; thread < mailboxes_.size(); ++thread) {
    const std::lock_guard<std::mutex> lock(mailboxes_[thread].mutex);
    mailboxes_[thread].search = search;
  }
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    open_.store(search->id());
  }
  if (sleepers_.load() > 0) wake_.notify_all();
  search->work(0);
  const bool late = search->finish();
  open_.store(0);
  adapt_participants(late);
}

// A search that had to take over a late worker's attempt lets one worker fewer take part in the
// next (never fewer than two threads); a long stretch of searches without one lets one more in
// again, up to all of them.
void AttemptRunner::adapt_participants(bool late) {
  constexpr int kQuickSearchesToGrow = 256;
  const int participants = participants_.load();
  if (late) {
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

#endif  // LAB_THREADS
