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

// Runs `work` on a thread while `steps()`, a count of the work done so far, keeps moving: a
// minute without a step is a thread asleep for good, and the test fails and the process ends,
// since that thread cannot be joined. A slow run is not one: on a machine of two processors,
// busy with other tests and emulating another processor, a hand-over takes milliseconds.
template <class Work, class Steps>
void run_while_it_moves(Work work, Steps steps) {
  std::atomic<bool> done{false};
  std::thread runner([&] {
    work();
    done.store(true);
  });
  auto last = steps();
  auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (!done.load()) {
    const auto now = std::chrono::steady_clock::now();
    if (const auto current = steps(); current != last) {
      last = current;
      deadline = now + std::chrono::minutes(1);
    } else if (now > deadline) {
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
  std::atomic<int> woken{0};
  run_while_it_moves(
      [&] {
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
              woken.fetch_add(1);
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
          woken.fetch_add(2);
        }
      },
      [&] { return woken.load(); });
}

// Two threads hand a turn back and forth, each sleeping on its own word; the other moves it
// and wakes it, often just as it goes to sleep.
TEST(WakeWord, HandsATurnBackAndForthWithoutLosingAWakeUp) {
  constexpr std::uint32_t kRounds = 20000;
  WakeWord ping;
  WakeWord pong;
  run_while_it_moves(
      [&] {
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
      },
      [&] { return ping.load() + pong.load(); });
}

// A bounded queue between a producer and a consumer, as labgen's class pass has one: every
// item arrives once and in order, with both sides sleeping on one condition.
TEST(SleepCondition, CarriesABoundedQueueInOrder) {
  std::atomic<int> sent{0};
  run_while_it_moves(
      [&] {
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
          sent.fetch_add(1);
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
      },
      [&] { return sent.load(); });
}

}  // namespace
}  // namespace lab
