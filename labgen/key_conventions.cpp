// The key's conventions: what each group of fields holds and how it is computed, in the JSON
// key's "conventions" object and in the text file beside a CSV key.
#include <span>
#include <string>
#include <vector>

#include "labgen/answer_key.h"
#include "labgen/field_names.h"
#include "labgen/text_wrap.h"

namespace labgen {
namespace {

// The fields that every lab's key has, and how every key is read; each lab's own follow them
// (labN/key_fields.cpp).
constexpr lab::KeyConventionText kEveryLab[] = {
    {"variant year file sha256",
     "the variant number; the calendar year of the run (variant 0 writes the same file in "
     "every year); the file's name; SHA-256 of the file's bytes in lowercase hexadecimal"},
    {"reading",
     "the CSV key: read.csv(\"key.csv\", colClasses = c(student = \"character\")) in R, "
     "pandas.read_csv(\"key.csv\", dtype={\"student\": str}) in Python, so that a name "
     "such as 007 stays text (without a student column, the plain calls); the JSON key: "
     "pandas.DataFrame(json.load(open(\"key.json\", encoding=\"utf-8\"))[\"variants\"]) "
     "in Python (pandas.read_json of the whole file fails: the records are under "
     "\"variants\"), jsonlite::fromJSON(\"key.json\")$variants in R"},
    {"all statistics",
     "computed on the values as written in the file, each within 1e-12 of its exact value, "
     "relative; empty (CSV NA, JSON null) where one cannot be formed; a p-value below 0.05 "
     "counts as significant. The R and Python calls named here give the same values to "
     "within 1e-8, relative, or 1e-15, absolute, whichever is larger (measured on 300 "
     "variants of each lab and the hardest of a year: R 4.2 with lmtest at most 2e-10 "
     "relative, where its least squares lose digits of a slope near zero; statsmodels 0.13 "
     "7e-9, and an R^2 of 1e-11 to 8e-17, absolute), and dw_p to within 1e-6, relative, or "
     "1e-12, absolute (R's dwtest approximates it: 8e-13 above 0.001, 2e-8 above 1e-10, "
     "6e-4 of a p of 7e-15): compare with those tolerances"},
};

// The Russian name of every field that has one, for the headers of students' answers
// (labgen grade reads either name).
std::string russian_names(Lab lab) {
  // Stays empty until the first named field is added, which is how the loop knows to put ", "
  // before the later ones and not at the front.
  std::string text;
  for (const std::string& field : key_field_names(lab)) {
    const std::string name = russian_field_name(field);
    // An empty string marks a field without a Russian name; it is left out, so the list can be
    // shorter than the key's header.
    if (name.empty()) continue;
    text += (text.empty() ? "" : ", ") + field + " (" + name + ")";
  }
  return text;
}

}  // namespace

// Puts the shared conventions first, the lab's own next and the Russian names last.
// conventions_text writes its paragraphs in this order.
std::vector<KeyConvention> key_conventions(Lab lab) {
  std::vector<KeyConvention> conventions;
  // Taking a span lets one loop serve both tables, and copying the fields and texts makes the
  // result own its strings.
  const auto add = [&](std::span<const lab::KeyConventionText> table) {
    for (const lab::KeyConventionText& convention : table) {
      conventions.push_back({std::string(convention.fields), std::string(convention.text)});
    }
  };
  add(kEveryLab);
  add(lab_key_texts(lab).conventions);
  // Built from key_field_names at each call, so a field that gains a Russian name appears here
  // without a change to the tables.
  conventions.push_back({"Russian names", russian_names(lab)});
  return conventions;
}

// Replaces the last extension: "key.csv" gives "key.conventions.txt", and "key.old.csv" gives
// "key.old.conventions.txt".
std::string conventions_file_name(const std::string& key_name) {
  const std::size_t dot = key_name.rfind('.');
  // A name without a dot, or whose last dot is its first character, is kept whole: ".csv" gives
  // ".csv.conventions.txt", since cutting at position 0 would leave an empty stem.
  const std::string stem =
      dot == std::string::npos || dot == 0 ? key_name : key_name.substr(0, dot);
  return stem + ".conventions.txt";
}

std::string KeyWriter::conventions_text(const std::string& key_name,
                                        const KeyContext& context) const {
  const LabInfo& info = lab_info(lab_);
  std::string text = "Answer key of " + std::string(info.program) + " for " +
                     std::to_string(year_) + ": " + key_name + "\n\n";
  // with_student_ switches the noun, both calls and the reason for them together, so the advice
  // agrees with itself: without students the R call is plain read.csv("key.csv"), with them it
  // also gives colClasses.
  text += wrapped("One line of column names, then one row per " +
                      std::string(with_student_ ? "student" : "variant") +
                      ", separated by commas. Read it with read.csv(\"" + key_name + "\"" +
                      (with_student_ ? ", colClasses = c(student = \"character\")" : "") +
                      ") in R or pandas.read_csv(\"" + key_name + "\"" +
                      (with_student_ ? ", dtype={\"student\": str}" : "") + ") in Python" +
                      (with_student_ ? " (so that a name such as 007 stays text)" : "") +
                      ". Logical columns hold TRUE or FALSE, a value that cannot be formed is "
                      "NA, and a list is space-separated in one field.",
                  0);
  if (with_student_) {
    text += paragraph(
        "student: the student of the roster who gets the file, written into "
        "the folder of that name",
        4);
  }
  if (!roster_columns_.empty()) {
    std::string names;
    // The names share one paragraph, separated by spaces: columns "group" and "email" give "group
    // email: the roster's other columns, ...".
    for (const std::string& column : roster_columns_) names += (names.empty() ? "" : " ") + column;
    text += paragraph(names + ": the roster's other columns, as it gives them", 4);
  }
  for (const KeyConvention& convention : key_conventions(lab_)) {
    text += paragraph(convention.fields + ": " + convention.text, 4);
  }
  // Without files to compare against, the paragraph is missing altogether; with some it is written
  // even when no variant was left out, and then ends in "none was".
  if (!context.unlike.empty()) {
    std::string left = "Left out: every variant whose file equals one of the files of";
    // Joins the sources as a sentence does: "a.csv (30 files), b.csv (1 file) and c.csv (28
    // files)". The test for i == 0 comes first, so that a single source, which is also the last
    // one, gets a space and not " and ".
    for (std::size_t i = 0; i < context.unlike.size(); ++i) {
      left += std::string(i == 0                           ? " "
                          : i + 1 == context.unlike.size() ? " and "
                                                           : ", ") +
              context.unlike[i].source + " (" + std::to_string(context.unlike[i].files) +
              (context.unlike[i].files == 1 ? " file)" : " files)");
    }
    left += ": " +
            (context.left_out.empty() ? std::string("none was")
                                      : (context.left_out.size() == 1 ? "variant " : "variants ") +
                                            describe_variants(context.left_out)) +
            ".";
    text += paragraph(left, 4);
  }
  return text;
}

}  // namespace labgen
