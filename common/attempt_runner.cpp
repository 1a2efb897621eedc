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

// How long a worker or the caller spins on a change before it sleeps: long enough to bridge
// the serial stretch between two searches of one run, short against any wait for input.
constexpr int kSpinRounds = 4000;

inline void cpu_relax() { __builtin_ia32_pause(); }

}  // namespace

AttemptRunner::AttemptRunner(int threads) {
  for (int worker = 1; worker < threads; ++worker) {
    workers_.emplace_back([this, worker] { worker_main(worker); });
  }
}

AttemptRunner::~AttemptRunner() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
    generation_.fetch_add(1);
  }
  wake_.notify_all();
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
  std::uint64_t seen = 0;
  for (;;) {
    int spins = 0;
    while (generation_.load(std::memory_order_acquire) == seen && spins < kSpinRounds) {
      cpu_relax();
      ++spins;
    }
    Job job;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [&] { return generation_.load() != seen; });
      seen = generation_.load();
      if (stopping_) return;
      job = job_;
    }
    job.work(job.context, worker);
    if (running_.fetch_sub(1) == 1) {
      const std::lock_guard<std::mutex> lock(mutex_);
      done_.notify_one();
    }
  }
}

void AttemptRunner::dispatch(Job job) {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    job_ = job;
    running_.store(static_cast<int>(workers_.size()));
    generation_.fetch_add(1, std::memory_order_release);
  }
  wake_.notify_all();
  job.work(job.context, 0);
  int spins = 0;
  while (running_.load(std::memory_order_acquire) != 0 && spins < kSpinRounds) {
    cpu_relax();
    ++spins;
  }
  std::unique_lock<std::mutex> lock(mutex_);
  done_.wait(lock, [&] { return running_.load() == 0; });
}

}  // namespace lab
