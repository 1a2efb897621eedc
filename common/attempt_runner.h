// AttemptRunner: the attempts of a rejection loop evaluated several at once.
//
// Where every attempt starts at a stream position known in advance (attempt i of lab1's column
// stages starts 364 draws after attempt i - 1), attempts 0, 1, 2, ... can run side by side on
// worker threads. run() returns the least index that ends the loop, as the plain order would
// meet it: the first accepted attempt, or the first that fails with a RunFailure, which run()
// then throws on the calling thread. Attempts beyond that index may have run as well; their
// results and their failures are discarded, since the plain order never reaches them.
//
// Workers wait for work on a condition variable after a short spin, so an idle runner burns no
// processor time. With one thread the caller runs the attempts in order by itself.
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
  // by a test of the floating-point faults, on the thread that ran it.
  template <class Result, class Attempt>
  std::uint64_t run(Attempt& attempt, Result& result);

 private:
  struct Job {
    void (*work)(void* context, int worker);
    void* context;
  };

  void worker_main(int worker);
  void dispatch(Job job);  // runs job on every worker and on the caller, returns when all are done

  std::vector<std::thread> workers_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable done_;
  Job job_{};
  std::atomic<std::uint64_t> generation_{0};
  std::atomic<int> running_{0};
  bool stopping_ = false;
};

namespace attempt_runner_detail {

inline constexpr std::uint64_t kNone = std::numeric_limits<std::uint64_t>::max();

template <class Result, class Attempt>
struct Search {
  Attempt* attempt;
  std::vector<Result> scratch;  // one per thread
  std::atomic<std::uint64_t> next{0};
  std::atomic<std::uint64_t> end{kNone};  // least ending index found so far
  std::mutex mutex;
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
    Result& out = search.scratch[static_cast<std::size_t>(worker)];
    for (;;) {
      const std::uint64_t index = search.next.fetch_add(1);
      if (index >= search.end.load()) return;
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
std::uint64_t AttemptRunner::run(Attempt& attempt, Result& result) {
  if (workers_.empty()) {
    for (std::uint64_t index = 0;; ++index) {
      const bool accepted = attempt(index, result);
      check_fp();
      if (accepted) return index;
    }
  }
  attempt_runner_detail::Search<Result, Attempt> search;
  search.attempt = &attempt;
  search.scratch.resize(static_cast<std::size_t>(threads()));
  search.result = &result;
  dispatch(Job{&attempt_runner_detail::Search<Result, Attempt>::work, &search});
  if (search.failed) throw search.failure;
  return search.end.load();
}

}  // namespace lab
