// A class batch in three steps: plan_batch decides (here, with no disk), execute writes
// (labgen/batch_execute.h), report tells the teacher (labgen/batch_report.h).
//
// The plan says which variants the class pass must reach, which folders the batch writes into
// (the output folder, one per student of a roster, the key's), and by which rules each
// variant's file goes to the output folder or to a student: BatchAssignment applies them to the
// outcomes in the order the pass hands them on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "labgen/answer_key.h"
#include "labgen/command_line.h"
#include "labgen/output_batch.h"
#include "labgen/roster.h"

namespace labgen {

// The files that the batch must be unlike, from every --unlike: their SHA-256 and, for the
// key, each source with its count of files.
struct UnlikeFiles {
  std::set<std::string> hashes;
  std::vector<KeyExclusion> exclusions;
};

struct BatchPlan {
  Lab lab{};
  std::uint16_t year = 0;
  bool full_names = false;
  bool with_roster = false;
  // --count, or a roster without VARIANTS: the pool is the lowest suitable variants from 1 up;
  // otherwise (list mode) the pool is the listed variants that no student was given by name.
  bool count_mode = false;

  std::string output_folder;
  std::vector<RosterEntry> students;         // the roster's, in its order
  std::vector<std::string> student_folders;  // the folder of each, inside the output folder
  // List mode without a roster: the files of the output folder known before the pass, checked
  // before anything is written.
  VariantSet listed_files;
  std::optional<SplitPath> key;  // --key
  KeyFormat key_format = KeyFormat::kCsv;
  std::optional<std::string> conventions;  // beside a CSV key

  VariantSet to_run;  // every variant the pass must reach, ascending
  std::map<std::uint16_t, std::vector<std::size_t>> named;  // variant -> students given it
  std::vector<bool> in_list;     // list mode: marks of the pool's variants, 65,536 of them
  std::size_t wanted = 0;        // pool variants to take: the students without one, or --count
  std::uint16_t last_named = 0;  // the highest variant given by name
  std::set<std::string> unlike;  // the SHA-256 of the files of --unlike
  KeyContext context;            // for the key: with_student and the --unlike sources
};

// A usage error of the request alone, found before any input is read: two listed variants
// that share a file name (without --unlike or a roster), a --key that names no file.
std::optional<std::string> request_error(const GenerateRequest& request);

// A usage error of the request with its roster: fewer --count variants or VARIANTS than
// students without a variant.
std::optional<std::string> roster_error(const GenerateRequest& request,
                                        const std::vector<RosterEntry>& roster);

// The plan of a batch, or the usage error of request_error or roster_error. `request.year`
// must be set; `roster` is empty without --roster.
struct PlannedBatch {
  std::optional<BatchPlan> plan;
  std::string error;
};
PlannedBatch plan_batch(const GenerateRequest& request, const std::vector<RosterEntry>& roster,
                        const UnlikeFiles& unlike);

// Consecutive variants that end with the same failure number, for one message each.
struct FailedRun {
  VariantSet variants;
  int number = 0;
};

// The plan's rules applied to the outcomes of the pass, in the order it hands them on.
class BatchAssignment {
 public:
  explicit BatchAssignment(const BatchPlan& plan) : plan_(plan) {}

  // Where the files of a variant go: the output folder (no student) or a student's folder,
  // the students given it by name first; none for a failed variant or one left out.
  using Place = std::optional<std::size_t>;
  std::vector<Place> take(const VariantOutcome& outcome);

  // The pool has its variants: a count-mode pass may stop once it is past every named one.
  bool pool_full() const;
  bool enough(std::uint16_t variant) const {
    return plan_.count_mode && pool_full() && variant >= plan_.last_named;
  }

  const VariantSet& taken() const { return taken_; }        // pool variants taken
  const VariantSet& left_out() const { return left_out_; }  // equal to a file of --unlike
  const std::vector<FailedRun>& failed() const { return failed_; }

  // Two variants taken into the output folder share a file name: the batch will be refused
  // (labgen/name_clash.h) however the pass goes on, so nothing more need be written for it.
  bool clash_certain() const { return clash_certain_; }

 private:
  const BatchPlan& plan_;
  VariantSet taken_;
  VariantSet left_out_;
  std::vector<FailedRun> failed_;
  std::size_t next_student_ = 0;       // the next student without a variant
  std::set<std::string> names_taken_;  // of the pool variants in the output folder
  bool clash_certain_ = false;
};

}  // namespace labgen
