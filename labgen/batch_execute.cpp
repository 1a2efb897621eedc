#include "labgen/batch_execute.h"

#include <optional>

#include "labgen/class_key.h"
#include "labgen/class_run.h"
#include "labgen/name_clash.h"

namespace labgen {
namespace {

// Stops a pass once --count has its variants.
struct Enough {};

// The folders and key files of a batch, opened before the pass.
struct Targets {
  int output = -1;
  std::vector<int> students;  // the folder of each student of the roster
  OutputBatch::PendingFile* key = nullptr;
  OutputBatch::PendingFile* conventions = nullptr;
};

Targets open_targets(const BatchPlan& plan, const ClassKey& key, FolderMaker& folders,
                     OutputBatch& batch) {
  Targets targets;
  targets.output = add_made_folder(folders, batch, plan.output_folder);
  targets.students = add_student_folders(batch, folders, targets.output, plan.students);
  for (const std::uint16_t v : plan.listed_files) {
    batch.check_replaceable(targets.output, file_name(plan.lab, v, plan.full_names));
  }
  if (plan.key) {
    const int key_folder = add_made_folder(folders, batch, plan.key->folder);
    batch.check_replaceable(key_folder, plan.key->name);
    targets.key = &batch.create(key_folder, plan.key->name);
    targets.key->append(key.begin());
    if (plan.conventions) {
      batch.check_replaceable(key_folder, *plan.conventions);
      targets.conventions = &batch.create(key_folder, *plan.conventions);
    }
  }
  return targets;
}

// Writes each variant's file where the assignment puts it, with its key record: at once for a
// file of the output folder, in the roster's order at the end for the students'.
class ClassWriter {
 public:
  ClassWriter(const BatchPlan& plan, OutputBatch& batch)
      : plan_(plan), batch_(batch), key_(plan, plan.key_format) {}

  // The folders made and opened, the key started: before the pass.
  void open(FolderMaker& folders) { targets_ = open_targets(plan_, key_, folders, batch_); }

  void write(const VariantOutcome& outcome, BatchAssignment::Place student) {
    const std::string name = file_name(plan_.lab, outcome.variant, plan_.full_names);
    const int folder = student ? targets_.students[*student] : targets_.output;
    batch_.check_replaceable(folder, name);
    batch_.add(folder, name, outcome.text);
    if (targets_.key == nullptr) return;
    targets_.key->append(key_.add(key_record(plan_.lab, plan_.year, outcome, name), student));
  }

  // The students' records, the key's closing text and the conventions file, finished before
  // the key, which is finished and renamed last.
  void finish_key(const KeyContext& context) {
    if (targets_.key == nullptr) return;
    targets_.key->append(key_.finish(context));
    if (targets_.conventions != nullptr) {
      targets_.conventions->append(key_.conventions_text(plan_.key->name, context));
      targets_.conventions->finish();
    }
  }

 private:
  const BatchPlan& plan_;
  OutputBatch& batch_;
  Targets targets_;
  ClassKey key_;
};

// The pass and the files; the outcome's end stays kWritten when the batch can be committed.
void write_class(const BatchPlan& plan, FolderMaker& folders, OutputBatch& batch,
                 BatchOutcome& outcome) {
  ClassWriter writer(plan, batch);
  writer.open(folders);
  BatchAssignment assignment(plan);
  try {
    generate_class(plan.lab, plan.year, plan.to_run, [&](const VariantOutcome& o) {
      const std::vector<BatchAssignment::Place> places = assignment.take(o);
      // A batch sure to be refused writes nothing more: its failure then costs the pass alone,
      // not the writing and the removal of every file.
      if (!assignment.clash_certain()) {
        for (const BatchAssignment::Place place : places) writer.write(o, place);
      }
      if (assignment.enough(o.variant)) throw Enough{};
    });
  } catch (const Enough&) {
  }
  outcome.taken = assignment.taken().size();
  outcome.left_out = assignment.left_out();
  outcome.failed = assignment.failed();
  if (!assignment.pool_full() && (plan.count_mode || plan.with_roster)) {
    outcome.end = BatchOutcome::End::kShortOfVariants;
    return;
  }
  if (!plan.with_roster) {
    if (const auto clash = find_name_clash(plan.lab, assignment.taken(), plan.full_names)) {
      outcome.end = BatchOutcome::End::kNameClash;
      outcome.error = name_clash_message(*clash);
      return;
    }
  }
  KeyContext context = plan.context;
  context.left_out = outcome.left_out;
  writer.finish_key(context);
  batch.commit();
  folders.keep();
}

}  // namespace

BatchOutcome execute(const BatchPlan& plan, FolderMaker& folders, OutputBatch& batch) {
  BatchOutcome outcome;
  try {
    write_class(plan, folders, batch, outcome);
  } catch (const FolderRefused& error) {
    outcome.end = BatchOutcome::End::kFolderRefused;
    outcome.error = error.what();
  } catch (const OutputError& error) {
    outcome.end = BatchOutcome::End::kOutputError;
    outcome.error = error.what();
  } catch (const Interrupted&) {
    outcome.end = BatchOutcome::End::kInterrupted;
  }
  return outcome;
}

}  // namespace labgen
