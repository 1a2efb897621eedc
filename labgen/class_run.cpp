#include "labgen/class_run.h"

#include <algorithm>
#include <cassert>
#include <cfenv>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <type_traits>
#include <variant>

#include "common/checks.h"
#include "common/fpu.h"
#include "common/run_frame.h"
#include "labgen/table_text.h"

namespace labgen {
namespace {

bool (*g_interrupted)() = nullptr;

void stop_if_interrupted() {
  if (g_interrupted != nullptr && g_interrupted()) throw Interrupted{};
}

// An outcome on its way to the sink, with the table whose text it still needs.
struct Pending {
  VariantOutcome outcome;
  std::variant<std::monostate, lab::Lab1Table, lab::Lab5Table, lab::Lab67Table> table;
};

// The file's bytes of an outcome's table, for the sink.
void format_table(Pending& pending) {
  std::visit(
      [&](const auto& table) {
        if constexpr (!std::is_same_v<std::decay_t<decltype(table)>, std::monostate>) {
          pending.outcome.text = table_text(table);
        }
      },
      pending.table);
}

#if defined(LAB_THREADS) && !LAB_THREADS

// Without threads (a build with LAB_THREADS off) the sink runs on the generator's thread, one
// outcome at a time; the floating-point flags of its work are put back as they were, so that
// nothing of it reaches the generator's fault tests.
class SinkThread {
 public:
  explicit SinkThread(const OutcomeSink& sink) : sink_(sink) {}

  void push(Pending pending) {
    const lab::SavedFpFlags flags = lab::save_fp_flags();
    format_table(pending);
    sink_(pending.outcome);
    lab::restore_fp_flags(flags);
  }

  void finish() {}

 private:
  const OutcomeSink& sink_;
};

#else

// Runs the sink on a thread of its own, in the order of the outcomes, so that formatting the
// tables and writing files and key records overlap the generator calls instead of holding them
// up. A bounded queue lets
// the generator run ahead by kDepth outcomes; when it is full the generator waits (sleeping).
// The sink's own floating-point flags stay on its thread. An exception of the sink stops the
// pass at the next outcome and reaches the caller of generate_class.
class SinkThread {
 public:
  explicit SinkThread(const OutcomeSink& sink) : sink_(sink), thread_([this] { run(); }) {}
  SinkThread(const SinkThread&) = delete;
  SinkThread& operator=(const SinkThread&) = delete;
  // Lets the sink take the outcomes still queued (also when the pass ends by an exception,
  // such as an interrupt: what was delivered before it is the sink's), then stops it.
  ~SinkThread() {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      closed_ = true;
    }
    changed_.notify_all();
    thread_.join();
  }

  void push(Pending outcome) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return queue_.size() < kDepth || error_ != nullptr; });
    if (error_ != nullptr) std::rethrow_exception(error_);
    queue_.push_back(std::move(outcome));
    lock.unlock();
    changed_.notify_all();
  }

  // Waits until the sink has taken every outcome; throws its exception, if any.
  void finish() {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return (queue_.empty() && !busy_) || error_ != nullptr; });
    if (error_ != nullptr) std::rethrow_exception(error_);
  }

 private:
  static constexpr std::size_t kDepth = 256;

  void run() {
    lab::settle_floating_point();  // the real text form is formatted here
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      changed_.wait(lock, [&] { return closed_ || !queue_.empty(); });
      if (queue_.empty()) return;  // closed, and nothing left to take
      Pending pending = std::move(queue_.front());
      queue_.pop_front();
      busy_ = true;
      lock.unlock();
      changed_.notify_all();
      std::exception_ptr error;
      try {
        format_table(pending);
        sink_(pending.outcome);
      } catch (...) {
        error = std::current_exception();
      }
      lock.lock();
      busy_ = false;
      if (error != nullptr) {
        error_ = error;
        queue_.clear();
      }
      changed_.notify_all();
      if (error != nullptr) return;
    }
  }

  const OutcomeSink& sink_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Pending> queue_;
  bool busy_ = false;
  bool closed_ = false;
  std::exception_ptr error_;
  std::thread thread_;  // last: it starts once the members above exist
};

#endif  // LAB_THREADS


template <class TableT, class TraceT>
struct LabCalls;

template <>
struct LabCalls<lab::Lab1Table, lab::Lab1Trace> {
  static void call(lab::RandomSource& s, lab::Lab1Table& t, lab::Lab1Trace& r) {
    lab::generate_lab1_table(s, t, r);
  }
};
template <>
struct LabCalls<lab::Lab5Table, lab::Lab5Trace> {
  static void call(lab::RandomSource& s, lab::Lab5Table& t, lab::Lab5Trace& r) {
    lab::generate_lab5_table(s, t, r);
  }
};
template <>
struct LabCalls<lab::Lab67Table, lab::Lab67Trace> {
  static void call(lab::RandomSource& s, lab::Lab67Table& t, lab::Lab67Trace& r) {
    lab::generate_lab67_table(s, t, r);
  }
};

// One run positioned for `top`, as the program's run for variant `top` is; `wanted(i)` tells
// whether the table after call i (counted from 0 over the whole run) is a listed variant's,
// and `variant_of_call(i)` which. On a failure every listed variant from the failed call on
// shares it, since their runs make the same calls up to there.
template <class TableT, class TraceT, class Wanted, class VariantOfCall>
void run_pass(lab::PositioningRule rule, std::uint16_t top, std::uint16_t year,
              const VariantSet& variants, SinkThread& sink, Wanted&& wanted,
              VariantOfCall&& variant_of_call) {
  // A run starts with clear fault flags, as a program's run does after start-up.
  lab::clear_fp_flags();
  lab::RandomSource source;
  TableT table;
  TraceT trace;
  unsigned call_index = 0;
  std::uint16_t next_variant = 0;  // the first variant not yet delivered
  bool any_delivered = false;
  const auto generate_once = [&] {
    stop_if_interrupted();
    trace = TraceT{};
    LabCalls<TableT, TraceT>::call(source, table, trace);
    lab::check_fp();
    const unsigned index = call_index++;
    if (!wanted(index)) return;
    Pending pending;
    pending.outcome.variant = variant_of_call(index);
    pending.outcome.trace = trace;
    pending.table = table;  // formatted on the sink's thread
    next_variant = pending.outcome.variant;
    any_delivered = true;
    sink.push(std::move(pending));
  };
  try {
    lab::position_and_generate(
        rule, top, [year] { return year; }, source, generate_once);
  } catch (const lab::RunFailure& failure) {
    for (const std::uint16_t v : variants) {
      if (any_delivered && v <= next_variant) continue;
      Pending pending;
      pending.outcome.variant = v;
      pending.outcome.failure = failure;
      sink.push(std::move(pending));
    }
  }
}

template <class TableT, class TraceT>
void run_separately(lab::PositioningRule rule, std::uint16_t variant, std::uint16_t year,
                    SinkThread& sink) {
  const VariantSet one{variant};
  run_pass<TableT, TraceT>(
      rule, variant, year, one, sink, [](unsigned) { return true; },
      [variant](unsigned) { return variant; });
}

template <class TableT, class TraceT>
void run_chain(std::uint32_t start, unsigned calls, SinkThread& sink) {
  // A chain starts with clear fault flags, as the call after a successful one does.
  std::feclearexcept(FE_ALL_EXCEPT);
  lab::RandomSource source(start);
  TableT table;
  TraceT trace;
  for (unsigned k = 1; k <= calls; ++k) {
    stop_if_interrupted();
    Pending pending;
    pending.outcome.variant = static_cast<std::uint16_t>(k);
    pending.outcome.stream_start = source.state();
    try {
      trace = TraceT{};
      LabCalls<TableT, TraceT>::call(source, table, trace);
      lab::check_fp();
    } catch (const lab::RunFailure& failure) {
      pending.outcome.failure = failure;
      sink.push(std::move(pending));
      return;
    }
    pending.outcome.stream_end = source.state();
    pending.outcome.trace = trace;
    pending.table = table;
    sink.push(std::move(pending));
  }
}

// Marks the listed variants for a pass; index = variant.
std::vector<bool> listed(const VariantSet& variants) {
  std::vector<bool> marks(65536, false);
  for (const std::uint16_t v : variants) marks[v] = true;
  return marks;
}

void generate_into(Lab lab, std::uint16_t year, const VariantSet& variants, SinkThread& sink) {
  const std::uint16_t top = variants.back();
  const lab::PositioningRule rule = lab_info(lab).rule;
  switch (lab) {
    case Lab::kLab1: {
      // Variant 0 is one call from the start of the stream; the others share one pass.
      if (variants.front() == 0) {
        run_separately<lab::Lab1Table, lab::Lab1Trace>(rule, 0, year, sink);
      }
      if (top == 0) return;
      const VariantSet rest(variants.begin() + (variants.front() == 0 ? 1 : 0), variants.end());
      const std::vector<bool> marks = listed(rest);
      run_pass<lab::Lab1Table, lab::Lab1Trace>(
          rule, top, year, rest, sink, [&](unsigned i) { return marks[i + 1]; },
          [](unsigned i) { return static_cast<std::uint16_t>(i + 1); });
      return;
    }
    case Lab::kLab5: {
      // Call 0 is variant 0's table and the first call of every other variant's run.
      const std::vector<bool> marks = listed(variants);
      run_pass<lab::Lab5Table, lab::Lab5Trace>(
          rule, top, year, variants, sink, [&](unsigned i) { return marks[i]; },
          [](unsigned i) { return static_cast<std::uint16_t>(i); });
      return;
    }
    case Lab::kLab67:
      for (const std::uint16_t v : variants) {
        run_separately<lab::Lab67Table, lab::Lab67Trace>(rule, v, year, sink);
      }
      return;
  }
}

}  // namespace

void set_interrupt_test(bool (*interrupted)()) { g_interrupted = interrupted; }

void generate_calls(Lab lab, std::uint32_t start, unsigned calls,
                    const OutcomeSink& sink_function) {
  SinkThread sink(sink_function);
  switch (lab) {
    case Lab::kLab1:
      run_chain<lab::Lab1Table, lab::Lab1Trace>(start, calls, sink);
      break;
    case Lab::kLab5:
      run_chain<lab::Lab5Table, lab::Lab5Trace>(start, calls, sink);
      break;
    case Lab::kLab67:
      assert(false && "lab67 positions each variant on its own");
      break;
  }
  sink.finish();
}

std::uint32_t pass_start(Lab lab, std::uint16_t year) {
  std::uint32_t start = 0;
  if (lab == Lab::kLab5) {
    generate_calls(lab, 0, 1, [&](const VariantOutcome& o) { start = o.stream_end; });
  }
  return lab::RandomSource::advance(start, year);
}

void generate_class(Lab lab, std::uint16_t year, const VariantSet& variants,
                    const OutcomeSink& sink_function) {
  if (variants.empty()) return;
  SinkThread sink(sink_function);
  generate_into(lab, year, variants, sink);
  sink.finish();
}

}  // namespace labgen
