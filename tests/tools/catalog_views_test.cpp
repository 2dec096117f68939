// catalog_views_test.cpp - catalog listings cut down for \dt and \d.
#include "catalog_views.h"

#include <gtest/gtest.h>
#include <keldbc.h>

namespace kelsql {
namespace {

// Every column is typed VARCHAR; a test that needs a numeric column sets its sqlType afterwards.
ResultTable listing(const std::vector<std::string> &names, std::vector<std::vector<Cell>> rows) {
  ResultTable table;
  for (const std::string &name : names)
    table.columns.push_back({name, KELDBC_SQL_VARCHAR});
  table.rows = std::move(rows);
  return table;
}

// Gives only the column names, so a view's shape compares as one vector.
std::vector<std::string> names(const ResultTable &table) {
  std::vector<std::string> result;
  for (const ResultColumn &column : table.columns)
    result.push_back(column.name);
  return result;
}

// Of the five catalog columns only TABLE_NAME survives, renamed "table", and the rows keep their
// order.
TEST(CatalogViews, TablesViewKeepsTheNames) {
  const ResultTable view = tablesView(
      listing({"TABLE_QUALIFIER", "TABLE_OWNER", "TABLE_NAME", "TABLE_TYPE", "REMARKS"},
              {{Cell("shop"), Cell(""), Cell("orders"), Cell("TABLE"), Cell("")},
               {Cell("shop"), Cell(""), Cell("products"), Cell("TABLE"), Cell("")}}));
  EXPECT_EQ(names(view), std::vector<std::string>{"table"});
  EXPECT_EQ(view.rows, (std::vector<std::vector<Cell>>{{Cell("orders")}, {Cell("products")}}));
}

TEST(CatalogViews, ColumnsViewPicksByNameAndSpellsNullable) {
  ResultTable source =
      listing({"TABLE_QUALIFIER", "TABLE_OWNER", "TABLE_NAME", "COLUMN_NAME", "DATA_TYPE",
               "TYPE_NAME", "PRECISION", "LENGTH", "SCALE", "RADIX", "NULLABLE", "REMARKS"},
              {{Cell("shop"), Cell(""), Cell("orders"), Cell("id"), Cell("4"), Cell("INTEGER"),
                Cell("10"), Cell("4"), Cell("0"), Cell("10"), Cell("0"), Cell("")},
               {Cell("shop"), Cell(""), Cell("orders"), Cell("note"), Cell("12"),
                Cell("VARCHAR"), Cell("200"), Cell("200"), Cell(), Cell(), Cell("1"), Cell("")}});
  // PRECISION becomes INTEGER and NULLABLE SMALLINT, so the test can see the view keep the one
  // type and replace the other.
  source.columns[6].sqlType = KELDBC_SQL_INTEGER;
  source.columns[10].sqlType = KELDBC_SQL_SMALLINT;
  // The view picks its columns by name, not position. Precision comes from PRECISION (10 for id,
  // not LENGTH's 4) and type from TYPE_NAME (INTEGER, not DATA_TYPE's 4).
  const ResultTable view = columnsView(source);
  EXPECT_EQ(names(view),
            (std::vector<std::string>{"column", "type", "precision", "scale", "nullable"}));
  // NULLABLE 0 is spelled no and 1 yes. The null SCALE of note stays a null cell rather than
  // becoming empty text.
  EXPECT_EQ(view.rows, (std::vector<std::vector<Cell>>{
                           {Cell("id"), Cell("INTEGER"), Cell("10"), Cell("0"), Cell("no")},
                           {Cell("note"), Cell("VARCHAR"), Cell("200"), Cell(), Cell("yes")}}));
  EXPECT_EQ(view.columns[2].sqlType, KELDBC_SQL_INTEGER) << "numbers stay numbers";
  EXPECT_EQ(view.columns[4].sqlType, KELDBC_SQL_VARCHAR) << "yes/no is text";
}

// A listing without the expected column names comes back from either view as it went in, names and
// rows.
TEST(CatalogViews, ListingsOfAnotherShapePassUnchanged) {
  const ResultTable other = listing({"NAME", "KIND"}, {{Cell("t"), Cell("TABLE")}});
  EXPECT_EQ(names(tablesView(other)), names(other));
  EXPECT_EQ(tablesView(other).rows, other.rows);
  EXPECT_EQ(names(columnsView(other)), names(other));
}

} // namespace
} // namespace kelsql
