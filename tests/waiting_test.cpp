// The waiting facility, on every platform (under wine for the Windows build): sleepers woken
// once the word moves, and no wake-up lost between a sleeper's test and its sleep, which would
// leave a thread asleep for good; hand-overs run many times so that the window is met.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <thread>
#include <vector>

#include "common/platform/waiting.h"

namespace lab {
namespace {

// Runs `work` on a thread; a run that has not ended within a minute is a thread asleep for
// good: the test fails and the process ends, since that thread cannot be joined.
template <class Work>
void run_within_a_minute(Work work) {
  std::atomic<bool> done{false};
  std::thread runner([&] {
    work();
    done.store(true);
  });
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (!done.load()) {
    if (std::chrono::steady_clock::now() > deadline) {
      std::fprintf(stderr, "a thread is still asleep after a minute: a wake-up was lost\n");
      std::abort();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  runner.join();
}

// Every sleeper of a word wakes once it moves, and none before it; the sleepers of another
// word sleep on. 150 sleepers are more than the Windows build has slots for (128): those
// without one sleep too.
TEST(WakeWord, WakesEverySleeperOfTheWordAndNoOther) {
  run_within_a_minute([] {
    WakeWord moved;
    moved.advance();
    moved.wait_while(0);  // moved already: no sleep
    EXPECT_EQ(moved.load(), 1u);

    for (const int count : {8, 150}) {
      WakeWord word;
      WakeWord other;
      std::atomic<int> awake{0};
      std::atomic<int> other_awake{0};
      std::vector<std::thread> sleepers;
      std::vector<std::thread> other_sleepers;
      for (int i = 0; i < count; ++i) {
        sleepers.emplace_back([&] {
          word.wait_while(0);
          EXPECT_NE(word.load(), 0u);
          awake.fetch_add(1);
        });
      }
      for (int i = 0; i < 2; ++i) {
        other_sleepers.emplace_back([&] {
          other.wait_while(0);
          other_awake.fetch_add(1);
        });
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      EXPECT_EQ(awake.load(), 0) << count;  // nobody leaves before the word moves
      word.advance();
      word.wake_all();
      for (std::thread& sleeper : sleepers) sleeper.join();
      EXPECT_EQ(awake.load(), count);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      EXPECT_EQ(other_awake.load(), 0) << count;
      other.advance();
      other.wake_all();
      for (std::thread& sleeper : other_sleepers) sleeper.join();
      EXPECT_EQ(other_awake.load(), 2);
    }
  });
}

// Two threads hand a turn back and forth, each sleeping on its own word; the other moves it
// and wakes it, often just as it goes to sleep.
TEST(WakeWord, HandsATurnBackAndForthWithoutLosingAWakeUp) {
  run_within_a_minute([] {
    constexpr std::uint32_t kRounds = 20000;
    WakeWord ping;
    WakeWord pong;
    std::thread other([&] {
      for (std::uint32_t round = 0; round < kRounds; ++round) {
        ping.wait_while(round);
        pong.advance();
        pong.wake_all();
      }
    });
    for (std::uint32_t round = 0; round < kRounds; ++round) {
      ping.advance();
      ping.wake_all();
      pong.wait_while(round);
    }
    other.join();
    EXPECT_EQ(ping.load(), kRounds);
    EXPECT_EQ(pong.load(), kRounds);
  });
}

// A bounded queue between a producer and a consumer, as labgen's class pass has one: every
// item arrives once and in order, with both sides sleeping on one condition.
TEST(SleepCondition, CarriesABoundedQueueInOrder) {
  run_within_a_minute([] {
    constexpr int kItems = 50000;
    SleepLock lock;
    SleepCondition changed;
    std::deque<int> queue;
    bool over = false;
    std::vector<int> received;
    std::thread consumer([&] {
      std::unique_lock<SleepLock> held(lock);
      for (;;) {
        changed.wait(held, [&] { return !queue.empty() || over; });
        if (queue.empty()) return;
        received.push_back(queue.front());
        queue.pop_front();
        changed.notify_all();
      }
    });
    for (int item = 0; item < kItems; ++item) {
      std::unique_lock<SleepLock> held(lock);
      changed.wait(held, [&] { return queue.size() < 4; });
      queue.push_back(item);
      held.unlock();
      if (item % 2 == 0) {
        changed.notify_one();
      } else {
        changed.notify_all();
      }
    }
    {
      const std::lock_guard<SleepLock> held(lock);
      over = true;
    }
    changed.notify_all();
    consumer.join();
    ASSERT_EQ(received.size(), static_cast<std::size_t>(kItems));
    for (int item = 0; item < kItems; ++item) {
      ASSERT_EQ(received[static_cast<std::size_t>(item)], item);
    }
  });
}

}  // namespace
}  // namespace lab
