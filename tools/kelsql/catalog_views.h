// catalog_views.h - the catalog listings cut down to what a person asks
// for with \dt and \d.
#ifndef KELSQL_CATALOG_VIEWS_H
#define KELSQL_CATALOG_VIEWS_H

#include "result_table.h"

namespace kelsql {

// From the table listing (columns TABLE_QUALIFIER .. REMARKS): one column
// "table" with the names. A listing without a TABLE_NAME column is
// returned as it is.
ResultTable tablesView(const ResultTable &listing);

// From the column listing (TABLE_QUALIFIER .. REMARKS): the columns
// "column", "type", "precision", "scale" and "nullable" (yes or no). A
// listing without the columns needed is returned as it is.
ResultTable columnsView(const ResultTable &listing);

} // namespace kelsql

#endif
