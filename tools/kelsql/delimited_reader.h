// delimited_reader.h - reading back the CSV and TSV that kelsql writes.
#ifndef KELSQL_DELIMITED_READER_H
#define KELSQL_DELIMITED_READER_H

#include "result_table.h"

#include <istream>
#include <string>
#include <vector>

namespace kelsql {

struct DelimitedReader {
  std::istream *in = nullptr;
  bool tabSeparated = false;
  long line = 0;       // lines read so far
  long recordLine = 0; // the line the last record started on (from 1)
};

enum class RecordResult { Record, End, Malformed };

// Reads the next record into fields. CSV: fields separated by ',', a
// quoted field may hold ',', '"' (doubled) and line ends; an unquoted empty
// field is NULL, a quoted one the empty text. TSV: fields separated by
// tabs, \N is NULL, and \\, \t, \n, \r stand for themselves escaped. A
// '\r' before a line end is dropped. Malformed (with why) for a quote that
// never closes or text after a closing quote.
RecordResult readRecord(DelimitedReader *reader, std::vector<Cell> *fields, std::string *why);

} // namespace kelsql

#endif
