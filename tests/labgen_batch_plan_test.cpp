/*
 * Exercises batch planning and assignment without running a generator. A request, with an optional
 * roster and set of excluded hashes, goes through plan_batch, which yields either a plan or an
 * error text. A BatchAssignment made from the plan then receives hand-made outcomes in ascending
 * variant order and answers each with the places its file goes to, while it keeps the taken, left
 * out and failed variants. Its answers depend on what it received earlier, so the order of the
 * take calls is part of each test.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "labgen/batch_plan.h"
#include "labgen/sha256.h"

namespace {

using labgen::BatchAssignment;
using labgen::BatchPlan;
using labgen::GenerateRequest;
using labgen::Lab;
using labgen::RosterEntry;
using labgen::UnlikeFiles;
using labgen::VariantOutcome;
using Place = BatchAssignment::Place;

// The text differs for each variant and can be computed beforehand, so a test can put its hash
// among the excluded ones and no two outcomes match by content.
VariantOutcome written(std::uint16_t variant) {
  VariantOutcome outcome;
  outcome.variant = variant;
  outcome.text = "table of " + std::to_string(variant) + "\r\n";
  return outcome;
}

VariantOutcome failed(std::uint16_t variant, int number) {
  VariantOutcome outcome;
  outcome.variant = variant;
  outcome.failure = lab::RunFailure{number, {}};
  return outcome;
}

GenerateRequest request_of(Lab lab, labgen::VariantSet variants) {
  GenerateRequest request;
  request.lab = lab;
  request.year = 2026;
  request.output_folder = "class";
  request.variants = std::move(variants);
  return request;
}

// A failed plan records its error and gives an empty BatchPlan, so the calling test goes on rather
// than dereferencing an empty optional.
BatchPlan plan_of(const GenerateRequest& request, const std::vector<RosterEntry>& roster = {},
                  const UnlikeFiles& unlike = {}) {
  labgen::PlannedBatch planned = labgen::plan_batch(request, roster, unlike);
  EXPECT_TRUE(planned.plan) << planned.error;
  return planned.plan ? std::move(*planned.plan) : BatchPlan{};
}

// A roster in list mode: Boris and Vera were given variants by name, Anna and Gleb take the
// listed variants that nobody has by name, in ascending order; the pass reaches both kinds.
TEST(BatchPlan, RosterStudentsGetNamedVariantsThenThePool) {
  GenerateRequest request = request_of(labgen::lab_of(lab::kLab1), {3, 4, 5, 9});
  request.roster = "roster.csv";
  request.key_path = "keys/class.csv";
  const std::vector<RosterEntry> roster = {{"Anna", std::nullopt, 2, {}, "Anna"},
                                           {"Boris", 5, 3, {}, "Boris"},
                                           {"Вера", 7, 4, {}, "Вера"},
                                           {"Gleb", std::nullopt, 5, {}, "Gleb"}};
  const BatchPlan plan = plan_of(request, roster);
  // The union of the listed variants and those given by name: 5 is in both and runs once, and 7
  // runs although it is not listed.
  EXPECT_EQ(plan.to_run, (labgen::VariantSet{3, 4, 5, 7, 9}));
  EXPECT_EQ(plan.student_folders,
            (std::vector<std::string>{"class/Anna", "class/Boris", "class/Вера", "class/Gleb"}));
  EXPECT_TRUE(plan.listed_files.empty()) << "a roster's files are checked as they are written";
  ASSERT_TRUE(plan.key);
  EXPECT_EQ(plan.key->folder, "keys");
  EXPECT_EQ(plan.conventions, "class.conventions.txt");
  EXPECT_TRUE(plan.context.with_student);

  BatchAssignment assignment(plan);
  // A place is a roster index: 0 is Anna and 3 is Gleb, the two without a named variant.
  EXPECT_EQ(assignment.take(written(3)), (std::vector<Place>{0}));
  EXPECT_EQ(assignment.take(written(4)), (std::vector<Place>{3}));
  EXPECT_EQ(assignment.take(written(5)), (std::vector<Place>{1})) << "by name, not from the pool";
  EXPECT_EQ(assignment.take(written(7)), (std::vector<Place>{2}));
  EXPECT_TRUE(assignment.pool_full());
  EXPECT_TRUE(assignment.take(written(9)).empty()) << "every student has a file";
  // Only variants drawn from the pool count as taken; 5 and 7 went out by name and are absent.
  EXPECT_EQ(assignment.taken(), (labgen::VariantSet{3, 4}));
}

// --count: variant 1 up, the files of --unlike left out and not counted, failed variants past
// by, and the pass may stop once the pool is full.
TEST(BatchPlan, CountModeSkipsUnlikeFilesAndStopsWhenFull) {
  GenerateRequest request = request_of(labgen::lab_of(lab::kLab5), {});
  request.count = 3;
  request.unlike = {"2025:1-30"};
  UnlikeFiles unlike;
  unlike.hashes.insert(labgen::sha256_hex(written(2).text));
  unlike.exclusions.push_back({"2025:1-30", 1});
  const BatchPlan plan = plan_of(request, {}, unlike);
  // Values 1 to 65535 of the 16-bit variant number; 0 is not in the plan.
  EXPECT_EQ(plan.to_run.size(), 65535u);
  EXPECT_EQ(plan.to_run.front(), 1);
  EXPECT_FALSE(plan.key);

  BatchAssignment assignment(plan);
  // Without a roster the place is an empty optional, which stands for the output folder itself,
  // unlike an empty list, which means that no file is written.
  const std::vector<Place> output_folder = {std::nullopt};
  EXPECT_EQ(assignment.take(written(1)), output_folder);
  EXPECT_TRUE(assignment.take(written(2)).empty());
  EXPECT_TRUE(assignment.take(failed(3, 200)).empty());
  EXPECT_EQ(assignment.take(written(4)), output_folder);
  EXPECT_FALSE(assignment.enough(4));
  EXPECT_EQ(assignment.take(written(5)), output_folder);
  EXPECT_TRUE(assignment.enough(5));
  EXPECT_EQ(assignment.taken(), (labgen::VariantSet{1, 4, 5}));
  EXPECT_EQ(assignment.left_out(), (labgen::VariantSet{2}));
  EXPECT_TRUE(assignment.failed().empty()) << "a count-mode failure is no variant of the class";
}

// Without --full-names, --count's variants 10 and 100 share Lab_1_10.txt: from the second the
// batch is sure to be refused, and the pass goes on only for the message.
TEST(BatchPlan, SharedFileNameMakesTheRefusalCertain) {
  GenerateRequest request = request_of(labgen::lab_of(lab::kLab1), {});
  // Large enough that variant 100 is still needed when it arrives.
  request.count = 200;
  const BatchPlan plan = plan_of(request);
  BatchAssignment assignment(plan);
  for (std::uint16_t v = 1; v <= 99; ++v) assignment.take(written(v));
  EXPECT_FALSE(assignment.clash_certain());
  assignment.take(written(100));
  EXPECT_TRUE(assignment.clash_certain());

  request.full_names = true;
  // The name form reaches the assignment through the plan, so the changed flag needs a new plan
  // and a new assignment.
  const BatchPlan full = plan_of(request);
  BatchAssignment apart(full);
  for (std::uint16_t v = 1; v <= 200; ++v) apart.take(written(v));
  EXPECT_FALSE(apart.clash_certain());
}

// A listed variant that fails is reported; consecutive ones with one failure number together.
TEST(BatchPlan, ListedFailuresRunTogether) {
  const BatchPlan plan = plan_of(request_of(labgen::lab_of(lab::kLab67), {1, 2, 3, 4, 6}));
  EXPECT_EQ(plan.listed_files, (labgen::VariantSet{1, 2, 3, 4, 6}));
  EXPECT_FALSE(plan.conventions);
  BatchAssignment assignment(plan);
  EXPECT_TRUE(assignment.take(failed(1, 215)).empty());
  EXPECT_TRUE(assignment.take(failed(2, 215)).empty());
  EXPECT_TRUE(assignment.take(failed(3, 200)).empty());
  EXPECT_EQ(assignment.take(written(4)).size(), 1u);
  EXPECT_TRUE(assignment.take(failed(6, 200)).empty());
  // Variant 3 follows 2 but has another number, and 6 shares 200 with 3 but is not next to it, so
  // both start a new group.
  ASSERT_EQ(assignment.failed().size(), 3u);
  EXPECT_EQ(assignment.failed()[0].variants, (labgen::VariantSet{1, 2}));
  EXPECT_EQ(assignment.failed()[0].number, 215);
  EXPECT_EQ(assignment.failed()[1].variants, (labgen::VariantSet{3}));
  EXPECT_EQ(assignment.failed()[2].variants, (labgen::VariantSet{6}));
}

TEST(BatchPlan, RequestsThatCannotBePlanned) {
  GenerateRequest clash = request_of(labgen::lab_of(lab::kLab1), {10, 100});
  GenerateRequest no_key_name = request_of(labgen::lab_of(lab::kLab1), {1});
  no_key_name.key_path = "keys/";
  // Anna and Vera need variants and Boris has 5 by name, so a count of 1 falls one short.
  GenerateRequest few_count = request_of(labgen::lab_of(lab::kLab1), {});
  few_count.count = 1;
  few_count.roster = "roster.csv";
  // Boris already holds 5 by name, which leaves only variant 1 of the list for Anna and Vera.
  GenerateRequest few_listed = request_of(labgen::lab_of(lab::kLab1), {1, 5});
  few_listed.roster = "roster.csv";
  const std::vector<RosterEntry> roster = {{"Anna", std::nullopt, 2, {}, "Anna"},
                                           {"Boris", 5, 3, {}, "Boris"},
                                           {"Vera", std::nullopt, 4, {}, "Vera"}};
  const struct {
    const GenerateRequest* request;
    std::string error;
  } kCases[] = {
      {&clash, "variants 10 and 100 would all be written to Lab_1_10.txt"},
      {&no_key_name, "'keys/' names no key file"},
      {&few_count, "--count 1 is fewer than the 2 students without a variant"},
      {&few_listed, "2 students have no variant, but VARIANTS give only 1 more"},
  };
  for (const auto& c : kCases) {
    const labgen::PlannedBatch planned = labgen::plan_batch(*c.request, roster, {});
    EXPECT_FALSE(planned.plan);
    // Only the start of the message is compared, so text after it may change.
    EXPECT_EQ(planned.error.substr(0, c.error.size()), c.error);
  }
  // The variants that clashed above can be planned once full names keep 10 and 100 apart.
  GenerateRequest full_names = clash;
  full_names.full_names = true;
  EXPECT_TRUE(labgen::plan_batch(full_names, {}, {}).plan);
}

}  // namespace
