// AttemptRunner: the attempts of a rejection loop evaluated several at once.
//
// Where every attempt starts at a stream position known in advance (attempt i of lab1's column
// stages starts 364 draws after attempt i - 1), attempts 0, 1, 2, ... can run side by side on
// worker threads. run() returns the least index that ends the loop, as the plain order would
// meet it: the first accepted attempt, or the first that fails with a RunFailure, which run()
// then throws on the calling thread. Attempts beyond that index may have run as well; their
// results and their failures are discarded, since the plain order never reaches them.
//
// Workers wait for the next search spinning for at most 0.2 ms, which bridges the serial work
// between the searches of one run, and then sleep on a condition variable, so an idle runner
// burns no processor time. On a machine busy with other work the runner lets fewer workers take
// part, since one that loses its processor in mid-attempt holds its search up. With one thread
// the caller runs the attempts in order by itself.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <limits>
#include <mutex>
#include <thread>
#include <vector>

#include "common/checks.h"
#include "common/failure.h"

namespace lab {

class AttemptRunner {
 public:
  // `threads` counts the calling thread; 1 runs every attempt in order on the caller.
  explicit AttemptRunner(int threads);
  ~AttemptRunner();
  AttemptRunner(const AttemptRunner&) = delete;
  AttemptRunner& operator=(const AttemptRunner&) = delete;

  int threads() const { return static_cast<int>(workers_.size()) + 1; }

  // The runner that the programs use: one thread per processor that this process may use.
  static AttemptRunner& shared();
  // Replaces the shared runner's thread count (tests; 1 restores the plain order).
  static void set_shared_threads(int threads);

  // Runs attempt(i, out) -> accepted for i = 0, 1, ... until the least ending index is known;
  // copies that attempt's `out` into `result` and returns its index. Each attempt is followed
  // by a test of the floating-point faults, on the thread that ran it. The first
  // `serial_prefix` attempts run on the caller alone, for loops that mostly end at once.
  template <class Result, class Attempt>
  std::uint64_t run(Attempt& attempt, Result& result, std::uint64_t serial_prefix = 0);

 private:
  struct Job {
    void (*work)(void* context, int worker);
    void* context;
  };

  void worker_main(int worker);
  // Runs job on the caller and on whichever workers join it while it is open; returns when
  // the caller's part is done and no worker is inside the job any more. A worker that is
  // asleep or slow to start does not hold the search up: it simply does not join.
  void dispatch(Job job);
  void adapt_participants(std::uint64_t tail_ticks);

  std::vector<std::thread> workers_;
  Job job_{};  // written only while no search is open and no worker is inside one
  std::atomic<std::uint64_t> open_{0};   // the number of the search open for joining, 0: none
  std::uint64_t searches_ = 0;
  std::atomic<int> inside_{0};           // workers inside the open or the last search
  std::atomic<int> sleepers_{0};
  std::atomic<bool> caller_waiting_{false};
  std::atomic<bool> stopping_{false};
  std::atomic<int> participants_;  // threads that take part, the caller included
  int quick_searches_ = 0;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable done_;
  std::condition_variable parked_;  // workers beyond participants_ wait here
};

namespace attempt_runner_detail {

inline constexpr std::uint64_t kNone = std::numeric_limits<std::uint64_t>::max();

// Attempts are taken kChunk at a time, so that threads meet less often on the shared counter.
inline constexpr std::uint64_t kChunk = 2;

// One result slot per thread, each on cache lines of its own.
template <class Result>
struct alignas(64) Slot {
  Result result;
};

template <class Result, class Attempt>
struct Search {
  Attempt* attempt;
  std::vector<Slot<Result>> scratch;  // one per thread
  alignas(64) std::atomic<std::uint64_t> next{0};
  alignas(64) std::atomic<std::uint64_t> end{kNone};  // least ending index found so far
  alignas(64) std::mutex mutex;
  Result* result;
  bool failed = false;
  RunFailure failure{};

  // Records that `index` ends the loop, unless a smaller index already does.
  bool claim(std::uint64_t index) {
    std::uint64_t seen = end.load();
    while (index < seen && !end.compare_exchange_weak(seen, index)) {
    }
    return index < seen;
  }

  static void work(void* context, int worker) {
    auto& search = *static_cast<Search*>(context);
    Result& out = search.scratch[static_cast<std::size_t>(worker)].result;
    std::uint64_t index = 0;
    std::uint64_t chunk_end = 0;
    for (;; ++index) {
      if (index == chunk_end) {
        index = search.next.fetch_add(kChunk);
        chunk_end = index + kChunk;
      }
      if (index >= search.end.load(std::memory_order_relaxed)) return;
      try {
        const bool accepted = (*search.attempt)(index, out);
        check_fp();
        if (!accepted) continue;
        const std::lock_guard<std::mutex> lock(search.mutex);
        if (search.claim(index)) {
          *search.result = out;
          search.failed = false;
        }
      } catch (const RunFailure& failure) {
        const std::lock_guard<std::mutex> lock(search.mutex);
        if (search.claim(index)) {
          search.failed = true;
          search.failure = failure;
        }
      }
      return;
    }
  }
};

}  // namespace attempt_runner_detail

template <class Result, class Attempt>
std::uint64_t AttemptRunner::run(Attempt& attempt, Result& result, std::uint64_t serial_prefix) {
  for (std::uint64_t index = 0; workers_.empty() || index < serial_prefix; ++index) {
    const bool accepted = attempt(index, result);
    check_fp();
    if (accepted) return index;
  }
  attempt_runner_detail::Search<Result, Attempt> search;
  search.next.store(serial_prefix);
  search.attempt = &attempt;
  search.scratch.resize(static_cast<std::size_t>(threads()));
  search.result = &result;
  dispatch(Job{&attempt_runner_detail::Search<Result, Attempt>::work, &search});
  if (search.failed) throw search.failure;
  return search.end.load();
}

}  // namespace lab
