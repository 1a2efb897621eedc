#include "labgen/class_run.h"

#include <algorithm>
#include <cassert>
#include <cfenv>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>
#include <type_traits>
#include <vector>

#include "common/checks.h"
#include "common/fpu.h"
#include "common/platform/waiting.h"
#include "common/run_frame.h"
#include "labgen/table_text.h"

namespace labgen {
namespace {

bool (*g_interrupted)() = nullptr;

void stop_if_interrupted() {
  if (g_interrupted != nullptr && g_interrupted()) throw Interrupted{};
}

// An outcome on its way to the sink, with the table whose text it still needs (none for a
// failure).
template <class TableT>
struct Pending {
  VariantOutcome outcome;
  std::optional<TableT> table;
};

// The file's bytes of an outcome's table, for the sink.
template <class TableT>
void format_table(Pending<TableT>& pending) {
  if (pending.table) write_table_text(*pending.table, pending.outcome.text);
}

#if defined(LAB_THREADS) && !LAB_THREADS

// Without threads (a build with LAB_THREADS off) the sink runs on the generator's thread, one
// outcome at a time; the floating-point flags of its work are put back as they were, so that
// nothing of it reaches the generator's fault tests.
template <class TableT>
class SinkThread {
 public:
  explicit SinkThread(const OutcomeSink& sink) : sink_(sink) {}

  void push(Pending<TableT> pending) {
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
// up. A bounded queue lets the generator run ahead by kDepth outcomes; when it is full the
// generator waits (sleeping). The sink's own floating-point flags stay on its thread. An
// exception of the sink stops the pass at a later outcome and reaches the caller of
// generate_class.
template <class TableT>
class SinkThread {
 public:
  explicit SinkThread(const OutcomeSink& sink)
      : sink_(sink), slots_(kSlots), thread_([this] { run(); }) {}
  SinkThread(const SinkThread&) = delete;
  SinkThread& operator=(const SinkThread&) = delete;
  // Lets the sink take the outcomes still queued (also when the pass ends by an exception,
  // such as an interrupt: what was delivered before it is the sink's), then stops it.
  ~SinkThread() {
    {
      const std::lock_guard<lab::SleepLock> lock(mutex_);
      closed_ = true;
    }
    changed_.notify_all();
    thread_.join();
  }

  void push(Pending<TableT> outcome) {
    std::unique_lock<lab::SleepLock> lock(mutex_);
    changed_.wait(lock, [&] { return pushed_ - taken_ < kDepth || error_ != nullptr; });
    if (error_ != nullptr) std::rethrow_exception(error_);
    Pending<TableT>& slot = slots_[pushed_ % kSlots];
    // The slot's text buffer stays for this outcome's text (an outcome comes without one).
    std::string text = std::move(slot.outcome.text);
    slot = std::move(outcome);
    text.clear();
    slot.outcome.text.swap(text);
    ++pushed_;
    const bool wake = pushed_ - taken_ == kBatch;
    lock.unlock();
    if (wake) changed_.notify_all();
  }

  // Waits until the sink has taken every outcome; throws its exception, if any.
  void finish() {
    std::unique_lock<lab::SleepLock> lock(mutex_);
    draining_ = true;
    changed_.notify_all();
    changed_.wait(lock, [&] { return (pushed_ == taken_ && !busy_) || error_ != nullptr; });
    if (error_ != nullptr) std::rethrow_exception(error_);
  }

 private:
  static constexpr std::size_t kDepth = 256;
  // The sink thread is woken for kBatch outcomes at a time (or for the last ones), and takes
  // every queued outcome at once: a wake-up costs far more than an outcome under wine.
  static constexpr std::size_t kBatch = 64;
  // The outcomes live in a ring of slots made once, and each slot keeps the buffer of its
  // text, so that a pass allocates nothing per outcome: under wine the sink thread spent
  // most of its time in the system's allocator (a queue's nodes and a text per outcome,
  // allocated and freed on two threads), and the generator waited for it. The slots in use
  // are the batch that the sink is taking, at most kDepth, and those queued after it, fewer
  // than kDepth before a push.
  static constexpr std::size_t kSlots = 2 * kDepth;

  void run() {
    lab::settle_floating_point();  // the real text form is formatted here
    std::unique_lock<lab::SleepLock> lock(mutex_);
    for (;;) {
      changed_.wait(lock, [&] {
        const std::size_t queued = pushed_ - taken_;
        return closed_ || (queued > 0 && (draining_ || queued >= kBatch));
      });
      if (pushed_ == taken_) return;  // closed, and nothing left to take
      const std::size_t begin = taken_;
      const std::size_t end = pushed_;
      taken_ = end;
      busy_ = true;
      lock.unlock();
      changed_.notify_all();
      std::exception_ptr error;
      try {
        for (std::size_t i = begin; i < end; ++i) {
          Pending<TableT>& pending = slots_[i % kSlots];
          format_table(pending);
          sink_(pending.outcome);
        }
      } catch (...) {
        error = std::current_exception();
      }
      lock.lock();
      busy_ = false;
      if (error != nullptr) {
        error_ = error;
        taken_ = pushed_;  // what is queued is dropped
      }
      changed_.notify_all();
      if (error != nullptr) return;
    }
  }

  const OutcomeSink& sink_;
  // The system's own lock and condition: under wine the C++ library's wait on kernel objects
  // through wine's server (common/platform/waiting.h).
  lab::SleepLock mutex_;
  lab::SleepCondition changed_;
  std::vector<Pending<TableT> > slots_;
  std::size_t pushed_ = 0;  // outcomes pushed so far; the next goes to slot pushed_ % kSlots
  std::size_t taken_ = 0;   // outcomes that the sink has taken (or dropped)
  bool busy_ = false;
  bool draining_ = false;  // finish() waits: the last outcomes go however few
  bool closed_ = false;
  std::exception_ptr error_;
  std::thread thread_;  // last: it starts once the members above exist
};

#endif  // LAB_THREADS

// One run positioned for `top`, as the program's run for variant `top` is; `wanted(i)` tells
// whether the table after call i (counted from 0 over the whole run) is a listed variant's,
// and `variant_of_call(i)` which. On a failure every listed variant from the failed call on
// shares it, since their runs make the same calls up to there.
template <class Descriptor, class Wanted, class VariantOfCall>
void run_pass(const Descriptor& lab_descriptor, std::uint16_t top, std::uint16_t year,
              const VariantSet& variants, SinkThread<typename Descriptor::Table>& sink,
              Wanted&& wanted, VariantOfCall&& variant_of_call) {
  using TableT = typename Descriptor::Table;
  // A run starts with clear fault flags, as a program's run does after start-up.
  lab::clear_fp_flags();
  lab::RandomSource source;
  TableT table;
  typename Descriptor::Trace trace;
  unsigned call_index = 0;
  std::uint16_t next_variant = 0;  // the first variant not yet delivered
  bool any_delivered = false;
  const auto generate_once = [&] {
    stop_if_interrupted();
    trace = {};
    lab_descriptor.generate_traced(source, table, trace);
    lab::check_fp();
    const unsigned index = call_index++;
    if (!wanted(index)) return;
    Pending<TableT> pending;
    pending.outcome.variant = variant_of_call(index);
    pending.outcome.trace = trace;
    pending.table = table;  // formatted on the sink's thread
    next_variant = pending.outcome.variant;
    any_delivered = true;
    sink.push(std::move(pending));
  };
  try {
    lab::position_and_generate(
        lab_descriptor.run.rule, top, [year] { return year; }, source, generate_once);
  } catch (const lab::RunFailure& failure) {
    for (const std::uint16_t v : variants) {
      if (any_delivered && v <= next_variant) continue;
      Pending<TableT> pending;
      pending.outcome.variant = v;
      pending.outcome.failure = failure;
      sink.push(std::move(pending));
    }
  }
}

template <class Descriptor>
void run_separately(const Descriptor& lab_descriptor, std::uint16_t variant, std::uint16_t year,
                    SinkThread<typename Descriptor::Table>& sink) {
  const VariantSet one{variant};
  run_pass(
      lab_descriptor, variant, year, one, sink, [](unsigned) { return true; },
      [variant](unsigned) { return variant; });
}

template <class Descriptor>
void run_chain(const Descriptor& lab_descriptor, std::uint32_t start, unsigned calls,
               SinkThread<typename Descriptor::Table>& sink) {
  using TableT = typename Descriptor::Table;
  // A chain starts with clear fault flags, as the call after a successful one does.
  std::feclearexcept(FE_ALL_EXCEPT);
  lab::RandomSource source(start);
  TableT table;
  typename Descriptor::Trace trace;
  for (unsigned k = 1; k <= calls; ++k) {
    stop_if_interrupted();
    Pending<TableT> pending;
    pending.outcome.variant = static_cast<std::uint16_t>(k);
    pending.outcome.stream_start = source.state();
    try {
      trace = {};
      lab_descriptor.generate_traced(source, table, trace);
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

// The class pass by the lab's positioning rule (see class_run.h).
template <class Descriptor>
void generate_into(const Descriptor& lab_descriptor, std::uint16_t year, const VariantSet& variants,
                   SinkThread<typename Descriptor::Table>& sink) {
  const std::uint16_t top = variants.back();
  switch (lab_descriptor.run.rule) {
    case lab::PositioningRule::RepeatCalls: {
      // Variant 0 is one call from the start of the stream; the others share one pass.
      if (variants.front() == 0) run_separately(lab_descriptor, 0, year, sink);
      if (top == 0) return;
      const VariantSet rest(variants.begin() + (variants.front() == 0 ? 1 : 0), variants.end());
      const std::vector<bool> marks = listed(rest);
      run_pass(
          lab_descriptor, top, year, rest, sink, [&](unsigned i) { return marks[i + 1]; },
          [](unsigned i) { return static_cast<std::uint16_t>(i + 1); });
      return;
    }
    case lab::PositioningRule::FirstCallThenRepeat: {
      // Call 0 is variant 0's table and the first call of every other variant's run.
      const std::vector<bool> marks = listed(variants);
      run_pass(
          lab_descriptor, top, year, variants, sink, [&](unsigned i) { return marks[i]; },
          [](unsigned i) { return static_cast<std::uint16_t>(i); });
      return;
    }
    case lab::PositioningRule::SkipYearPlusVariant:
      for (const std::uint16_t v : variants) run_separately(lab_descriptor, v, year, sink);
      return;
  }
}

}  // namespace

void set_interrupt_test(bool (*interrupted)()) { g_interrupted = interrupted; }

void generate_calls(Lab lab, std::uint32_t start, unsigned calls,
                    const OutcomeSink& sink_function) {
  assert(lab_info(lab).rule != lab::PositioningRule::SkipYearPlusVariant &&
         "a lab whose rule skips year + variant draws positions each variant on its own");
  with_lab(lab, [&](const auto& lab_descriptor) {
    SinkThread<typename std::remove_cvref_t<decltype(lab_descriptor)>::Table> sink(sink_function);
    run_chain(lab_descriptor, start, calls, sink);
    sink.finish();
  });
}

std::uint32_t pass_start(Lab lab, std::uint16_t year) {
  std::uint32_t start = 0;
  if (lab_info(lab).rule == lab::PositioningRule::FirstCallThenRepeat) {
    generate_calls(lab, 0, 1, [&](const VariantOutcome& o) { start = o.stream_end; });
  }
  return lab::RandomSource::advance(start, year);
}

void generate_class(Lab lab, std::uint16_t year, const VariantSet& variants,
                    const OutcomeSink& sink_function) {
  if (variants.empty()) return;
  with_lab(lab, [&](const auto& lab_descriptor) {
    SinkThread<typename std::remove_cvref_t<decltype(lab_descriptor)>::Table> sink(sink_function);
    generate_into(lab_descriptor, year, variants, sink);
    sink.finish();
  });
}

double class_calls(Lab lab, const VariantSet& variants) {
  const double top = variants.back();
  switch (lab_info(lab).rule) {
    case lab::PositioningRule::RepeatCalls: return top + (variants.front() == 0 ? 1 : 0);
    case lab::PositioningRule::FirstCallThenRepeat: return top + 1;
    case lab::PositioningRule::SkipYearPlusVariant: break;
  }
  return static_cast<double>(variants.size());
}

}  // namespace labgen
