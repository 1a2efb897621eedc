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

#include <chrono>

#include "common/fpu.h"
#include "common/platform/processors.h"

namespace lab {
namespace {

std::unique_ptr<AttemptRunner>& shared_runner() {
  static std::unique_ptr<AttemptRunner> runner;
  return runner;
}

// How long a hot worker spins for the next search before it sleeps. Waking a sleeping thread
// costs tens of microseconds or more, far more than the serial stretch between two searches of
// one run, so the hot workers bridge that stretch spinning; once a run has no more searches
// for them they sleep within this bound and burn nothing. The other workers, woken only for
// long searches, sleep again as soon as they are out of one.
constexpr std::uint64_t kHotSpinTicks = 150000;  // about 0.05 ms

// Spins until done() or `limit` ticks have passed; returns done(). Between rounds it yields
// the processor, so that on a busy machine a spinning thread gives way to one with work.
template <class Done>
bool spin_until(Done done, std::uint64_t limit) {
  const std::uint64_t deadline = attempt_runner_detail::ticks() + limit;
  unsigned rounds = 0;
  for (;;) {
    for (int i = 0; i < 16; ++i) {
      if (done()) return true;
      attempt_runner_detail::relax();
    }
    if (attempt_runner_detail::ticks() >= deadline) return done();
    if ((++rounds & 63) == 0) sched_yield();
  }
}

// The runner's shape for lab1's searches (about 0.125 us a screened attempt, and a serial
// stretch of a few microseconds between two searches):
// - The caller runs the first 16 attempts alone (2 us): most searches end there, before a
//   hand-off would pay.
// - A few workers are hot: they spin through the serial stretch, so a search that goes on is
//   shared at once, each hot worker taking its lane. What they spin is processor time spent on
//   no attempt: the caller and the hot workers keep all their processors busy for the whole
//   run, so their number sets the run's processor time. Up to three (four from 12 processors,
//   two on three or four, one on two): with the caller, four threads take the medium searches
//   that hold most of the attempts, and a fourth hot worker is what makes 15 processors faster
//   than 8 (docs/PERFORMANCE.md). A budget (adapt_hot_workers) takes hot workers away on a
//   machine so busy that they spin far more.
// - The other workers sleep until a search passes 4096 attempts, about 0.1 ms on the caller
//   and the hot workers, or until one opens that lab1 expects to be very long. Waking a
//   sleeping thread takes tens of microseconds on a virtual machine and as much processor time
//   in the kernel, which only such long searches repay; woken earlier, they made lab1gen slower.
constexpr std::uint64_t kSoloAttempts = 16;
constexpr std::uint64_t kShareAtAttempt = 4096;

int most_hot_workers(int threads) {
  if (threads <= 2) return threads - 1;
  if (threads <= 4) return 2;
  return threads < 12 ? 3 : 4;
}

std::int64_t steady_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

namespace attempt_runner_detail {

void Crew::wake_all(std::uint64_t id) {
  woken_for.store(id);
  long_word.advance();
  if (long_sleepers.load() > 0) long_word.wake_all();
}

}  // namespace attempt_runner_detail

AttemptRunner::AttemptRunner(int threads)
    : solo_(kSoloAttempts),
      share_at_(kShareAtAttempt),
      ledgers_(static_cast<std::size_t>(threads < 1 ? 1 : threads)),
      most_hot_(most_hot_workers(threads < 1 ? 1 : threads)),
      hot_(most_hot_),
      participants_(threads < 1 ? 1 : threads) {
  try {
    for (int thread = 1; thread < threads; ++thread) {
      workers_.emplace_back([this, thread] { worker_main(thread); });
    }
  } catch (...) {  // a thread that cannot start (out of memory): the others end with it
    stop_workers();
    throw;
  }
}

AttemptRunner::~AttemptRunner() { stop_workers(); }

void AttemptRunner::stop_workers() {
  stopping_.store(true);
  open_word_.advance();
  open_word_.wake_all();
  crew_.long_word.advance();
  crew_.long_word.wake_all();
  for (std::thread& worker : workers_) worker.join();
}

AttemptRunner& AttemptRunner::shared() {
  std::unique_ptr<AttemptRunner>& runner = shared_runner();
  if (!runner) runner = std::make_unique<AttemptRunner>(usable_cores());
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
  std::uint32_t seen_long = crew_.long_word.load();  // the last wake-up this worker answered
  const auto ready = [&] {
    const std::uint64_t open = open_id_.load();
    return stopping_.load(std::memory_order_relaxed) || (open != 0 && open != last);
  };
  Ledger& ledger = ledgers_[static_cast<std::size_t>(thread)];
  // Joins the open search, if it is one this worker has not been in.
  const auto join = [&] {
    const std::uint64_t joining = attempt_runner_detail::ticks();
    // The search is held against being freed by showing it in `inside` before looking
    // again whether it is still open: the caller closes a search before it looks at the
    // workers' `inside`, so one of the two sees the other (all four accesses in one order).
    attempt_runner_detail::SearchBase* const search = open_.load();
    if (search != nullptr) {
      ledger.inside.store(search);
      if (open_.load() == search && search->id() != last) {
        last = search->id();
        clear_fp_flags();  // a fault of an earlier search's attempt is no concern of this one
        search->work(thread);
      }
      ledger.inside.store(nullptr, std::memory_order_release);
    }
    ledger.worked.store(
        ledger.worked.load(std::memory_order_relaxed) + (attempt_runner_detail::ticks() - joining),
        std::memory_order_relaxed);
  };
  for (;;) {
    if (stopping_.load()) return;
    const bool taking_part = thread < participants_.load(std::memory_order_relaxed);
    const bool hot = taking_part && thread <= hot_.load(std::memory_order_relaxed);
    if (!hot) {
      // A sleeping worker takes part only in the search that wakes it (a long one), and sleeps
      // again as soon as it is out of it: between long searches it burns nothing.
      const std::uint32_t word = crew_.long_word.load();
      if (word == seen_long) {
        crew_.long_sleepers.fetch_add(1);
        if (!stopping_.load()) crew_.long_word.wait_while(word);
        crew_.long_sleepers.fetch_sub(1);
        continue;
      }
      seen_long = word;
      // Only the search that woke it: one that has ended by the time the worker is up
      // leaves it to sleep again rather than join a later, short one.
      if (taking_part && crew_.woken_for.load() == open_id_.load()) join();
      continue;
    }
    const std::uint64_t waiting = attempt_runner_detail::ticks();
    const bool found = spin_until(ready, kHotSpinTicks);
    ledger.spun.store(
        ledger.spun.load(std::memory_order_relaxed) + (attempt_runner_detail::ticks() - waiting),
        std::memory_order_relaxed);
    if (found) {
      if (stopping_.load()) return;
      join();
      continue;
    }
    // Asleep until the next search opens.
    const std::uint32_t word = open_word_.load();
    open_sleepers_.fetch_add(1);
    if (!ready()) open_word_.wait_while(word);
    open_sleepers_.fetch_sub(1);
  }
}

void AttemptRunner::dispatch(std::unique_ptr<attempt_runner_detail::SearchBase> search) {
  attempt_runner_detail::SearchBase* const open = search.get();
  open_.store(open);
  open_id_.store(open->id());
  open_word_.advance();
  if (open_sleepers_.load() > 0) open_word_.wake_all();
  open->work(0);
  const bool late = open->finish();
  open_id_.store(0);
  open_.store(nullptr);
  retired_.push_back(std::move(search));
  // Looking at the workers costs a cache miss for each that took part, so the retired
  // searches are let go a few at a time; the newest stays (the caller reads its outcome).
  if (retired_.size() >= 8) free_retired();
  adapt_participants(late);
}

void AttemptRunner::free_retired() {
  constexpr std::size_t kSpares = 16;
  std::size_t kept = 0;
  for (std::size_t i = 0; i < retired_.size(); ++i) {
    bool in_use = i + 1 == retired_.size();
    for (std::size_t thread = 1; thread < ledgers_.size() && !in_use; ++thread) {
      in_use = ledgers_[thread].inside.load() == retired_[i].get();
    }
    if (in_use) {
      retired_[kept++] = std::move(retired_[i]);
    } else if (spare_.size() < kSpares) {
      spare_.push_back(std::move(retired_[i]));
    }
  }
  retired_.resize(kept);
}

std::unique_ptr<attempt_runner_detail::SearchBase> AttemptRunner::spare_search(const void* kind) {
  for (std::unique_ptr<attempt_runner_detail::SearchBase>& spare : spare_) {
    if (spare->kind() == kind) {
      std::unique_ptr<attempt_runner_detail::SearchBase> found = std::move(spare);
      spare = std::move(spare_.back());
      spare_.pop_back();
      return found;
    }
  }
  return nullptr;
}

// Over each window of searches, the processor time that the process spent is weighed against
// the work that the plain order would have done: the caller's time outside searches, and the
// attempts below each search's end at what an attempt costs on the caller alone; on a quiet
// machine the estimate comes near the whole run's ratio to one pinned thread, and it reads
// about 2 with the hot workers the processors allow (docs/PERFORMANCE.md). Spent above 2.4
// times the work makes one hot worker fewer (never none), below 2.0 times one more, up to the
// number for the processors: a busy machine, which stretches the serial stretch that the hot
// workers spin through and slows their attempts, gets fewer of them, and on a quiet one the
// number for the processors, not the budget, sets the processor time. Where the processor
// times cannot be read, the caller's time, the workers' spinning and their time in searches
// stand in for them.
void AttemptRunner::adapt_hot_workers() {
  const std::uint64_t now = attempt_runner_detail::ticks();
  const std::int64_t wall = steady_ns();
  const std::int64_t process = process_cpu_ns();
  const std::int64_t caller = thread_cpu_ns();
  std::uint64_t spun = 0;
  std::uint64_t worked = 0;
  for (const Ledger& ledger : ledgers_) {
    spun += ledger.spun.load(std::memory_order_relaxed);
    worked += ledger.worked.load(std::memory_order_relaxed);
  }
  const Account account{solo_ticks_, solo_attempts_, search_ticks_, searched_attempts_};
  const bool first = window_start_ == 0;
  const double window_ticks = static_cast<double>(now - window_start_);
  const double wall_ns = static_cast<double>(wall - wall_before_);
  const double ns_per_tick = window_ticks > 0 ? wall_ns / window_ticks : 0;
  const auto ns = [&](std::uint64_t from, std::uint64_t to) {
    return static_cast<double>(to - from) * ns_per_tick;
  };
  if (account.solo_attempts > account_before_.solo_attempts) {
    attempt_ns_ = ns(account_before_.solo_ticks, account.solo_ticks) /
                  static_cast<double>(account.solo_attempts - account_before_.solo_attempts);
  }
  const bool measured = process >= 0 && caller >= 0 && process_before_ >= 0 && caller_before_ >= 0;
  const double caller_ns = measured ? static_cast<double>(caller - caller_before_) : wall_ns;
  const double search_ns = ns(account_before_.search_ticks, account.search_ticks);
  const double work_ns =
      (caller_ns > search_ns ? caller_ns - search_ns : 0.0) +
      (static_cast<double>(account.searched_attempts - account_before_.searched_attempts) *
       attempt_ns_);
  const double spent_ns = measured
                              ? static_cast<double>(process - process_before_)
                              : caller_ns + ns(spun_before_, spun) + ns(worked_before_, worked);
  spun_before_ = spun;
  worked_before_ = worked;
  account_before_ = account;
  window_start_ = now;
  wall_before_ = wall;
  process_before_ = process;
  caller_before_ = caller;
  if (first || attempt_ns_ == 0) return;
  const int hot = hot_.load(std::memory_order_relaxed);
  if (spent_ns > 2.4 * work_ns) {
    if (hot > 1) hot_.store(hot - 1);
  } else if (spent_ns < 2.0 * work_ns && hot < most_hot_) {
    hot_.store(hot + 1);
    crew_.wake_all();
  }
}

// Searches are counted in windows of 128. A window in which the caller had to take over a
// late worker's blocks in more than a few searches lets one worker fewer take part (never
// fewer than two threads): the processors are then busy with other work, and a spinning
// worker only delays the caller. A window without any lets one more in again, up to all of
// them. A late worker now and then costs the caller a few microseconds and no more.
void AttemptRunner::adapt_participants(bool late) {
  constexpr int kWindow = 128;
  const int participants = participants_.load();
  if (late) ++late_in_window_;
  if (++window_searches_ < kWindow) return;
  if (late_in_window_ > kWindow / 16) {
    if (participants > 2) participants_.store(participants - 1);
  } else if (late_in_window_ == 0 && participants < threads()) {
    participants_.store(participants + 1);
    crew_.wake_all();
  }
  window_searches_ = 0;
  late_in_window_ = 0;
}

}  // namespace lab

#endif  // LAB_THREADS
