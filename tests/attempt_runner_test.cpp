#include "common/attempt_runner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

#include "common/random_source.h"

namespace lab {
namespace {

// An attempt whose outcome is a function of its index only, as a stream position is.
struct Outcome {
  std::uint64_t index = 0;
  std::uint32_t value = 0;
};

struct ScriptedAttempts {
  std::uint64_t accept_at;   // the first accepted index
  std::uint64_t fail_at;     // an index that fails (kNone for none)
  bool float_fault = false;  // fail by a floating-point fault rather than run_error

  bool operator()(std::uint64_t index, Outcome& out) const {
    // Some work, so that several threads really overlap.
    std::uint32_t state = static_cast<std::uint32_t>(index);
    for (int i = 0; i < 2000; ++i) state = RandomSource::step(state);
    out = Outcome{index, state};
    if (index == fail_at) {
      if (!float_fault) run_error(kErrorRange);
      volatile Extended zero = 0.0L;
      volatile Extended quotient = 1.0L / zero;
      (void)quotient;
    }
    return index >= accept_at && (index - accept_at) % 3 == 0;  // accepts recur after the first
  }
};

constexpr std::uint64_t kNone = attempt_runner_detail::kNone;

TEST(AttemptRunner, FirstEndingIndexInStreamOrder) {
  struct Case {
    const char* what;
    ScriptedAttempts attempts;
    std::uint64_t index;  // the ending index
    int failure;          // 0 when the loop ends by acceptance
  };
  const Case cases[] = {
      {"accept at once", {0, kNone}, 0, 0},
      {"accept late", {997, kNone}, 997, 0},
      {"failure before acceptance", {500, 123}, 123, kErrorRange},
      {"failure after acceptance is never reached", {500, 501}, 500, 0},
      {"failure at the accepted attempt", {40, 40}, 40, kErrorRange},
      {"floating-point fault before acceptance", {300, 299, true}, 299, kErrorDivisionByZero},
      {"floating-point fault beyond acceptance", {300, 301, true}, 300, 0},
  };
  // A long search expected: the workers join from attempt 0, the caller running none alone;
  // a very long one wakes every worker at once.
  for (const int threads : {1, 2, 5, 16}) {
    AttemptRunner runner(threads);
    for (const Case& c : cases) {
      for (const SearchLength length :
           {SearchLength::kShort, SearchLength::kLong, SearchLength::kVeryLong}) {
        SCOPED_TRACE(testing::Message() << c.what << ", threads " << threads << ", length "
                                        << static_cast<int>(length));
        Outcome result;
        try {
          const std::uint64_t index = runner.run(c.attempts, result, 0, length);
          EXPECT_EQ(c.failure, 0);
          EXPECT_EQ(index, c.index);
          Outcome expected;
          c.attempts(c.index, expected);
          EXPECT_EQ(result.index, expected.index);
          EXPECT_EQ(result.value, expected.value);
        } catch (const RunFailure& failure) {
          EXPECT_EQ(failure.number, c.failure);
        }
      }
    }
  }
}

TEST(AttemptRunner, SerialPrefixRunsOnTheCaller) {
  AttemptRunner runner(4);
  const auto caller = std::this_thread::get_id();
  for (const std::uint64_t accept_at : {0ull, 1ull, 2ull, 50ull}) {
    SCOPED_TRACE(accept_at);
    int on_caller_early = 0;
    const auto attempt = [&](std::uint64_t index, Outcome& out) {
      if (index < 2 && std::this_thread::get_id() == caller) ++on_caller_early;
      out = Outcome{index, 0};
      return index == accept_at;
    };
    Outcome result;
    EXPECT_EQ(runner.run(attempt, result, 2), accept_at);
    EXPECT_EQ(result.index, accept_at);
    EXPECT_EQ(on_caller_early, static_cast<int>(std::min<std::uint64_t>(accept_at + 1, 2)));
  }
}

// A worker that loses its processor in mid-attempt must not hold the search up: the caller
// evaluates that attempt itself. Here one attempt blocks on every thread but the caller until
// the search has returned; if the caller waited for it, run() would never return. The caller
// takes over the late worker's whole chunk, so a fault that the worker raised in the same chunk
// before it stalled still ends the loop there. The attempts sit beyond those that the caller
// runs alone before it opens a search.
TEST(AttemptRunner, LateWorkerDoesNotHoldTheSearch) {
  struct Gate {
    std::mutex mutex;
    std::condition_variable changed;
    bool open = false;
    bool worker_blocked = false;
    bool worker_done = false;
  };
  struct Case {
    const char* what;
    std::uint64_t block_at;   // blocks on a worker
    std::uint64_t fault_at;   // divides by zero (kNone for none)
    std::uint64_t accept_at;  // every attempt from here on is accepted
    std::uint64_t index;      // the ending index
    int failure;
  };
  const Case cases[] = {
      {"late worker", 100, kNone, 140, 140, 0},
      {"fault before the stall", 201, 200, 202, 200, kErrorDivisionByZero},
  };
  const auto caller = std::this_thread::get_id();
  AttemptRunner runner(4);
  for (const Case& c : cases) {
    for (int round = 0; round < 20; ++round) {
      SCOPED_TRACE(testing::Message() << c.what << ", round " << round);
      // A gate of its own each round: a late worker of the round before may still reach the
      // blocking attempt after its search has returned, and must not touch this round's flags.
      const auto gate = std::make_shared<Gate>();
      const auto attempt = [gate, caller, c](std::uint64_t index, Outcome& out) {
        out = Outcome{index, 0};
        if (index == c.fault_at) {
          volatile Extended zero = 0.0L;
          volatile Extended quotient = 1.0L / zero;
          (void)quotient;
        }
        if (index == c.block_at && std::this_thread::get_id() != caller) {
          std::unique_lock<std::mutex> lock(gate->mutex);
          gate->worker_blocked = true;
          gate->changed.wait_for(lock, std::chrono::seconds(30), [&] { return gate->open; });
          gate->worker_done = true;
          gate->changed.notify_all();
        }
        return index >= c.accept_at;
      };
      Outcome result;
      try {
        EXPECT_EQ(runner.run(attempt, result), c.index);
        EXPECT_EQ(c.failure, 0);
        EXPECT_EQ(result.index, c.index);
      } catch (const RunFailure& failure) {
        EXPECT_EQ(failure.number, c.failure);
      }
      std::unique_lock<std::mutex> lock(gate->mutex);
      if (gate->worker_blocked) {
        EXPECT_FALSE(gate->worker_done);
      }
      gate->open = true;
      gate->changed.notify_all();
      gate->changed.wait(lock, [&] { return !gate->worker_blocked || gate->worker_done; });
    }
  }
}

TEST(AttemptRunner, ManySearchesInARow) {
  AttemptRunner runner(4);
  for (std::uint64_t accept_at = 0; accept_at < 400; ++accept_at) {
    const ScriptedAttempts attempts{accept_at, kNone};
    Outcome result;
    ASSERT_EQ(runner.run(attempts, result), accept_at);
    ASSERT_EQ(result.index, accept_at);
  }
}

}  // namespace
}  // namespace lab
