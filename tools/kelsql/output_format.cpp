// output_format.cpp - pure text building; nothing here writes anywhere.
#include "output_format.h"

#include "value_text.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cwchar>

namespace kelsql {

namespace {

// What marks a flagged value in a table for people.
constexpr std::string_view kFlagMark = "\xE2\x80\xA6"; // U+2026, one column

// Scans the whole flagged list for every cell it is asked about, so the cost grows with the number
// of flagged cells times the cells in the table.
bool isFlagged(const ResultTable &table, std::size_t row, std::size_t column) {
  return std::find(table.flagged.begin(), table.flagged.end(), std::make_pair(row, column)) !=
         table.flagged.end();
}

std::string escapeControls(std::string_view text) {
  std::string result;
  // Bytes from 0x80 up pass through unchanged, so multibyte characters survive. Only C0 controls
  // and DEL become escapes; for example, byte 0x1B becomes the four characters \x1B.
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\n')
      result += "\\n";
    else if (c == '\t')
      result += "\\t";
    else if (c == '\r')
      result += "\\r";
    else if (byte < 0x20 || byte == 0x7F) {
      // Eight bytes hold the five that are written: backslash, x, two hex digits and the
      // terminator.
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned>(byte));
      result += hex;
    } else
      result += c;
  }
  return result;
}

void pad(std::string *line, std::size_t count) { line->append(count, ' '); }

// The closing "(N rows)" line of an aligned table.
std::string countLine(std::size_t rows) {
  // One row gives "(1 row)"; zero and every other count take the plural, as in "(0 rows)".
  return "(" + std::to_string(rows) + (rows == 1 ? " row)\n" : " rows)\n");
}

// A header line (unless header is false) and one line per row, each cell
// appended by field and the cells joined by separator.
template <typename Field>
std::string delimited(const ResultTable &table, bool header, char separator, Field field) {
  std::string out;
  for (std::size_t c = 0; header && c < table.columns.size(); ++c) {
    if (c > 0)
      out += separator;
    // Column names go through the same field function as values, so a CSV name holding a comma is
    // quoted too. A name always has a value, so it is never written as NULL.
    field(&out, Cell(table.columns[c].name));
  }
  if (header)
    out += '\n';
  for (const std::vector<Cell> &row : table.rows) {
    // Each row is walked by its own length, not by the column count.
    for (std::size_t c = 0; c < row.size(); ++c) {
      if (c > 0)
        out += separator;
      field(&out, row[c]);
    }
    out += '\n';
  }
  return out;
}

// Appends one CSV field, quoted as csvTable says.
void csvField(std::string *out, const Cell &cell) {
  // NULL writes nothing between the separators, while empty text is quoted, so a NULL, "" and a
  // give ,"",a on the line.
  if (!cell)
    return;
  const std::string &text = *cell;
  bool quote = text.empty() || text.front() == ' ' || text.back() == ' ';
  for (std::size_t i = 0; !quote && i < text.size(); ++i)
    quote = text[i] == ',' || text[i] == '"' || text[i] == '\r' || text[i] == '\n';
  if (!quote) {
    *out += text;
    return;
  }
  *out += '"';
  // Each quote is doubled inside the quotes: a"b becomes "a""b".
  for (char c : text) {
    if (c == '"')
      *out += '"';
    *out += c;
  }
  *out += '"';
}

// Appends one TSV field, escaped as tsvTable says.
void tsvField(std::string *out, const Cell &cell) {
  if (!cell) {
    *out += "\\N";
    return;
  }
  for (char c : *cell) {
    switch (c) {
    // The backslash is doubled, so a value holding a backslash and N comes out as \\N and cannot
    // be read as NULL.
    case '\\': *out += "\\\\"; break;
    case '\t': *out += "\\t"; break;
    case '\n': *out += "\\n"; break;
    case '\r': *out += "\\r"; break;
    default: *out += c;
    }
  }
}

} // namespace

std::string alignedTable(const ResultTable &table, std::string_view nullText) {
  const std::size_t columns = table.columns.size();
  std::vector<std::string> names;
  std::vector<std::size_t> widths;
  for (const ResultColumn &column : table.columns) {
    names.push_back(escapeControls(column.name));
    widths.push_back(displayWidth(names.back()));
  }
  std::vector<std::vector<std::string>> texts;
  for (std::size_t r = 0; r < table.rows.size(); ++r) {
    const std::vector<Cell> &row = table.rows[r];
    std::vector<std::string> line;
    for (std::size_t c = 0; c < columns; ++c) {
      // Indexes each row by the column count, which relies on every row being as long as columns.
      line.push_back(row[c] ? escapeControls(*row[c]) : std::string(nullText));
      if (isFlagged(table, r, c))
        line.back() += kFlagMark;
      // The width includes the flag mark and is measured in display columns, not bytes, so escapes
      // and multibyte text are padded correctly.
      widths[c] = std::max(widths[c], displayWidth(line.back()));
    }
    texts.push_back(std::move(line));
  }

  // Cells are " text " joined by "|"; the last is not padded on its right.
  auto lineOf = [&](const std::vector<std::string> &cells, bool header) {
    std::string line;
    for (std::size_t c = 0; c < columns; ++c) {
      // This never goes below zero, because widths[c] is the largest width of any cell in the
      // column, this one included.
      const std::size_t gap = widths[c] - displayWidth(cells[c]);
      // Header cells always sit on the left. Values in numeric columns get their padding before
      // the text, so they line up on the right.
      const bool right = !header && isNumericType(table.columns[c].sqlType);
      line += c == 0 ? " " : " | ";
      if (right)
        pad(&line, gap);
      line += cells[c];
      // A left-aligned last column gets no trailing blanks, so the header line may be shorter than
      // the rule.
      if (!right && c + 1 < columns)
        pad(&line, gap);
    }
    return line + "\n";
  };

  std::string out = lineOf(names, true);
  for (std::size_t c = 0; c < columns; ++c) {
    if (c > 0)
      out += '+';
    // Each column takes widths plus two dashes, and the columns are joined by '+', so each '+'
    // falls under a '|'. Widths 3 and 5 give "-----+-------".
    out.append(widths[c] + 2, '-');
  }
  out += '\n';
  for (const std::vector<std::string> &line : texts)
    out += lineOf(line, false);
  return out + countLine(table.rows.size());
}

std::string expandedTable(const ResultTable &table, std::string_view nullText) {
  std::vector<std::string> names;
  std::size_t nameWidth = 0;
  for (const ResultColumn &column : table.columns) {
    names.push_back(escapeControls(column.name));
    nameWidth = std::max(nameWidth, displayWidth(names.back()));
  }
  std::string out;
  for (std::size_t r = 0; r < table.rows.size(); ++r) {
    std::string title = "-[ RECORD " + std::to_string(r + 1) + " ]";
    // Pads the title with dashes to at least nameWidth+3, so it reaches past the " | ". With
    // nameWidth 20, the 13-byte "-[ RECORD 1 ]" grows to 23 bytes.
    if (title.size() < nameWidth + 3)
      title.append(nameWidth + 3 - title.size(), '-');
    out += title + "\n";
    for (std::size_t c = 0; c < names.size(); ++c) {
      const Cell &cell = table.rows[r][c];
      out += names[c];
      pad(&out, nameWidth - displayWidth(names[c]));
      out += " | ";
      out += cell ? escapeControls(*cell) : std::string(nullText);
      if (isFlagged(table, r, c))
        out += kFlagMark;
      out += "\n";
    }
  }
  // Only an empty result gets a count line; records are not followed by one.
  if (table.rows.empty())
    out += countLine(0);
  return out;
}

std::size_t displayWidth(std::string_view text) {
  std::size_t width = 0;
  std::mbstate_t state{};
  std::size_t i = 0;
  while (i < text.size()) {
    wchar_t wide = 0;
    const std::size_t used = std::mbrtowc(&wide, text.data() + i, text.size() - i, &state);
    // A result of 0 means a NUL byte was decoded. Taking this branch moves on by one byte, where
    // adding used would never advance i.
    if (used == static_cast<std::size_t>(-1) || used == static_cast<std::size_t>(-2) ||
        used == 0) {
      // Not a character of this locale: one column per byte, as a terminal
      // shows a replacement for each.
      state = std::mbstate_t{};
      ++width;
      ++i;
      continue;
    }
    const int columns = ::wcwidth(wide);
    // wcwidth is negative for characters that do not print; these count as one column.
    width += columns < 0 ? 1 : static_cast<std::size_t>(columns);
    i += used;
  }
  return width;
}

std::size_t alignedWidth(std::string_view table) {
  // The rule is measured because the header line may lack trailing padding, while the rule spans
  // every column. Its width is the sum of widths+2 plus one per '+'. Text without a line end is
  // measured whole.
  const std::size_t start = table.find('\n');
  if (start == std::string_view::npos)
    return displayWidth(table);
  const std::string_view rule = table.substr(start + 1);
  return displayWidth(rule.substr(0, rule.find('\n')));
}

std::string csvTable(const ResultTable &table, bool header) {
  return delimited(table, header, ',', csvField);
}

std::string tsvTable(const ResultTable &table, bool header) {
  return delimited(table, header, '\t', tsvField);
}

std::string formatTable(const ResultTable &table, OutputFormat format, std::string_view nullText,
                        bool header) {
  // nullText matters only for the aligned format, and header only for CSV and TSV.
  switch (format) {
  case OutputFormat::Csv: return csvTable(table, header);
  case OutputFormat::Tsv: return tsvTable(table, header);
  case OutputFormat::Aligned: break;
  }
  return alignedTable(table, nullText);
}

std::string changeSummary(std::string_view sql, long count) {
  std::string verb;
  // The verb is the run of letters from the very first character. "update t" gives UPDATE, while a
  // statement opening with a blank or a bracket gives an empty verb.
  for (char c : sql) {
    if (!std::isalpha(static_cast<unsigned char>(c)))
      break;
    verb += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  static const char *const kChanging[] = {"INSERT", "UPDATE", "DELETE", "REPLACE", "WITH"};
  const bool changing = std::find(std::begin(kChanging), std::end(kChanging), verb) !=
                        std::end(kChanging);
  // A count of 0 on CREATE TABLE gives "OK". UPDATE with 0 gives "0 rows changed", and any nonzero
  // count, for whatever verb, gives the row line.
  if (count == 0 && !changing)
    return "OK\n";
  return std::to_string(count) + (count == 1 ? " row changed\n" : " rows changed\n");
}

} // namespace kelsql
