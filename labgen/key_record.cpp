// The key's records: the fields that every key has, then the lab's own, which its folder names
// and fills (labN/key_fields.cpp) from the generator's trace and from the statistics computed
// here on the variant's table as written.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

#include "labgen/answer_key.h"
#include "labgen/key_table.h"
#include "labgen/sha256.h"
#include "labgen/statistics.h"

namespace labgen {
namespace {

// The vector's elements lie in one run of memory, so the two pointers copy it whole; an empty
// vector gives an empty list.
std::vector<double> values_of(const Eigen::VectorXd& vector) {
  return std::vector<double>(vector.data(), vector.data() + vector.size());
}

// The statistics of one table as written, for a lab's fields; columns from 1.
class TableFigures final : public lab::KeyFigures {
 public:
  // The matrix is taken over, not referred to, so the figures do not depend on the caller's copy.
  explicit TableFigures(Eigen::MatrixXd data) : data_(std::move(data)) {}

  // Here a and b count from 1 and the matrix from 0: correlation(1, 3) tests matrix columns 0 and
  // 2.
  lab::CorrelationFigures correlation(int a, int b) const override {
    const CorrelationTest test = correlation_test(data_.col(a - 1), data_.col(b - 1));
    return {test.r, test.t, test.p};
  }

  lab::FitFigures least_squares(int response, std::span<const int> factors) const override {
    const LeastSquares fit =
        labgen::least_squares(with_constant(columns(factors)), data_.col(response - 1));
    return {values_of(fit.coef),
            values_of(fit.se),
            values_of(fit.t),
            values_of(fit.p),
            fit.r2,
            fit.adj_r2,
            fit.f,
            fit.f_p};
  }

  // The factors are table columns from 1, but j goes on unchanged, as the free function counts it.
  double variance_inflation(std::span<const int> factors, int j) const override {
    return labgen::variance_inflation(columns(factors), j);
  }

  lab::ResponseFigures response(int x, int y, int group) const override {
    return response_tests(data_.col(x - 1), data_.col(y - 1), group);
  }

  std::string number_text(double value) const override { return labgen::number_text(value); }

 private:
  // Copies the chosen columns in the order asked: {2, 5} puts matrix column 1 first and column 4
  // second. The numbers must lie within the table.
  Eigen::MatrixXd columns(std::span<const int> which) const {
    Eigen::MatrixXd out(data_.rows(), static_cast<Eigen::Index>(which.size()));
    for (std::size_t j = 0; j < which.size(); ++j) {
      out.col(static_cast<Eigen::Index>(j)) = data_.col(which[j] - 1);
    }
    return out;
  }

  Eigen::MatrixXd data_;
};

}  // namespace

// Gives the first field of that name, or null. The pointer leads into this record, so it lasts
// only while the record and its fields stay as they are.
const KeyValue* KeyRecord::find(std::string_view name) const {
  for (const KeyField& field : fields) {
    if (field.name == name) return &field.value;
  }
  return nullptr;
}

KeyRecord key_record(Lab lab, std::uint16_t year, const VariantOutcome& outcome,
                     const std::string& file_name) {
  const LabInfo& info = lab_info(lab);
  lab::KeyFieldList out;
  out.add_whole("variant", outcome.variant);
  out.add_whole("year", year);
  out.add("file", file_name);
  out.add("sha256", sha256_hex(outcome.text));
  // The statistics use the same text that was hashed, so they agree with the numbers as the file
  // shows them. A text of another shape throws here.
  const TableFigures figures(parse_table_text(outcome.text, info.rows, info.cols));
  with_lab(lab, [&](const auto& descriptor) {
    using LabTrace = typename std::remove_cvref_t<decltype(descriptor)>::Trace;
    // The empty tag picks the lab's overload by its trace type, with no trace built for it.
    // std::get throws if the outcome holds another lab's trace.
    lab_key(std::type_identity<LabTrace>{}).fields(std::get<LabTrace>(outcome.trace), figures, out);
  });
  return KeyRecord{std::move(out.fields())};
}

LabKeyTexts lab_key_texts(Lab lab) {
  return with_lab(lab, [](const auto& descriptor) {
    using LabTrace = typename std::remove_cvref_t<decltype(descriptor)>::Trace;
    // The first factor_count columns are the factors, so the count must not exceed the
    // descriptor's columns.
    const lab::LabKey<LabTrace>& key = lab_key(std::type_identity<LabTrace>{});
    const std::span<const std::string_view> columns = descriptor.columns;
    return LabKeyTexts{
        key.conventions,   key.names,
        key.task_russian,  key.task_english,
        key.factors_field, columns.first(static_cast<std::size_t>(key.factor_count))};
  });
}

std::vector<std::string> key_field_names(Lab lab) {
  // Variant 0 is one generator call in every lab; its record has every lab's field.
  std::optional<VariantOutcome> zero;
  // The outcome is copied out because it is used after the call has returned. If none arrives, or
  // it failed, the list of names is empty.
  generate_class(lab, 1, VariantSet{0}, [&](const VariantOutcome& outcome) { zero = outcome; });
  std::vector<std::string> names;
  if (!zero || zero->failure) return names;
  // The loop's reference to the member keeps the whole temporary record alive until the loop ends.
  for (const KeyField& field : key_record(lab, 1, *zero, "").fields) names.push_back(field.name);
  return names;
}

}  // namespace labgen
