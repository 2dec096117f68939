// delimited_reader.cpp - a character loop for CSV, a split and unescape
// for TSV.
#include "delimited_reader.h"

namespace kelsql {

namespace {

// Drops one trailing carriage return, so files with CRLF line ends read the same as files with LF.
bool nextLine(DelimitedReader *reader, std::string *text) {
  if (!std::getline(*reader->in, *text))
    return false;
  if (!text->empty() && text->back() == '\r')
    text->pop_back();
  return true;
}

RecordResult readTsv(DelimitedReader *reader, std::vector<Cell> *fields) {
  std::string text;
  if (!nextLine(reader, &text))
    return RecordResult::End;
  ++reader->line;
  // Each TSV record is exactly one line; a field that is exactly \N is NULL, and "\t", "\n" and
  // "\r" unescape while any other escaped character stands for itself: a\tb<TAB>\N gives "a<tab>b"
  // and NULL.
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = text.find('\t', start);
    const std::string raw = text.substr(start, end == std::string::npos ? end : end - start);
    if (raw == "\\N") {
      fields->push_back(Cell());
    } else {
      std::string value;
      for (std::size_t i = 0; i < raw.size(); ++i) {
        // A backslash that ends the field is kept as it is.
        if (raw[i] != '\\' || i + 1 == raw.size()) {
          value += raw[i];
          continue;
        }
        const char c = raw[++i];
        value += c == 't' ? '\t' : c == 'n' ? '\n' : c == 'r' ? '\r' : c;
      }
      fields->push_back(Cell(value));
    }
    if (end == std::string::npos)
      return RecordResult::Record;
    start = end + 1;
  }
}

RecordResult readCsv(DelimitedReader *reader, std::vector<Cell> *fields, std::string *why) {
  std::string text;
  if (!nextLine(reader, &text))
    return RecordResult::End;
  ++reader->line;
  // Keeps the line where the record began, so an unclosed quote is reported at its opening line.
  const long first = reader->line;
  std::size_t i = 0;
  for (;;) {
    if (i < text.size() && text[i] == '"') {
      std::string value;
      ++i;
      for (;;) {
        if (i == text.size()) {
          // A quoted field continues past the end of the line: the next line is joined with '\n'
          // in place of the line end.
          std::string more;
          if (!nextLine(reader, &more)) {
            *why = "a quote opened on line " + std::to_string(first) + " never closes";
            return RecordResult::Malformed;
          }
          ++reader->line;
          value += '\n';
          text = std::move(more);
          i = 0;
          continue;
        }
        if (text[i] == '"') {
          // A doubled quote inside quotes stands for one quote character.
          if (i + 1 < text.size() && text[i + 1] == '"') {
            value += '"';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        value += text[i++];
      }
      fields->push_back(Cell(value));
      // After a closing quote only a comma or the end of the line may follow.
      if (i < text.size() && text[i] != ',') {
        *why = "text after a closing quote";
        return RecordResult::Malformed;
      }
    } else {
      const std::size_t end = text.find(',', i);
      const std::string value = text.substr(i, end == std::string::npos ? end : end - i);
      // An empty unquoted field is NULL, whereas a quoted "" field is an empty text.
      fields->push_back(value.empty() ? Cell() : Cell(value));
      i = end == std::string::npos ? text.size() : end;
    }
    if (i >= text.size())
      break;
    ++i; // the ','
    // A trailing comma adds a final NULL field: "a," gives "a" and NULL.
    if (i == text.size()) {
      fields->push_back(Cell());
      break;
    }
  }
  return RecordResult::Record;
}

} // namespace

RecordResult readRecord(DelimitedReader *reader, std::vector<Cell> *fields, std::string *why) {
  fields->clear();
  // Set before reading, since a CSV record may span several lines and line advances with each one;
  // errors then point at the record's first line.
  reader->recordLine = reader->line + 1;
  return reader->tabSeparated ? readTsv(reader, fields) : readCsv(reader, fields, why);
}

} // namespace kelsql
