// Inside the key library: a data file's table as a matrix for the statistics.
#pragma once

#include <Eigen/Dense>
#include <string_view>

namespace labgen {

// The data of a file as written: rows x columns of the values of its fields.
Eigen::MatrixXd parse_table_text(std::string_view text, int rows, int cols);

}  // namespace labgen
