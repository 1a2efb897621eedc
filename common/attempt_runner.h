// AttemptRunner: the attempts of a rejection loop evaluated several at once.
//
// Where every attempt starts at a stream position known in advance (attempt i of lab1's column
// stages starts 364 draws after attempt i - 1), attempts 0, 1, 2, ... can run side by side on
// worker threads. run() returns the least index that ends the loop, as the plain order would
// meet it: the first accepted attempt, or the first that fails with a RunFailure, which run()
// then throws on the calling thread. Attempts beyond that index may have run as well; their
// results and their failures are discarded, since the plain order never reaches them.
//
// An attempt is a pure function of its index, so the caller does not wait for a worker that
// lost its processor in mid-attempt (on a busy or virtual machine that can take milliseconds):
// it evaluates that attempt itself and goes on. The search lives on, shared, until the late
// worker is done with it; the attempt is therefore copied into it and must own what it reads.
//
// Workers wait for the next search spinning for at most about 0.05 ms, which bridges the serial
// work between the searches of one run, and then sleep on a condition variable, so an idle
// runner burns no processor time. When workers keep losing their processors (a machine busy
// with other work, or a virtual one given less time than it has processors), fewer of them take
// part, so that the rest sleep instead of spinning. With one thread the caller runs the
// attempts in order.
//
// Built with LAB_THREADS=0 the runner starts no threads: every search runs on the caller, in
// order, for platforms without threads.
#pragma once

#ifndef LAB_THREADS
#define LAB_THREADS 1
#endif

#include <cstdint>
#include <limits>

#include "common/checks.h"
#include "common/failure.h"

#if LAB_THREADS
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>
#endif

namespace lab {

#if !LAB_THREADS

namespace attempt_runner_detail {
inline constexpr std::uint64_t kNone = std::numeric_limits<std::uint64_t>::max();
}  // namespace attempt_runner_detail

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
    for (std::uint64_t index = 0;; ++index) {
      const bool accepted = attempt(index, result);
      check_fp();
      if (accepted) return index;
    }
  }
};

#else

namespace attempt_runner_detail {

inline constexpr std::uint64_t kNone = std::numeric_limits<std::uint64_t>::max();

// How long the caller waits for a worker's attempt before it evaluates that attempt itself.
// An attempt of the programs' loops takes from about 0.15 us (screened out) to a microsecond.
inline constexpr std::uint64_t kBackupTicks = 30000;  // about 10 us at 3 GHz

// One search of the runner, shared by the caller and the workers that join it.
class SearchBase {
 public:
  explicit SearchBase(std::uint64_t id) : id_(id) {}
  virtual ~SearchBase() = default;
  std::uint64_t id() const { return id_; }
  // Takes attempts until none below the ending index is left to take.
  virtual void work(int thread) = 0;
  // The caller's part after work(): every attempt below the ending index is done, by its
  // worker or, if that worker is slow, by the caller. True when a worker was that slow.
  virtual bool finish() = 0;

 private:
  std::uint64_t id_;
};

template <class Result, class Attempt>
class Search final : public SearchBase {
 public:
  Search(std::uint64_t id, const Attempt& attempt, int threads, std::uint64_t first)
      : SearchBase(id),
        attempt_(attempt),
        first_(first),
        slots_(static_cast<std::size_t>(threads)) {}

  // Attempts are taken a chunk at a time, so that the threads meet less often on the shared
  // counter. The first chunks are short, so that a short search (half of lab1's end within 50
  // attempts) is spread over all threads; the later ones long: with attempts of 0.15 us, a
  // chunk of 16 keeps the meeting to one in about 2.5 us per thread.
  void work(int thread) override {
    Slot& slot = slots_[static_cast<std::size_t>(thread)];
    for (;;) {
      // A chunk is shown in the slot before it is taken, so that every taken attempt not yet
      // done is accounted for: the slot's index and the rest of its chunk (a shown chunk that
      // another thread took instead costs at most one chunk evaluated twice).
      std::uint64_t chunk = next_chunk_.load();
      for (;;) {
        slot.index.store(first_ + chunk_begin(chunk));
        if (next_chunk_.compare_exchange_weak(chunk, chunk + 1)) break;
      }
      const std::uint64_t chunk_end = first_ + chunk_begin(chunk + 1);
      for (std::uint64_t index = first_ + chunk_begin(chunk); index < chunk_end; ++index) {
        if (index >= end_.load()) {
          slot.index.store(kNone);
          return;
        }
        slot.index.store(index);
        if (evaluate(index, slot.result)) {
          slot.index.store(kNone);
          return;
        }
      }
    }
  }

  bool finish() override {
    bool late = false;
    for (std::size_t thread = 1; thread < slots_.size(); ++thread) {
      const std::uint64_t deadline = __builtin_ia32_rdtsc() + kBackupTicks;
      for (;;) {
        const std::uint64_t index = slots_[thread].index.load();
        if (index == kNone || index >= end_.load()) break;
        if (__builtin_ia32_rdtsc() >= deadline) {
          // The late worker's attempt and the rest of its chunk, up to the ending index.
          const std::uint64_t chunk_end = first_ + chunk_begin(chunk_of(index - first_) + 1);
          for (std::uint64_t i = index; i < chunk_end && i < end_.load(); ++i) {
            if (evaluate(i, slots_[0].result)) break;
          }
          late = true;
          break;
        }
        __builtin_ia32_pause();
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
  struct alignas(64) Slot {
    std::atomic<std::uint64_t> index{kNone};
    Result result{};
  };

  // Runs attempt `index`; true when it ends the loop (accepted or failed).
  bool evaluate(std::uint64_t index, Result& out) {
    try {
      const bool accepted = attempt_(index, out);
      check_fp();
      if (!accepted) return false;
      const std::lock_guard<std::mutex> lock(mutex_);
      if (claim(index)) {
        result_ = out;
        failed_ = false;
      }
    } catch (const RunFailure& failure) {
      const std::lock_guard<std::mutex> lock(mutex_);
      if (claim(index)) {
        failed_ = true;
        failure_ = failure;
      }
    }
    return true;
  }

  // Records that `index` ends the loop, unless a smaller index already does.
  bool claim(std::uint64_t index) {
    std::uint64_t seen = end_.load();
    while (index < seen && !end_.compare_exchange_weak(seen, index)) {
    }
    return index < seen;
  }

  // Chunk c covers the attempts chunk_begin(c) .. chunk_begin(c + 1) - 1 after the first: 16
  // chunks of 4, then chunks of 16.
  static constexpr std::uint64_t kShortChunk = 4;
  static constexpr std::uint64_t kShortChunks = 16;
  static constexpr std::uint64_t kLongChunk = 16;
  static constexpr std::uint64_t kShortSpan = kShortChunk * kShortChunks;
  static constexpr std::uint64_t chunk_begin(std::uint64_t chunk) {
    return chunk < kShortChunks ? chunk * kShortChunk
                                : kShortSpan + ((chunk - kShortChunks) * kLongChunk);
  }
  // The chunk that holds the attempt `offset` after the first.
  static constexpr std::uint64_t chunk_of(std::uint64_t offset) {
    return offset < kShortSpan ? offset / kShortChunk
                               : kShortChunks + ((offset - kShortSpan) / kLongChunk);
  }

  const Attempt attempt_;
  const std::uint64_t first_;
  std::vector<Slot> slots_;
  alignas(64) std::atomic<std::uint64_t> next_chunk_{0};
  alignas(64) std::atomic<std::uint64_t> end_{kNone};  // least ending index found so far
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

  // The runner that the programs use: one thread per processor that this process may use.
  static AttemptRunner& shared();
  // Replaces the shared runner's thread count (tests; 1 restores the plain order).
  static void set_shared_threads(int threads);

  // Runs attempt(i, out) -> accepted for i = 0, 1, ... until the least ending index is known;
  // copies that attempt's `out` into `result` and returns its index. Each attempt is followed
  // by a test of the floating-point faults, on the thread that ran it. The first
  // `serial_prefix` attempts run on the caller alone, for loops that mostly end at once.
  template <class Result, class Attempt>
  std::uint64_t run(const Attempt& attempt, Result& result, std::uint64_t serial_prefix = 0) {
    for (std::uint64_t index = 0; workers_.empty() || index < serial_prefix; ++index) {
      const bool accepted = attempt(index, result);
      check_fp();
      if (accepted) return index;
    }
    const auto search = std::make_shared<attempt_runner_detail::Search<Result, Attempt>>(
        ++searches_, attempt, threads(), serial_prefix);
    dispatch(search);
    return search->outcome(result);
  }

 private:
  void worker_main(int thread);
  // Opens the search to the workers, takes part in it and finishes it on the caller.
  void dispatch(const std::shared_ptr<attempt_runner_detail::SearchBase>& search);
  void adapt_participants(bool late);

  // Each worker finds the open search in a mailbox of its own, so that joining a search does
  // not make the workers queue on one lock.
  struct alignas(64) Mailbox {
    std::mutex mutex;
    std::shared_ptr<attempt_runner_detail::SearchBase> search;
  };

  std::vector<std::thread> workers_;
  std::vector<Mailbox> mailboxes_;  // index 0 unused: the caller
  std::uint64_t searches_ = 0;
  std::atomic<std::uint64_t> open_{0};  // the id of the search open for joining, 0: none
  std::atomic<int> sleepers_{0};
  std::atomic<bool> stopping_{false};
  std::atomic<int> participants_;  // threads that take part, the caller included
  int quick_searches_ = 0;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable parked_;  // workers beyond participants_ wait here
};

#endif  // LAB_THREADS

}  // namespace lab
