#include "labgen/verify.h"

#include "labgen/class_run.h"

namespace labgen {
namespace {

// Rows ended by CR LF, and the number of fields of the first row; {0, 0} for anything else.
struct Shape {
  int rows = 0;
  int cols = 0;
};

Shape shape_of(std::string_view bytes) {
  if (bytes.empty() || !bytes.ends_with("\r\n")) return {};
  Shape shape;
  std::size_t at = 0;
  while (at < bytes.size()) {
    const std::size_t end = bytes.find("\r\n", at);
    const std::string_view row = bytes.substr(at, end - at);
    int cols = 1;
    for (const char c : row) cols += c == '\t';
    if (shape.rows == 0) shape.cols = cols;
    if (cols != shape.cols) return {};
    ++shape.rows;
    at = end + 2;
  }
  return shape;
}

}  // namespace

std::vector<WriterMatch> find_writers(std::string_view bytes, std::uint16_t year,
                                      std::uint16_t highest) {
  const Shape shape = shape_of(bytes);
  VariantSet all(std::size_t{highest} + 1);
  for (unsigned v = 0; v < all.size(); ++v) all[v] = static_cast<std::uint16_t>(v);
  std::vector<WriterMatch> matches;
  for (const Lab lab : {Lab::kLab1, Lab::kLab5, Lab::kLab67}) {
    const LabInfo& info = lab_info(lab);
    if (shape.rows != info.rows || shape.cols != info.cols) continue;
    generate_class(lab, year, all, [&](const VariantOutcome& outcome) {
      if (!outcome.failure && outcome.text == bytes) matches.push_back({lab, outcome.variant});
    });
  }
  return matches;
}

}  // namespace labgen
