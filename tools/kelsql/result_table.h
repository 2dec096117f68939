// result_table.h - a result set as kelsql holds it for printing.
#ifndef KELSQL_RESULT_TABLE_H
#define KELSQL_RESULT_TABLE_H

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kelsql {

struct ResultColumn {
  std::string name;
  std::int32_t sqlType = 0; // from the column description; decides alignment
};

using Cell = std::optional<std::string>; // no value: NULL

struct ResultTable {
  std::vector<ResultColumn> columns;
  std::vector<std::vector<Cell>> rows; // each as long as columns
  // The cells (row, column, from 0) whose values came with a warning, such
  // as a text the server cut short.
  std::vector<std::pair<std::size_t, std::size_t>> flagged;
};

} // namespace kelsql

#endif
