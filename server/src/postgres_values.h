// postgres_values.h - PostgreSQL's values in text form as cells.
//
// Results come in PostgreSQL's text format (with DateStyle ISO, TimeZone
// UTC and bytea_output hex, as the session sets them at login). Each value
// becomes the cell that its column's type asks for; a value that the
// column's wire type cannot carry (a date beyond year 9999 or before year
// 1, 'infinity', a numeric NaN) becomes an Unfit cell and goes out as text.
#ifndef KELSERVER_POSTGRES_VALUES_H
#define KELSERVER_POSTGRES_VALUES_H

#include "column_type.h"
#include "value_encoding.h"

#include <string>
#include <string_view>

namespace kelserver {

// The cell for text, a value of a column of type. scratch holds decoded
// bytes (bytea), and the cell may point into it or into text.
Cell postgresCell(const ColumnType &type, std::string_view text, std::string *scratch);

// The text to send PostgreSQL for a bound text whose parameter has type
// typeOid. Clients write binary values as hexadecimal text (the form a
// blob goes out in); for a bytea parameter such a text becomes PostgreSQL's
// hex input, so 00FF is stored as two bytes, not four characters. Every
// other text goes as it is.
std::string postgresParameter(unsigned typeOid, const std::string &text);

} // namespace kelserver

#endif
