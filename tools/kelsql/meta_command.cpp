// meta_command.cpp - a word, then at most one argument.
#include "meta_command.h"

#include <cctype>
#include <vector>

namespace kelsql {

namespace {

// Casts to unsigned char because std::tolower of a negative char, as the bytes of UTF-8 text can
// be, is undefined.
std::string lower(std::string_view text) {
  std::string result(text);
  for (char &c : result)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return result;
}

bool isBlank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// The line without its surrounding blanks and final ';'s.
std::string_view trimmed(std::string_view line) {
  while (!line.empty() && isBlank(line.front()))
    line.remove_prefix(1);
  // Strips trailing ';' and blanks in any mix, so "\d orders ; ;" trims to "\d orders".
  while (!line.empty() && (isBlank(line.back()) || line.back() == ';'))
    line.remove_suffix(1);
  return line;
}

// Words separated by blanks; a word in double quotes keeps its blanks, and
// a doubled quote inside stands for one.
std::vector<std::string> words(std::string_view text) {
  // Example: the text \d "my ""t"" x" gives two words, \d and my "t" x. A quote opens a quoted
  // word only at a word's start, so ab"c stays one plain word. A quote that never closes takes the
  // rest of the text as its word, and an empty pair "" still yields an empty word, which callers
  // reject with parts[1].empty().
  std::vector<std::string> result;
  std::size_t i = 0;
  while (i < text.size()) {
    if (isBlank(text[i])) {
      ++i;
      continue;
    }
    std::string word;
    if (text[i] == '"') {
      ++i;
      while (i < text.size()) {
        // A quote ends the word only when no second quote follows it; for a doubled quote the
        // first half is skipped and the second kept.
        if (text[i] == '"' && (i + 1 >= text.size() || text[i + 1] != '"'))
          break;
        if (text[i] == '"')
          ++i;
        word += text[i++];
      }
      // Steps past the closing quote; when the quote never closed, this goes one past the end, and
      // the loop condition still stops there.
      ++i;
    } else {
      while (i < text.size() && !isBlank(text[i]))
        word += text[i++];
    }
    result.push_back(word);
  }
  return result;
}

// A refused line, and why.
MetaCommand invalid(std::string reason) {
  MetaCommand command;
  command.error = std::move(reason);
  return command;
}

MetaCommand of(MetaKind kind) {
  MetaCommand command;
  command.kind = kind;
  return command;
}

} // namespace

bool isMetaCommand(std::string_view line, bool midStatement) {
  const std::string_view text = trimmed(line);
  if (text.empty())
    return false;
  if (text.front() == '\\')
    return true;
  if (midStatement)
    return false;
  // The whole trimmed line is compared, so "QUIT;" or " Help " counts, but "quit now" is not a
  // meta-command.
  const std::string word = lower(text);
  return word == "quit" || word == "exit" || word == "help";
}

MetaCommand parseMetaCommand(std::string_view line) {
  const std::vector<std::string> parts = words(trimmed(line));
  if (parts.empty())
    return invalid("empty command");
  const std::string name = lower(parts[0]);
  // parts[0] is the command word, so arguments counts what follows it; parts is known not to be
  // empty here.
  const std::size_t arguments = parts.size() - 1;
  auto noArguments = [&](MetaKind kind) {
    return arguments == 0 ? of(kind) : invalid(parts[0] + " takes no argument");
  };

  if (name == "\\q" || name == "quit" || name == "exit")
    return noArguments(MetaKind::Quit);
  if (name == "\\?" || name == "\\h" || name == "help")
    return noArguments(MetaKind::Help);
  if (name == "\\dt") {
    MetaCommand command = noArguments(MetaKind::ListTables);
    command.name = "TABLE";
    return command;
  }
  if (name == "\\d") {
    // \d alone lists like \dt but leaves name empty, which stands for tables and views together.
    if (arguments == 0)
      return of(MetaKind::ListTables);
    if (arguments > 1 || parts[1].empty())
      return invalid("\\d takes one table name");
    MetaCommand command = of(MetaKind::Describe);
    command.table = parts[1];
    return command;
  }
  if (name == "\\dv")
    return noArguments(MetaKind::ListViews);
  if (name == "\\d+") {
    if (arguments != 1 || parts[1].empty())
      return invalid("\\d+ takes one table name");
    MetaCommand command = of(MetaKind::Describe);
    command.table = parts[1];
    command.plus = true;
    return command;
  }
  // \timing and \x take a switch; \x also "auto".
  auto switched = [&](MetaKind kind, std::size_t at, bool autoToo, const std::string &usage) {
    MetaCommand command = of(kind);
    if (arguments < at)
      return command;
    const std::string value = lower(parts[at]);
    if (arguments == at && (value == "on" || value == "true"))
      command.timing = Switch::On;
    else if (arguments == at && (value == "off" || value == "false"))
      command.timing = Switch::Off;
    else if (arguments == at && autoToo && value == "auto")
      command.timing = Switch::Auto;
    else
      return invalid(usage);
    return command;
  };
  if (name == "\\timing")
    return switched(MetaKind::Timing, 1, false, "\\timing takes on or off");
  if (name == "\\x")
    return switched(MetaKind::Expanded, 1, true, "\\x takes on, off or auto");
  if (name == "\\pset") {
    if (arguments >= 1 && lower(parts[1]) == "pager")
      return switched(MetaKind::Pager, 2, false, "\\pset pager takes on or off");
    return invalid("\\pset knows only pager: \\pset pager on|off");
  }
  if (name == "\\set") {
    if (arguments != 2)
      return invalid("\\set takes a name and a value, as in \\set ON_ERROR_STOP on");
    MetaCommand command = of(MetaKind::Set);
    // Upper-cased so that \set on_error_stop on names the same variable; the value keeps its case.
    for (char c : parts[1])
      command.name += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    command.value = parts[2];
    return command;
  }
  if (name == "\\i") {
    if (arguments != 1 || parts[1].empty())
      return invalid("\\i takes one file name");
    MetaCommand command = of(MetaKind::Include);
    command.file = parts[1];
    return command;
  }
  if (name == "\\o") {
    if (arguments > 1)
      return invalid("\\o takes one file name, or none for standard output");
    MetaCommand command = of(MetaKind::Output);
    if (arguments == 1)
      command.file = parts[1];
    return command;
  }
  if (name == "\\c" || name == "\\connect") {
    if (arguments > 1)
      return invalid(parts[0] + " takes one database name, or none to reconnect");
    MetaCommand command = of(MetaKind::Connect);
    if (arguments == 1)
      command.database = parts[1];
    return command;
  }
  if (name == "\\bind") {
    MetaCommand command = of(MetaKind::Bind);
    // An empty list, from \bind with no values, is accepted too.
    command.values.assign(parts.begin() + 1, parts.end());
    return command;
  }
  if (name == "\\copy") {
    const std::string usage = "\\copy takes TABLE from|to FILE [csv|tsv]";
    // \copy orders from rows.csv has three arguments; a fourth may name the format, and without it
    // tabSeparated stays false, meaning csv.
    if (arguments < 3 || arguments > 4)
      return invalid(usage);
    MetaCommand command = of(MetaKind::Copy);
    command.table = parts[1];
    const std::string direction = lower(parts[2]);
    if (direction != "from" && direction != "to")
      return invalid(usage);
    command.copyFrom = direction == "from";
    command.file = parts[3];
    if (arguments == 4) {
      const std::string format = lower(parts[4]);
      if (format != "csv" && format != "tsv")
        return invalid(usage);
      command.tabSeparated = format == "tsv";
    }
    return command;
  }
  // Any other word, a lone backslash included, ends here, with the word as typed in the message.
  return invalid("unknown command " + parts[0] + "; \\? lists the commands");
}

} // namespace kelsql
