// meta_command.cpp - a word, then at most one argument.
#include "meta_command.h"

#include <cctype>
#include <vector>

namespace kelsql {

namespace {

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
  while (!line.empty() && (isBlank(line.back()) || line.back() == ';'))
    line.remove_suffix(1);
  return line;
}

// Words separated by blanks; a word in double quotes keeps its blanks, and
// a doubled quote inside stands for one.
std::vector<std::string> words(std::string_view text) {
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
        if (text[i] == '"' && (i + 1 >= text.size() || text[i + 1] != '"'))
          break;
        if (text[i] == '"')
          ++i;
        word += text[i++];
      }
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
  const std::string word = lower(text);
  return word == "quit" || word == "exit" || word == "help";
}

MetaCommand parseMetaCommand(std::string_view line) {
  const std::vector<std::string> parts = words(trimmed(line));
  if (parts.empty())
    return invalid("empty command");
  const std::string name = lower(parts[0]);
  const std::size_t arguments = parts.size() - 1;
  auto noArguments = [&](MetaKind kind) {
    return arguments == 0 ? of(kind) : invalid(parts[0] + " takes no argument");
  };

  if (name == "\\q" || name == "quit" || name == "exit")
    return noArguments(MetaKind::Quit);
  if (name == "\\?" || name == "\\h" || name == "help")
    return noArguments(MetaKind::Help);
  if (name == "\\dt")
    return noArguments(MetaKind::ListTables);
  if (name == "\\d") {
    if (arguments == 0)
      return of(MetaKind::ListTables);
    if (arguments > 1 || parts[1].empty())
      return invalid("\\d takes one table name");
    MetaCommand command = of(MetaKind::Describe);
    command.table = parts[1];
    return command;
  }
  if (name == "\\timing") {
    MetaCommand command = of(MetaKind::Timing);
    if (arguments == 0)
      return command;
    const std::string value = lower(parts[1]);
    if (arguments == 1 && value == "on")
      command.timing = Switch::On;
    else if (arguments == 1 && value == "off")
      command.timing = Switch::Off;
    else
      return invalid("\\timing takes on or off");
    return command;
  }
  return invalid("unknown command " + parts[0] + "; \\? lists the commands");
}

} // namespace kelsql
