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
// for a bounded time. The others sleep until a search grows long, when the thread that takes
// its attempts past a threshold wakes them. Threads take attempts in chunks from one shared
// counter, and test the floating-point faults once per chunk: a chunk that raised one is run
// again attempt by attempt, testing after each, which names the attempt the plain order would.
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

#include "common/checks.h"
#include "common/failure.h"

#if LAB_THREADS
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>
#endif

namespace lab {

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

// Runs attempts begin, begin + 1, ... below `end` on this thread until one ends the loop, or
// until stop(index) says that the attempts from `index` on are not needed. The fault flags,
// clear on entry, are tested once at the end; when one is raised the attempts run again, one
// by one with a test after each, so that the fault is charged to the attempt that raised it.
template <class Result, class Attempt, class Stop>
BlockEnd run_block(const Attempt& attempt, std::uint64_t begin, std::uint64_t end, Result& out,
                   Stop stop) {
  std::uint64_t index = begin;
  bool threw = false;
  RunFailure failure{};
  try {
    for (; index < end; ++index) {
      if (stop(index)) {
        end = index;
        break;
      }
      if (attempt(index, out)) break;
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
      const bool accepted = attempt(i, out);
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
  if (raised_fp_faults() != 0) {
    // A fault pending before the loop: the plain order reports it after attempt 0.
    const bool accepted = attempt(0, result);
    check_attempt();
    if (accepted) return 0;
  }
  for (std::uint64_t begin = 0;; begin += kBlock) {
    const BlockEnd block =
        run_block(attempt, begin, begin + kBlock, result, [](std::uint64_t) { return false; });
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
  std::uint64_t run(const Attempt& attempt, Result& result, std::uint64_t /*serial_prefix*/ = 0) {
    return attempt_runner_detail::run_in_order(attempt, result);
  }
};

#else

namespace attempt_runner_detail {

// A cycle counter for short bounded waits: cheaper than the clock, which a preloaded time
// library may also slow down. About 3 GHz on x86-64; the bounds below are counted in it.
inline std::uint64_t ticks() {
#if defined(__x86_64__) || defined(__i386__)
  return __builtin_ia32_rdtsc();
#elif defined(__aarch64__)
  std::uint64_t count;
  asm volatile("mrs %0, cntvct_el0" : "=r"(count));
  return count * 64;  // the generic timer runs at tens of MHz
#else
  return static_cast<std::uint64_t>(
      std::chrono::steady_clock::now().time_since_epoch().count() * 3);
#endif
}

inline void relax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#elif defined(__aarch64__)
  asm volatile("yield");
#endif
}

// How long the caller waits for a worker's attempt before it evaluates that attempt itself.
// An attempt of the programs' loops takes from about 0.15 us (screened out) to a microsecond.
inline constexpr std::uint64_t kBackupTicks = 30000;  // about 10 us

// Nanoseconds of the steady clock and of processor time, of the process and of the calling
// thread (-1 where they cannot be read).
struct Times {
  std::int64_t wall = 0;
  std::int64_t process = -1;
  std::int64_t caller = -1;
};

// The workers' shared state that a search reaches: it wakes the sleeping ones when it grows
// long (the thread that takes the first attempt past the threshold calls wake_all()).
class Crew {
 public:
  void wake_all();  // attempt_runner.cpp
  std::atomic<std::uint32_t> long_word{0};  // bumped when a search grows long
  std::atomic<int> long_sleepers{0};
};

// One search of the runner, shared by the caller and the workers that join it.
class SearchBase {
 public:
  explicit SearchBase(std::uint64_t id) : id_(id) {}
  virtual ~SearchBase() = default;
  std::uint64_t id() const { return id_; }
  // Takes chunks of attempts until none below the ending index is left to take.
  virtual void work(int thread) = 0;
  // The caller's part after work(): every attempt below the ending index is done, by its
  // worker or, if that worker is slow, by the caller. True when a worker was that slow.
  virtual bool finish() = 0;

 private:
  std::uint64_t id_;
};

namespace chunk_layout {

// Chunk c covers the attempts chunk_begin(c) .. chunk_begin(c + 1) - 1 after the first. The
// chunks grow with the search: 8 attempts up to 128, 16 up to 512, 32 up to 2048, then 64.
// Every chunk taken costs a meeting on the shared counter (a cache line that moves between
// processors, a good part of a microsecond), and the end of a search waits for the chunks in
// progress below its end (half a chunk on average), so short chunks spread a search of
// moderate length over the threads, and long ones spare long searches most meetings.
struct Tier {
  std::uint64_t begin;       // the first attempt of the tier, after the first
  std::uint64_t chunk_size;  // attempts in each of its chunks
  std::uint64_t first_chunk;
};
inline constexpr Tier kTiers[] = {{0, 8, 0}, {128, 16, 16}, {512, 32, 40}, {2048, 64, 88}};
constexpr std::uint64_t chunk_begin(std::uint64_t chunk) {
  const Tier* tier = &kTiers[0];
  for (const Tier& t : kTiers) {
    if (chunk >= t.first_chunk) tier = &t;
  }
  return tier->begin + ((chunk - tier->first_chunk) * tier->chunk_size);
}
// The chunk that holds the attempt `offset` after the first.
constexpr std::uint64_t chunk_of(std::uint64_t offset) {
  const Tier* tier = &kTiers[0];
  for (const Tier& t : kTiers) {
    if (offset >= t.begin) tier = &t;
  }
  return tier->first_chunk + ((offset - tier->begin) / tier->chunk_size);
}
constexpr bool chunks_fit() {
  for (std::size_t t = 1; t < std::size(kTiers); ++t) {
    const Tier& before = kTiers[t - 1];
    if (before.begin + ((kTiers[t].first_chunk - before.first_chunk) * before.chunk_size) !=
        kTiers[t].begin) {
      return false;
    }
  }
  for (std::uint64_t offset = 0; offset < 5000; ++offset) {
    const std::uint64_t chunk = chunk_of(offset);
    if (offset < chunk_begin(chunk) || offset >= chunk_begin(chunk + 1)) return false;
  }
  return true;
}
static_assert(chunks_fit(), "each tier starts where the one before ends");

}  // namespace chunk_layout

template <class Result, class Attempt>
class Search final : public SearchBase {
 public:
  Search(std::uint64_t id, const Attempt& attempt, int threads, std::uint64_t first,
         std::uint64_t wake_at, Crew* crew)
      : SearchBase(id),
        attempt_(attempt),
        first_(first),
        wake_chunk_(chunk_of(wake_at < first ? 0 : wake_at - first)),
        crew_(crew),
        slots_(static_cast<std::size_t>(threads)) {}

  void work(int thread) override {
    Slot& slot = slots_[static_cast<std::size_t>(thread)];
    Result out{};
    for (;;) {
      // A chunk is shown in the slot before it is taken, and stays shown until its attempts
      // are done and their faults tested, so that every taken attempt whose outcome is not yet
      // known is accounted for (a shown chunk that another thread took instead costs at most
      // one chunk evaluated twice).
      // (The taking exchange orders the showing store before it for every thread that takes
      // a later chunk, the caller included.)
      std::uint64_t chunk = next_chunk_.load(std::memory_order_relaxed);
      for (;;) {
        slot.index.store(first_ + chunk_begin(chunk), std::memory_order_relaxed);
        if (next_chunk_.compare_exchange_weak(chunk, chunk + 1, std::memory_order_acq_rel,
                                              std::memory_order_relaxed)) {
          break;
        }
      }
      // The first worker to take a chunk past the threshold wakes the sleeping workers; the
      // caller, whose chunks hold the search's end up, leaves the system call to the workers.
      if (thread != 0 && chunk >= wake_chunk_ && !woken_.load(std::memory_order_relaxed) &&
          !woken_.exchange(true)) {
        crew_->wake_all();
      }
      const std::uint64_t begin = first_ + chunk_begin(chunk);
      const std::uint64_t end = first_ + chunk_begin(chunk + 1);
      const BlockEnd block = run_block(attempt_, begin, end, out, [&](std::uint64_t i) {
        return i >= end_.load(std::memory_order_acquire);
      });
      if (block.index != kNone) {
        record(block, out);
        slot.index.store(kNone);
        return;
      }
      if (end >= end_.load()) {
        slot.index.store(kNone);
        return;
      }
    }
  }

  bool finish() override {
    bool late = false;
    for (std::size_t thread = 1; thread < slots_.size(); ++thread) {
      const std::uint64_t deadline = ticks() + kBackupTicks;
      for (;;) {
        const std::uint64_t index = slots_[thread].index.load(std::memory_order_acquire);
        if (index == kNone || index >= end_.load()) break;
        if (ticks() >= deadline) {
          // The late worker's chunk, up to the ending index.
          const std::uint64_t chunk_end = first_ + chunk_begin(chunk_of(index - first_) + 1);
          Result out{};
          const BlockEnd block = run_block(attempt_, index, chunk_end, out,
                                           [&](std::uint64_t i) { return i >= end_.load(); });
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
    const std::lock_guard<std::mutex> lock(mutex_);
    if (failed_) throw failure_;
    result = result_;
    return end_.load();
  }

 private:
  // What a thread shows of its progress: the first attempt of the chunk it is in, or kNone.
  struct alignas(64) Slot {
    std::atomic<std::uint64_t> index{kNone};
  };

  // Records the block's ending attempt, unless a smaller index already ends the loop.
  void record(const BlockEnd& block, const Result& out) {
    const std::lock_guard<std::mutex> lock(mutex_);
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

  static constexpr std::uint64_t chunk_begin(std::uint64_t chunk) {
    return chunk_layout::chunk_begin(chunk);
  }
  static constexpr std::uint64_t chunk_of(std::uint64_t offset) {
    return chunk_layout::chunk_of(offset);
  }

  const Attempt attempt_;
  const std::uint64_t first_;
  const std::uint64_t wake_chunk_;
  Crew* const crew_;
  std::vector<Slot> slots_;
  alignas(64) std::atomic<std::uint64_t> next_chunk_{0};
  alignas(64) std::atomic<std::uint64_t> end_{kNone};  // least ending index found so far
  std::atomic<bool> woken_{false};
  alignas(64) std::mutex mutex_;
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

  // Runs attempt(i, out) -> accepted for i = 0, 1, ... until the least ending index is known;
  // copies that attempt's `out` into `result` and returns its index. The floating-point
  // faults that an attempt raises end the loop at that attempt, on the thread that ran it.
  // The first max(serial_prefix, solo attempts) attempts run on the caller alone. One thread
  // at a time calls run() on a runner.
  template <class Result, class Attempt>
  std::uint64_t run(const Attempt& attempt, Result& result, std::uint64_t serial_prefix = 0) {
    using namespace attempt_runner_detail;
    if (workers_.empty()) return run_in_order(attempt, result);
    const std::uint64_t solo = serial_prefix > solo_ ? serial_prefix : solo_;
    std::uint64_t begin = 0;
    if (raised_fp_faults() != 0) {
      // A fault pending before the loop: the plain order reports it after attempt 0.
      const bool accepted = attempt(0, result);
      check_attempt();
      if (accepted) return 0;
      begin = 1;
    }
    if (begin < solo) {
      const std::uint64_t started = ticks();
      const BlockEnd block =
          run_block(attempt, begin, solo, result, [](std::uint64_t) { return false; });
      if (block.failed) throw block.failure;
      if (block.index != kNone) return block.index;
      // A block of rejected attempts on one thread: what an attempt costs, for the budget.
      solo_ticks_ += ticks() - started;
      solo_attempts_ += solo - begin;
      begin = solo;
    }
    const auto search = std::make_shared<Search<Result, Attempt>>(
        ++searches_, attempt, threads(), begin, wake_at_, &crew_);
    const std::uint64_t started = ticks();
    dispatch(search);
    const std::uint64_t index = search->outcome(result);
    search_ticks_ += ticks() - started;
    searched_attempts_ += index + 1 - begin;
    if (searches_ % kBudgetWindow == 0) adapt_hot_workers();
    return index;
  }

 private:
  void worker_main(int thread);
  // Opens the search to the workers, takes part in it and finishes it on the caller.
  void dispatch(const std::shared_ptr<attempt_runner_detail::SearchBase>& search);
  void adapt_participants(bool late);
  void adapt_hot_workers();
  std::shared_ptr<attempt_runner_detail::SearchBase> open_search();

  struct Account {
    std::uint64_t solo_ticks = 0;
    std::uint64_t solo_attempts = 0;
    std::uint64_t search_ticks = 0;
    std::uint64_t searched_attempts = 0;
  };

  std::vector<std::thread> workers_;
  std::uint64_t solo_;     // attempts the caller runs alone before it opens a search
  std::uint64_t wake_at_;  // the attempt past which a search wakes the sleeping workers
  // Each worker's ticks spent waiting for a search and in searches, written by the worker.
  struct alignas(64) Ledger {
    std::atomic<std::uint64_t> spun{0};
    std::atomic<std::uint64_t> worked{0};
  };
  static constexpr std::uint64_t kBudgetWindow = 512;  // searches
  std::vector<Ledger> ledgers_;  // index 0 unused: the caller
  std::atomic<int> hot_;         // workers 1 .. hot_ spin between searches; the rest sleep
  // The caller's account of the work, for the budget: ticks and attempts of its blocks run
  // alone, ticks in searches and the attempts that the plain order would have run in them.
  std::uint64_t solo_ticks_ = 0;
  std::uint64_t solo_attempts_ = 0;
  std::uint64_t search_ticks_ = 0;
  std::uint64_t searched_attempts_ = 0;
  Account account_before_;
  double attempt_ns_ = 0;  // the latest estimate of one attempt's cost
  std::uint64_t window_start_ = 0;
  attempt_runner_detail::Times times_before_;
  std::uint64_t spun_before_ = 0;
  std::uint64_t worked_before_ = 0;
  std::uint64_t searches_ = 0;
  std::mutex open_mutex_;  // guards open_
  std::shared_ptr<attempt_runner_detail::SearchBase> open_;
  alignas(64) std::atomic<std::uint64_t> open_id_{0};  // the open search's id, 0: none
  std::atomic<std::uint32_t> open_word_{0};           // bumped when a search opens
  std::atomic<int> open_sleepers_{0};
  std::atomic<bool> stopping_{false};
  std::atomic<int> participants_;  // threads that take part, the caller included
  int window_searches_ = 0;
  int late_in_window_ = 0;
  attempt_runner_detail::Crew crew_;
};

#endif  // LAB_THREADS

}  // namespace lab
