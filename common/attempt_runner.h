// AttemptRunner: the attempts of a rejection loop evaluated several at once.
//
// Where every attempt starts at a stream position known in advance (attempt i of lab1's column
// stages starts 364 draws after attempt i - 1), attempts 0, 1, 2, ... can run side by side on
// worker threads. run() returns the least index that ends the loop, as the plain order would
// meet it: the first accepted attempt, or the first that fails with a RunFailure, which run()
// then throws on the calling thread. Attempts beyond that index may have run as well; their
// results and their failures are discarded, since the plain order never reaches them.
//
// Most searches are short (half of lab1's end within about 50 attempts of 0.15 us), so the
// caller starts every search alone and opens it to the workers only once it has run its first
// attempts without an end. A few workers ("hot") then join at once: they spin between searches
// for a bounded time. The attempts that follow are dealt out in blocks to lanes, in turn: one
// lane for the caller and one for each hot worker. A thread takes the blocks of its own lane
// from a counter in a cache line of its own, so that the threads meet only where the ending
// index is found; a thread that has run out of its lane takes the blocks left in the others',
// so that a slow or absent worker holds nobody up. A search that grows long is shared from
// then on in chunks taken from one counter, and wakes the other workers, which sleep until
// then. Each thread tests the floating-point faults once per block or chunk: one that raised
// a fault is run again attempt by attempt, testing after each, which names the attempt the
// plain order would.
//
// An attempt is a pure function of its index, so the caller does not wait for a worker that
// lost its processor in mid-attempt (on a busy or virtual machine that can take milliseconds):
// it evaluates that attempt itself and goes on. The search lives on until the late worker is
// done with it; the attempt is therefore copied into it and must own what it reads. When
// workers keep losing their processors, fewer of them take part.
//
// Built with LAB_THREADS=0 the runner starts no threads: every search runs on the caller, in
// order, for platforms without threads. With one thread the caller runs the attempts in order.
#pragma once

#ifndef LAB_THREADS
#define LAB_THREADS 1
#endif

#include <cstdint>
#include <iterator>
#include <limits>
#include <type_traits>

#include "common/checks.h"
#include "common/failure.h"

#if LAB_THREADS
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "common/platform/waiting.h"
#endif

namespace lab {

// What the caller expects of a search's length: short (the caller starts it alone), long (the
// hot workers join it from its first attempt) or very long (every worker is woken for it at
// once, which costs some tens of microseconds of waking that only such searches repay).
enum class SearchLength { kShort, kLong, kVeryLong };

// What a thread keeps from one attempt of a search to the next: the index of the last attempt
// it ran there and a word that attempt left for the next. An attempt that starts faster from
// the one before it (lab1's, whose stream position is one fixed jump past the last one's) takes
// it as a third argument, attempt(index, out, cursor); the runner gives each thread a cursor of
// its own in each search, so that no attempt needs thread-local storage (which MinGW-w64
// emulates through a call on every access).
struct AttemptCursor {
  std::uint64_t index = std::numeric_limits<std::uint64_t>::max();  // none yet
  std::uint64_t word = 0;
};

namespace attempt_runner_detail {

inline constexpr std::uint64_t kNone = std::numeric_limits<std::uint64_t>::max();

// How a block of attempts ended on one thread.
struct BlockEnd {
  std::uint64_t index = kNone;  // the attempt that ends the loop; kNone: none in the block
  bool failed = false;
  RunFailure failure{};
};

// The fault test of one attempt, in one place so that every thread count reports it alike.
inline void check_attempt() { check_fp(); }

// Runs one attempt, with the thread's cursor if it takes one.
template <class Result, class Attempt>
bool run_attempt(const Attempt& attempt, std::uint64_t index, Result& out, AttemptCursor& cursor) {
  if constexpr (std::is_invocable_v<const Attempt&, std::uint64_t, Result&, AttemptCursor&>) {
    return attempt(index, out, cursor);
  } else {
    return attempt(index, out);
  }
}

// Runs attempts begin, begin + 1, ... below `end` on this thread until one ends the loop, or
// until stop(index) says that the attempts from `index` on are not needed. The fault flags,
// clear on entry, are tested once at the end; when one is raised the attempts run again, one
// by one with a test after each, so that the fault is charged to the attempt that raised it.
template <class Result, class Attempt, class Stop>
BlockEnd run_block(const Attempt& attempt, std::uint64_t begin, std::uint64_t end, Result& out,
                   AttemptCursor& cursor, Stop stop) {
  std::uint64_t index = begin;
  bool threw = false;
  RunFailure failure{};
  try {
    for (; index < end; ++index) {
      if (stop(index)) {
        end = index;
        break;
      }
      if (run_attempt(attempt, index, out, cursor)) break;
    }
  } catch (const RunFailure& caught) {
    threw = true;
    failure = caught;
  }
  if (raised_fp_faults() == 0) {
    if (threw) return BlockEnd{index, true, failure};
    return index < end ? BlockEnd{index} : BlockEnd{};
  }
  clear_fp_flags();
  const std::uint64_t limit = index < end ? index + 1 : end;  // the attempts that ran
  for (std::uint64_t i = begin; i < limit; ++i) {
    try {
      const bool accepted = run_attempt(attempt, i, out, cursor);
      check_attempt();
      if (accepted) return BlockEnd{i};
    } catch (const RunFailure& caught) {
      return BlockEnd{i, true, caught};
    }
  }
  return BlockEnd{};
}

// The attempts from 0 on, in order on the caller, until one ends the loop.
template <class Result, class Attempt>
std::uint64_t run_in_order(const Attempt& attempt, Result& result) {
  constexpr std::uint64_t kBlock = 16;
  AttemptCursor cursor;
  if (raised_fp_faults() != 0) {
    // A fault pending before the loop: the plain order reports it after attempt 0.
    const bool accepted = run_attempt(attempt, 0, result, cursor);
    check_attempt();
    if (accepted) return 0;
  }
  for (std::uint64_t begin = 0;; begin += kBlock) {
    const BlockEnd block = run_block(attempt, begin, begin + kBlock, result, cursor,
                                     [](std::uint64_t) { return false; });
    if (block.failed) throw block.failure;
    if (block.index != kNone) return block.index;
  }
}

}  // namespace attempt_runner_detail

#if !LAB_THREADS

// The build without threads: any thread count runs the attempts in order on the caller.
class AttemptRunner {
 public:
  explicit AttemptRunner(int /*threads*/) {}
  AttemptRunner(const AttemptRunner&) = delete;
  AttemptRunner& operator=(const AttemptRunner&) = delete;

  int threads() const { return 1; }
  static AttemptRunner& shared();
  static void set_shared_threads(int threads);

  template <class Result, class Attempt>
  std::uint64_t run(const Attempt& attempt, Result& result, std::uint64_t /*serial_prefix*/ = 0,
                    SearchLength /*expected*/ = SearchLength::kShort) {
    return attempt_runner_detail::run_in_order(attempt, result);
  }
};

#else

namespace attempt_runner_detail {

// A cycle counter for short bounded waits (common/processor.h): cheaper than the clock, which
// a preloaded time library may also slow down. About 3 GHz on x86-64; the bounds below are
// counted in it.
inline std::uint64_t ticks() { return processor::ticks(); }
inline void relax() { processor::relax(); }

// How long the caller waits for a worker's attempts before it evaluates them itself. An
// attempt of the programs' loops takes from about 0.15 us (screened out) to a microsecond.
inline constexpr std::uint64_t kBackupTicks = 30000;  // about 10 us

// The layout of a search's attempts after those the caller runs alone:
// - Up to the attempt at which the search is shared (kShareAtAttempt in attempt_runner.cpp),
//   the attempts are dealt out in blocks to the search's lanes, in turn: block k of the search
//   belongs to lane k % lanes. The first kSmallLaneBlocks blocks of each lane hold kLaneBlock
//   attempts, so that a search that ends soon is shared from its start; the later ones
//   kLargeLaneBlock, since each block costs a jump of the stream and a fault test. Lane 0 is the
//   caller's, lanes 1 .. lanes - 1 those of the hot workers. Each lane's blocks are taken from a
//   counter of its own, which only its thread touches until the others have run out of their lanes
//   and take what it has left; besides, a thread only shows, in its own cache line, the block it is
//   in, and reads the least ending index found so far.
// - From there on the attempts are taken in chunks of kSharedChunk from one counter by every
//   thread that comes, the sleeping workers too, which the first worker to get there wakes.
//   A chunk takes some 15 us, so the counter is met seldom; 128 shared a long search best of
//   the sizes measured (docs/PERFORMANCE.md).
//   A search that lab1 expects to be very long is shared after kVeryLongLaneBlocks small
//   blocks of each lane, so that the workers woken for it find chunks when they come.
inline constexpr std::uint64_t kLaneBlock = 4;
inline constexpr std::uint64_t kSmallLaneBlocks = 8;
inline constexpr std::uint64_t kLargeLaneBlock = 16;
inline constexpr std::uint64_t kSharedChunk = 128;
inline constexpr std::uint64_t kVeryLongLaneBlocks = 8;

// The workers' shared state that a search reaches: it wakes the sleeping ones when it grows
// long (the thread that takes the first attempt past the threshold calls wake_all()).
class Crew {
 public:
  // Wakes the sleeping workers for search `id` (0: for none, only to look at their part).
  void wake_all(std::uint64_t id = 0);      // attempt_runner.cpp
  std::atomic<std::uint64_t> woken_for{0};  // the search of the latest wake-up
  WakeWord long_word;                       // moved on when a search grows long
  std::atomic<int> long_sleepers{0};
};

// One search of the runner, shared by the caller and the workers that join it.
class SearchBase {
 public:
  explicit SearchBase(const void* kind) : kind_(kind) {}
  virtual ~SearchBase() = default;
  std::uint64_t id() const { return id_; }
  // One value per type of search: a search that is over is set up again for one of its type.
  const void* kind() const { return kind_; }
  // Runs the thread's lane, if it has one, then takes shared chunks, until none below the
  // ending index is left.
  virtual void work(int thread) = 0;
  // The caller's part after work(): every attempt below the ending index is done, by its
  // worker or, if that worker is slow, by the caller. True when a worker was that slow.
  virtual bool finish() = 0;

 protected:
  std::uint64_t id_ = 0;

 private:
  const void* kind_;
};

template <class Search>
const void* kind_of() {
  static const char tag = 0;
  return &tag;
}

template <class Result, class Attempt>
class Search final : public SearchBase {
 public:
  Search(int threads, Crew* crew)
      : SearchBase(kind_of<Search>()), crew_(crew), slots_(static_cast<std::size_t>(threads)) {}

  // Sets the search up afresh, a new one or one that no thread is in any more: attempts
  // `first` .. `shared_from` - 1 go to `lanes` lanes, the rest to shared chunks. Published to
  // the workers by the runner's store of the open search.
  void open(std::uint64_t id, const Attempt& attempt, int lanes, std::uint64_t first,
            std::uint64_t shared_from, bool wake_early) {
    id_ = id;
    wake_early_ = wake_early;
    large_from_ = first + (kSmallLaneBlocks * kLaneBlock * static_cast<std::uint64_t>(lanes));
    first_ = first;
    lanes_ = lanes;
    shared_from_ = shared_from;
    attempt_.reset();
    attempt_.emplace(attempt);
    for (Slot& slot : slots_) {
      slot.lane.store(0, std::memory_order_relaxed);
      slot.shown.store(kNone, std::memory_order_relaxed);
    }
    end_.store(kNone, std::memory_order_relaxed);
    next_chunk_.next.store(0, std::memory_order_relaxed);
    woken_.store(false, std::memory_order_relaxed);
    failed_ = false;
  }

  void work(int thread) override {
    // A search expected to be very long: the first worker to join wakes the sleeping ones,
    // sparing the caller the system call.
    if (wake_early_ && thread != 0 && !woken_.load(std::memory_order_relaxed) &&
        !woken_.exchange(true)) {
      crew_->wake_all(id_);
    }
    Result out{};
    AttemptCursor cursor;
    // The thread's own lane first, then the blocks left in the other lanes, so that a lane
    // whose thread is slow or absent holds nobody up (the caller takes every block below the
    // ending index that nobody has taken), then the shared chunks.
    // (A thread without a lane starts with a hot worker's, to spare the caller's.)
    const int own = thread < lanes_ ? thread : lanes_ > 1 ? 1 + (thread % (lanes_ - 1)) : 0;
    for (int step = 0; step < lanes_; ++step) {
      run_lane((own + step) % lanes_, thread, out, cursor);
    }
    run_shared(thread, out, cursor);
    slots_[static_cast<std::size_t>(thread)].shown.store(kNone, std::memory_order_release);
  }

  bool finish() override {
    bool late = false;
    for (std::size_t thread = 1; thread < slots_.size(); ++thread) {
      const std::uint64_t deadline = ticks() + kBackupTicks;
      for (;;) {
        const std::uint64_t begin = slots_[thread].shown.load(std::memory_order_acquire);
        if (begin == kNone || begin >= end_.load(std::memory_order_acquire)) break;
        if (ticks() >= deadline) {
          // The late thread's block or chunk, up to the ending index.
          Result out{};
          AttemptCursor cursor;
          const BlockEnd block = run_block(*attempt_, begin, block_end(begin), out, cursor, stop());
          if (block.index != kNone) record(block, out);
          late = true;
          break;
        }
        relax();
      }
    }
    return late;
  }

  // The ending index with its result; throws its failure.
  std::uint64_t outcome(Result& result) {
    const std::lock_guard<SleepLock> lock(mutex_);
    if (failed_) throw failure_;
    result = result_;
    return end_.load();
  }

 private:
  // A thread's cache line: the number of the next block of its lane (if it has one), and the
  // first attempt of the block or chunk that it is in (kNone: none). The next shared chunk's
  // number has a line of its own.
  struct alignas(64) Slot {
    std::atomic<std::uint64_t> lane{0};
    std::atomic<std::uint64_t> shown{kNone};
  };
  struct alignas(64) Counter {
    std::atomic<std::uint64_t> next{0};
  };

  auto stop() const {
    return [this](std::uint64_t i) { return i >= end_.load(std::memory_order_acquire); };
  }

  // The first attempt of block `number` of `lane`, and the end of the block or chunk that
  // starts at `begin`.
  std::uint64_t lane_block(int lane, std::uint64_t number) const {
    const auto lanes = static_cast<std::uint64_t>(lanes_);
    const auto own = static_cast<std::uint64_t>(lane);
    if (number < kSmallLaneBlocks) return first_ + (((number * lanes) + own) * kLaneBlock);
    return large_from_ + ((((number - kSmallLaneBlocks) * lanes) + own) * kLargeLaneBlock);
  }
  std::uint64_t block_end(std::uint64_t begin) const {
    if (begin >= shared_from_) return begin + kSharedChunk;
    const std::uint64_t end = begin + (begin < large_from_ ? kLaneBlock : kLargeLaneBlock);
    return end < shared_from_ ? end : shared_from_;
  }

  // Takes the next block or chunk from `counter` for `thread`, which shows it before it takes
  // it and until its attempts are done and their faults tested, so that every taken attempt
  // whose outcome is not yet known is accounted for (a shown block that another thread took
  // instead costs at most one block waited for or evaluated twice). The taking exchange
  // orders the showing store before it for every thread that takes a later one and for the
  // caller. kNone when what is left lies at or beyond `limit` or the ending index.
  template <class Begin>
  std::uint64_t take(std::atomic<std::uint64_t>& counter, int thread, Begin begin_of,
                     std::uint64_t limit) {
    std::atomic<std::uint64_t>& shown = slots_[static_cast<std::size_t>(thread)].shown;
    std::uint64_t number = counter.load(std::memory_order_acquire);
    for (;;) {
      const std::uint64_t begin = begin_of(number);
      if (begin >= limit || begin >= end_.load(std::memory_order_acquire)) {
        shown.store(kNone, std::memory_order_release);
        return kNone;
      }
      shown.store(begin, std::memory_order_release);
      if (counter.compare_exchange_weak(number, number + 1, std::memory_order_acq_rel,
                                        std::memory_order_acquire)) {
        return begin;
      }
    }
  }

  // The blocks of `lane` that are left below the ending index, on `thread`.
  void run_lane(int lane, int thread, Result& out, AttemptCursor& cursor) {
    std::atomic<std::uint64_t>& counter = slots_[static_cast<std::size_t>(lane)].lane;
    const auto begin_of = [&](std::uint64_t number) { return lane_block(lane, number); };
    for (;;) {
      const std::uint64_t begin = take(counter, thread, begin_of, shared_from_);
      if (begin == kNone) return;
      const BlockEnd block = run_block(*attempt_, begin, block_end(begin), out, cursor, stop());
      if (block.index != kNone) record(block, out);
    }
  }

  void run_shared(int thread, Result& out, AttemptCursor& cursor) {
    const auto begin_of = [&](std::uint64_t number) {
      return shared_from_ + (number * kSharedChunk);
    };
    for (;;) {
      const std::uint64_t begin = take(next_chunk_.next, thread, begin_of, kNone);
      if (begin == kNone) return;
      // The first worker to take a shared chunk wakes the sleeping workers; the caller, whose
      // blocks hold the search's end up, leaves the system call to the workers unless they
      // are slow to come.
      if ((thread != 0 || begin >= shared_from_ + (4 * kSharedChunk)) &&
          !woken_.load(std::memory_order_relaxed) && !woken_.exchange(true)) {
        crew_->wake_all(id_);
      }
      const BlockEnd block = run_block(*attempt_, begin, block_end(begin), out, cursor, stop());
      if (block.index != kNone) record(block, out);
    }
  }

  // Records the block's ending attempt, unless a smaller index already ends the loop.
  void record(const BlockEnd& block, const Result& out) {
    const std::lock_guard<SleepLock> lock(mutex_);
    std::uint64_t seen = end_.load();
    while (block.index < seen && !end_.compare_exchange_weak(seen, block.index)) {
    }
    if (block.index >= seen) return;
    failed_ = block.failed;
    if (block.failed) {
      failure_ = block.failure;
    } else {
      result_ = out;
    }
  }

  std::uint64_t first_ = 0;
  int lanes_ = 1;
  bool wake_early_ = false;
  std::uint64_t large_from_ = 0;  // the first attempt of the lanes' large blocks
  std::uint64_t shared_from_ = 0;
  Crew* const crew_;
  std::optional<Attempt> attempt_;
  std::vector<Slot> slots_;                            // per thread
  alignas(64) std::atomic<std::uint64_t> end_{kNone};  // least ending index found so far
  Counter next_chunk_;
  std::atomic<bool> woken_{false};
  alignas(64) SleepLock mutex_;
  Result result_{};
  bool failed_ = false;
  RunFailure failure_{};
};

}  // namespace attempt_runner_detail

class AttemptRunner {
 public:
  // `threads` counts the calling thread; 1 runs every attempt in order on the caller.
  explicit AttemptRunner(int threads);
  ~AttemptRunner();
  AttemptRunner(const AttemptRunner&) = delete;
  AttemptRunner& operator=(const AttemptRunner&) = delete;

  int threads() const { return static_cast<int>(workers_.size()) + 1; }

  // The runner that the programs use: one thread per processor core that this process may use.
  static AttemptRunner& shared();
  // Replaces the shared runner's thread count (tests; 1 restores the plain order).
  static void set_shared_threads(int threads);

  // Runs attempt(i, out) -> accepted (or attempt(i, out, cursor)) for i = 0, 1, ... until the
  // least ending index is known; copies that attempt's `out` into `result` and returns its
  // index. The floating-point
  // faults that an attempt raises end the loop at that attempt, on the thread that ran it.
  // The first max(serial_prefix, solo attempts) attempts run on the caller alone, or only the
  // first serial_prefix when the caller expects a long search (`expected` not kShort), which
  // the workers then join from the start. One thread at a time calls run() on a runner.
  template <class Result, class Attempt>
  std::uint64_t run(const Attempt& attempt, Result& result, std::uint64_t serial_prefix = 0,
                    SearchLength expected = SearchLength::kShort) {
    using namespace attempt_runner_detail;
    if (workers_.empty()) return run_in_order(attempt, result);
    const std::uint64_t solo =
        expected != SearchLength::kShort || serial_prefix > solo_ ? serial_prefix : solo_;
    std::uint64_t begin = 0;
    AttemptCursor cursor;
    if (raised_fp_faults() != 0) {
      // A fault pending before the loop: the plain order reports it after attempt 0.
      const bool accepted = run_attempt(attempt, 0, result, cursor);
      check_attempt();
      if (accepted) return 0;
      begin = 1;
    }
    if (begin < solo) {
      const std::uint64_t started = ticks();
      const BlockEnd block =
          run_block(attempt, begin, solo, result, cursor, [](std::uint64_t) { return false; });
      if (block.failed) throw block.failure;
      if (block.index != kNone) return block.index;
      // A block of rejected attempts on one thread: what an attempt costs, for the budget.
      solo_ticks_ += ticks() - started;
      solo_attempts_ += solo - begin;
      begin = solo;
    }
    const int hot = hot_.load(std::memory_order_relaxed) + 1;
    const int participants = participants_.load(std::memory_order_relaxed);
    std::unique_ptr<SearchBase> search = spare_search(kind_of<Search<Result, Attempt> >());
    if (search == nullptr) search = std::make_unique<Search<Result, Attempt> >(threads(), &crew_);
    auto* const searching = static_cast<Search<Result, Attempt>*>(search.get());
    const int lanes = hot < participants ? hot : participants;
    const bool very_long = expected == SearchLength::kVeryLong && participants > lanes;
    // A very long search is shared from after a few blocks of each lane, so that the workers
    // woken for it find chunks to take when they come.
    const std::uint64_t share_at =
        very_long ? begin + (kVeryLongLaneBlocks * kLaneBlock * static_cast<std::uint64_t>(lanes))
                  : share_at_;
    searching->open(++searches_, attempt, lanes, begin, begin < share_at ? share_at : begin,
                    very_long);
    const std::uint64_t started = ticks();
    dispatch(std::move(search));  // kept, retired, until no worker is left in it
    const std::uint64_t index = searching->outcome(result);
    search_ticks_ += ticks() - started;
    searched_attempts_ += index + 1 - begin;
    if (searches_ % kBudgetWindow == 0) adapt_hot_workers();
    return index;
  }

 public:
 private:
  void worker_main(int thread);
  // Opens the search to the workers, takes part in it and finishes it on the caller.
  void dispatch(std::unique_ptr<attempt_runner_detail::SearchBase> search);
  // Moves the retired searches that no worker is in any more to the spare ones.
  void free_retired();
  // A spare search of the given kind, or nullptr.
  std::unique_ptr<attempt_runner_detail::SearchBase> spare_search(const void* kind);
  void adapt_participants(bool late);
  void adapt_hot_workers();

  struct Account {
    std::uint64_t solo_ticks = 0;
    std::uint64_t solo_attempts = 0;
    std::uint64_t search_ticks = 0;
    std::uint64_t searched_attempts = 0;
  };

  void stop_workers();  // tells every worker to end and joins it
  std::vector<std::thread> workers_;
  std::uint64_t solo_;      // attempts the caller runs alone before it opens a search
  std::uint64_t share_at_;  // the attempt from which a search is shared by every worker
  // Each worker's ticks spent waiting for a search and in searches, written by the worker, and
  // the search it is in (nullptr: none), which keeps that search from being freed.
  struct alignas(64) Ledger {
    std::atomic<std::uint64_t> spun{0};
    std::atomic<std::uint64_t> worked{0};
    std::atomic<const attempt_runner_detail::SearchBase*> inside{nullptr};
  };
  static constexpr std::uint64_t kBudgetWindow = 512;  // searches
  std::vector<Ledger> ledgers_;                        // index 0 unused: the caller
  const int most_hot_;    // the number of hot workers for the processors, at most
  std::atomic<int> hot_;  // workers 1 .. hot_ spin between searches; the rest sleep
  // The caller's account of the work, for the budget: ticks and attempts of its blocks run
  // alone, ticks in searches and the attempts that the plain order would have run in them.
  std::uint64_t solo_ticks_ = 0;
  std::uint64_t solo_attempts_ = 0;
  std::uint64_t search_ticks_ = 0;
  std::uint64_t searched_attempts_ = 0;
  Account account_before_;
  double attempt_ns_ = 0;  // the latest estimate of one attempt's cost
  std::uint64_t window_start_ = 0;
  std::int64_t wall_before_ = 0;
  std::int64_t process_before_ = -1;
  std::int64_t caller_before_ = -1;
  std::uint64_t spun_before_ = 0;
  std::uint64_t worked_before_ = 0;
  std::uint64_t searches_ = 0;
  // Searches that are over but that a worker may still be in.
  std::vector<std::unique_ptr<attempt_runner_detail::SearchBase> > retired_;
  // Searches that nobody is in, kept to be set up again (allocating one costs more).
  std::vector<std::unique_ptr<attempt_runner_detail::SearchBase> > spare_;
  alignas(64) std::atomic<attempt_runner_detail::SearchBase*> open_{nullptr};
  std::atomic<std::uint64_t> open_id_{0};  // the open search's id, 0: none
  WakeWord open_word_;                     // moved on when a search opens
  std::atomic<int> open_sleepers_{0};
  std::atomic<bool> stopping_{false};
  std::atomic<int> participants_;  // threads that take part, the caller included
  int window_searches_ = 0;
  int late_in_window_ = 0;
  attempt_runner_detail::Crew crew_;
};

#endif  // LAB_THREADS

}  // namespace lab
