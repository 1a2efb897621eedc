/*
 * Turns a request, its roster and the hashes of the --unlike files into a plan, or into a usage
 * error before any plan is built. The plan splits variants into those given to students by name
 * and a pool from which the rest are served, and fixes how many the pool must yield. During the
 * pass, each outcome is then matched against that plan to decide where its file goes. That second
 * half keeps running state (variants taken, next student, current run of failures), so outcomes
 * must arrive once each and in ascending order.
 */
#include "labgen/batch_plan.h"

#include <algorithm>

#include "labgen/messages.h"
#include "labgen/name_clash.h"
#include "labgen/sha256.h"

namespace labgen {
namespace {

// With neither a count nor a list, this is count mode too: the roster alone then sets how many
// variants are wanted.
bool count_mode_of(const GenerateRequest& request) {
  return request.count.has_value() || request.variants.empty();
}

std::size_t students_without_variant(const std::vector<RosterEntry>& roster) {
  std::size_t unassigned = 0;
  for (const RosterEntry& student : roster) unassigned += student.variant ? 0 : 1;
  return unassigned;
}

// List mode: the listed variants that no student was given by name.
VariantSet pool_of_list(const GenerateRequest& request,
                        const std::map<std::uint16_t, std::vector<std::size_t>>& named) {
  VariantSet pool;
  for (const std::uint16_t v : request.variants) {
    if (!named.contains(v)) pool.push_back(v);
  }
  return pool;
}

std::map<std::uint16_t, std::vector<std::size_t>> named_variants(
    const std::vector<RosterEntry>& roster) {
  std::map<std::uint16_t, std::vector<std::size_t>> named;
  for (std::size_t i = 0; i < roster.size(); ++i) {
    // Several students may share a variant; their indexes stay in roster order, which is the order
    // their files are placed in.
    if (roster[i].variant) named[*roster[i].variant].push_back(i);
  }
  return named;
}

// Every variant the pass must reach, ascending.
VariantSet variants_to_run(const BatchPlan& plan, const GenerateRequest& request) {
  VariantSet to_run;
  if (plan.count_mode) {
    if (plan.named.contains(0)) to_run.push_back(0);
    // The counter is wider than 16 bits because a std::uint16_t would wrap from 65535 to 0 and the
    // loop would never end. Variant 0 is outside the count-mode pool, so it runs only when a
    // student was given it.
    for (unsigned v = 1; v <= 65535; ++v) to_run.push_back(static_cast<std::uint16_t>(v));
    return to_run;
  }
  to_run = request.variants;
  for (const auto& [v, who] : plan.named) to_run.push_back(v);
  std::sort(to_run.begin(), to_run.end());
  // A variant both listed and given by name must run once, or its students would be served twice:
  // a list of 9, 4 with 4 named gives 4, 9.
  to_run.erase(std::unique(to_run.begin(), to_run.end()), to_run.end());
  return to_run;
}

std::string folder_inside(const std::string& folder, const std::string& name) {
  return (folder.ends_with('/') ? folder : folder + "/") + name;
}

}  // namespace

std::optional<std::string> request_error(const GenerateRequest& request) {
  // With --unlike, one of two clashing variants may still be left out, and with a roster the files
  // go to student folders, so neither case can be refused this early.
  if (!count_mode_of(request) && request.unlike.empty() && !request.roster) {
    if (const auto clash = find_name_clash(request.lab, request.variants, request.full_names)) {
      return name_clash_message(*clash);
    }
  }
  if (request.key_path && split_path(*request.key_path).name.empty()) {
    return tr("'{1}' names no key file", *request.key_path);
  }
  return std::nullopt;
}

std::optional<std::string> roster_error(const GenerateRequest& request,
                                        const std::vector<RosterEntry>& roster) {
  if (!request.roster) return std::nullopt;
  const std::size_t unassigned = students_without_variant(roster);
  if (request.count && *request.count < unassigned) {
    return tr("--count {1} is fewer than the {2} students without a variant", *request.count,
              unassigned);
  }
  // In count mode the pool's yield is known only after the pass, which then reports a shortage
  // itself.
  if (count_mode_of(request) || !request.unlike.empty()) return std::nullopt;
  const std::size_t pool = pool_of_list(request, named_variants(roster)).size();
  if (pool < unassigned) {
    return tr_n("{1} student has no variant, but VARIANTS give only {2} more; nothing was written",
                "{1} students have no variant, but VARIANTS give only {2} more; nothing was "
                "written",
                unassigned, unassigned, pool);
  }
  return std::nullopt;
}

PlannedBatch plan_batch(const GenerateRequest& request, const std::vector<RosterEntry>& roster,
                        const UnlikeFiles& unlike) {
  if (auto error = request_error(request)) return {std::nullopt, *error};
  if (auto error = roster_error(request, roster)) return {std::nullopt, *error};
  BatchPlan plan;
  plan.lab = request.lab;
  plan.year = request.year.value_or(0);
  plan.full_names = request.full_names;
  plan.with_roster = request.roster.has_value();
  plan.count_mode = count_mode_of(request);
  plan.output_folder = request.output_folder;
  if (plan.with_roster) {
    plan.students = roster;
    for (const RosterEntry& student : roster) {
      plan.student_folders.push_back(folder_inside(request.output_folder, student.folder));
    }
    plan.named = named_variants(roster);
  }
  if (!plan.with_roster && !plan.count_mode) plan.listed_files = request.variants;
  if (request.key_path) {
    plan.key = split_path(*request.key_path);
    plan.key_format = request.key_format;
    if (plan.key_format == KeyFormat::kCsv)
      plan.conventions = conventions_file_name(plan.key->name);
  }
  plan.to_run = variants_to_run(plan, request);
  // One mark for each 16-bit value, so any variant is a valid index; in count mode they all stay
  // false.
  plan.in_list.assign(65536, false);
  if (!plan.count_mode) {
    for (const std::uint16_t v : pool_of_list(request, plan.named)) plan.in_list[v] = true;
  }
  // With a roster, --count only has to be large enough: 40 for 30 students without a variant still
  // takes 30.
  plan.wanted = plan.with_roster ? students_without_variant(roster)
                                 : static_cast<std::size_t>(request.count.value_or(0));
  // The map is ordered, so its last key is the highest. With a full pool and variant 500 named, a
  // count-mode pass still goes on to 500.
  plan.last_named = plan.named.empty() ? 0 : plan.named.rbegin()->first;
  plan.unlike = unlike.hashes;
  plan.context.with_student = plan.with_roster;
  plan.context.unlike = unlike.exclusions;
  return {std::move(plan), {}};
}

// List mode without a roster is never full, so every listed variant is considered.
bool BatchAssignment::pool_full() const {
  return plan_.with_roster ? taken_.size() >= plan_.wanted
                           : plan_.count_mode && taken_.size() >= plan_.wanted;
}

std::vector<BatchAssignment::Place> BatchAssignment::take(const VariantOutcome& outcome) {
  const std::uint16_t v = outcome.variant;
  const auto by_name = plan_.named.find(v);
  const bool named = by_name != plan_.named.end();
  // A variant given to a student by name is not also handed out from the pool.
  const bool in_pool = (plan_.count_mode ? v >= 1 && !named : plan_.in_list[v]) && !pool_full();
  std::vector<Place> places;
  if (outcome.failure) {
    // An unnamed failure in count mode is not recorded, since a later variant takes its place.
    if (named || (!plan_.count_mode && plan_.in_list[v])) {
      // A new run starts when the failure number changes or a variant is skipped: 4, 5 and 7
      // failing alike give the runs 4, 5 and 7. The sum is an int, so 65535 + 1 does not wrap.
      if (failed_.empty() || failed_.back().number != outcome.failure->number ||
          failed_.back().variants.back() + 1 != v) {
        failed_.push_back({{}, outcome.failure->number});
      }
      failed_.back().variants.push_back(v);
    }
    return places;
  }
  if (named) places.assign(by_name->second.begin(), by_name->second.end());
  // Named variants end here, so their files are never compared with those of --unlike.
  if (!in_pool) return places;
  if (!plan_.unlike.empty() && plan_.unlike.contains(sha256_hex(outcome.text))) {
    left_out_.push_back(v);
    return places;
  }
  taken_.push_back(v);
  if (!plan_.with_roster) {
    // After the first clash the set is no longer needed; the variant still counts as taken, so the
    // final check can name the clash.
    if (!clash_certain_ && !names_taken_.insert(file_name(plan_.lab, v, plan_.full_names)).second) {
      clash_certain_ = true;
      names_taken_.clear();
    }
    places.push_back(std::nullopt);
    return places;
  }
  // The next student without a variant; there is one, as the pool was not full.
  const std::vector<RosterEntry>& students = plan_.students;
  while (next_student_ < students.size() && students[next_student_].variant) ++next_student_;
  places.push_back(next_student_ < students.size() ? Place(next_student_++) : std::nullopt);
  return places;
}

}  // namespace labgen
