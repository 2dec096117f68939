// catalog_views.cpp - picking columns of a listing by their names.
#include "catalog_views.h"

#include <keldbc.h>

namespace kelsql {

namespace {

// The position of the column named name, or -1.
int columnIndex(const ResultTable &table, const char *name) {
  // Matching is exact and case-sensitive, and the first of several same-named columns wins.
  for (std::size_t c = 0; c < table.columns.size(); ++c)
    if (table.columns[c].name == name)
      return static_cast<int>(c);
  return -1;
}

struct Pick {
  const char *source; // column of the listing
  const char *title;  // its name in the view
};

// The view of listing made of picks, each cell passed through shape; the
// listing itself when one of the source columns is missing.
template <typename Shape, std::size_t N>
ResultTable pickColumns(const ResultTable &listing, const Pick (&picks)[N], Shape shape) {
  // Column p of the view is listing column from[p]: it keeps its sqlType but takes the pick's
  // title.
  ResultTable view;
  std::vector<int> from;
  for (const Pick &pick : picks) {
    const int index = columnIndex(listing, pick.source);
    if (index < 0)
      return listing;
    from.push_back(index);
    view.columns.push_back({pick.title, listing.columns[static_cast<std::size_t>(index)].sqlType});
  }
  for (const std::vector<Cell> &row : listing.rows) {
    std::vector<Cell> cells;
    for (std::size_t p = 0; p < N; ++p)
      cells.push_back(shape(picks[p], row[static_cast<std::size_t>(from[p])]));
    view.rows.push_back(std::move(cells));
  }
  return view;
}

} // namespace

ResultTable tablesView(const ResultTable &listing) {
  static constexpr Pick kPicks[] = {{"TABLE_NAME", "table"}};
  return pickColumns(listing, kPicks, [](const Pick &, const Cell &cell) { return cell; });
}

std::string listingOfTypeSql(const std::string &database, bool recordMode,
                             const std::string &type) {
  // recordMode chooses RECNAME from $REC instead of TABLE from $TAB. database is inserted as is
  // and type is quoted. For example, "shop", false and "VIEW" give SELECT TABLE AS TABLE_NAME FROM
  // shop.$TAB WHERE TYPE = 'VIEW' ORDER BY 1.
  const std::string name = recordMode ? "RECNAME" : "TABLE";
  return "SELECT " + name + " AS TABLE_NAME FROM " + database + (recordMode ? ".$REC" : ".$TAB") +
         " WHERE TYPE = " + sqlText(type) + " ORDER BY 1";
}

std::string sqlText(const std::string &name) {
  // Each single quote is doubled inside the quotes, so O'Neil becomes 'O''Neil' and an empty name
  // becomes ''.
  std::string quoted = "'";
  for (char c : name) {
    quoted += c;
    if (c == '\'')
      quoted += '\'';
  }
  return quoted + "'";
}

std::string primaryKeySql(const std::string &table) {
  return "SELECT name FROM pragma_table_info(" + sqlText(table) + ") WHERE pk > 0 ORDER BY pk";
}

std::string indexesSql(const std::string &table) {
  // One row per index: its name, its unique flag, and its columns joined with ", " in seqno order.
  return "SELECT l.name, l.\"unique\", (SELECT group_concat(name, ', ') FROM "
         "(SELECT i.name FROM pragma_index_info(l.name) AS i ORDER BY i.seqno)) "
         "FROM pragma_index_list(" + sqlText(table) + ") AS l ORDER BY l.name";
}

std::string foreignKeysSql(const std::string &table) {
  // One row per foreign key id: the local columns, the referenced table and the referenced
  // columns, each list joined in seq order.
  return "SELECT group_concat(\"from\", ', '), \"table\", group_concat(\"to\", ', ') FROM "
         "(SELECT * FROM pragma_foreign_key_list(" + sqlText(table) + ") ORDER BY id, seq) "
         "GROUP BY id ORDER BY id";
}

ResultTable columnsView(const ResultTable &listing) {
  static constexpr Pick kPicks[] = {{"COLUMN_NAME", "column"},
                                    {"TYPE_NAME", "type"},
                                    {"PRECISION", "precision"},
                                    {"SCALE", "scale"},
                                    {"NULLABLE", "nullable"}};
  ResultTable view = pickColumns(listing, kPicks, [](const Pick &pick, const Cell &cell) {
    // Only NULLABLE cells are rewritten, and a NULL cell stays NULL. "0" becomes "no" and any
    // other value becomes "yes".
    if (std::string(pick.source) != "NULLABLE" || !cell)
      return cell;
    return Cell(*cell == "0" ? "no" : "yes");
  });
  // The yes/no cells are text now, so the column is retyped as VARCHAR. If pickColumns returned
  // the raw listing, there is no "nullable" column and nothing changes.
  const int nullable = columnIndex(view, "nullable");
  if (nullable >= 0)
    view.columns[static_cast<std::size_t>(nullable)].sqlType = KELDBC_SQL_VARCHAR;
  return view;
}

} // namespace kelsql
