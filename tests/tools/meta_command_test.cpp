// meta_command_test.cpp - which lines are meta-commands, and what they ask.
#include "meta_command.h"

#include <gtest/gtest.h>

namespace kelsql {
namespace {

// Each case gives the answer isMetaCommand must give with false as its second argument (atStart)
// and with true (midStatement); by the table, backslash lines count either way, while bare quit,
// exit and help words count only with false, even with spaces, other case or a trailing semicolon
// around them.
TEST(MetaCommand, RecognisedLines) {
  const struct {
    const char *line;
    bool atStart;
    // By the table, only the backslash forms are true here, and words with extra text after them,
    // such as quit now or helpme, are false in both positions.
    bool midStatement;
  } cases[] = {
      {"\\dt", true, true},       {"  \\q  ", true, true},   {"\\x", true, true},
      {"quit", true, false},      {"EXIT", true, false},     {"help;", true, false},
      {" Quit ;", true, false},   {"", false, false},        {"   ", false, false},
      {"select 1;", false, false}, {"quit now", false, false}, {"helpme", false, false},
      {"x \\dt", false, false},   {"'\\q'", false, false},
  };
  // Streaming c.line after each check makes a failing case name its own input line.
  for (const auto &c : cases) {
    EXPECT_EQ(isMetaCommand(c.line, false), c.atStart) << c.line;
    EXPECT_EQ(isMetaCommand(c.line, true), c.midStatement) << c.line;
  }
}

// Switch::Toggle is the expected timing for every command without an on/off word, so this also
// checks that those commands leave the field at Toggle.
TEST(MetaCommand, Parsing) {
  const struct {
    const char *line;
    MetaKind kind;
    // The expected name after unquoting: doubled double quotes inside a quoted name stand for one
    // quote, so "say ""hi""" becomes say "hi", and a trailing semicolon is dropped.
    const char *table;
    Switch timing;
  } cases[] = {
      {"\\dt", MetaKind::ListTables, "", Switch::Toggle},
      {"\\d", MetaKind::ListTables, "", Switch::Toggle},
      {"\\d orders", MetaKind::Describe, "orders", Switch::Toggle},
      {"  \\d   orders ;", MetaKind::Describe, "orders", Switch::Toggle},
      {"\\d \"order lines\"", MetaKind::Describe, "order lines", Switch::Toggle},
      {"\\d \"say \"\"hi\"\"\"", MetaKind::Describe, "say \"hi\"", Switch::Toggle},
      {"\\timing", MetaKind::Timing, "", Switch::Toggle},
      {"\\timing on", MetaKind::Timing, "", Switch::On},
      {"\\TIMING OFF", MetaKind::Timing, "", Switch::Off},
      {"\\q", MetaKind::Quit, "", Switch::Toggle},
      {"quit", MetaKind::Quit, "", Switch::Toggle},
      {"exit;", MetaKind::Quit, "", Switch::Toggle},
      {"\\?", MetaKind::Help, "", Switch::Toggle},
      {"help", MetaKind::Help, "", Switch::Toggle},
  };
  for (const auto &c : cases) {
    const MetaCommand command = parseMetaCommand(c.line);
    // command.error is printed so that a wrong kind shows the parser's own reason.
    EXPECT_EQ(command.kind, c.kind) << c.line << ": " << command.error;
    EXPECT_EQ(command.table, c.table) << c.line;
    EXPECT_EQ(command.timing, c.timing) << c.line;
  }
}

// The one string field that matters for each kind is folded into text below, so a single column
// covers tables, files, databases and NAME=VALUE pairs.
TEST(MetaCommand, ParsingOfTheCommandsWithArguments) {
  const struct {
    const char *line;
    MetaKind kind;
    // Compared with command.timing, which by this table also carries the \x and \pset pager
    // settings, including Auto for \x.
    Switch setting;
    // In the Set case the name comes back upper-cased, on_error_stop as ON_ERROR_STOP, while the
    // value keeps its case.
    const char *text; // the table, file, database, or NAME=VALUE
    std::vector<std::string> values;
  } cases[] = {
      {"\\dv", MetaKind::ListViews, Switch::Toggle, "", {}},
      {"\\d+ \"order lines\"", MetaKind::Describe, Switch::Toggle, "order lines", {}},
      {"\\x", MetaKind::Expanded, Switch::Toggle, "", {}},
      {"\\x AUTO", MetaKind::Expanded, Switch::Auto, "", {}},
      {"\\x off", MetaKind::Expanded, Switch::Off, "", {}},
      {"\\pset pager off", MetaKind::Pager, Switch::Off, "", {}},
      {"\\pset pager", MetaKind::Pager, Switch::Toggle, "", {}},
      {"\\set on_error_stop on", MetaKind::Set, Switch::Toggle, "ON_ERROR_STOP=on", {}},
      {"\\i \"my file.sql\"", MetaKind::Include, Switch::Toggle, "my file.sql", {}},
      {"\\o out.csv", MetaKind::Output, Switch::Toggle, "out.csv", {}},
      {"\\o", MetaKind::Output, Switch::Toggle, "", {}},
      {"\\c other", MetaKind::Connect, Switch::Toggle, "other", {}},
      {"\\connect", MetaKind::Connect, Switch::Toggle, "", {}},
      {"\\bind 1 \"two words\" 3", MetaKind::Bind, Switch::Toggle, "", {"1", "two words", "3"}},
      {"\\bind", MetaKind::Bind, Switch::Toggle, "", {}},
      {"\\copy items FROM in.tsv TSV", MetaKind::Copy, Switch::Toggle, "items<in.tsv", {}},
      {"\\copy items to out.csv", MetaKind::Copy, Switch::Toggle, "items>out.csv", {}},
  };
  for (const auto &c : cases) {
    const MetaCommand command = parseMetaCommand(c.line);
    EXPECT_EQ(command.kind, c.kind) << c.line << ": " << command.error;
    EXPECT_EQ(command.timing, c.setting) << c.line;
    std::string text;
    // Kinds not listed leave text empty, so their expected text must be the empty string.
    switch (command.kind) {
    case MetaKind::Describe: text = command.table; break;
    case MetaKind::Set: text = command.name + "=" + command.value; break;
    case MetaKind::Include:
    case MetaKind::Output: text = command.file; break;
    case MetaKind::Connect: text = command.database; break;
    // Direction becomes a marker: items<in.tsv is a copy from the file into items, items>out.csv a
    // copy from items to the file.
    case MetaKind::Copy: text = command.table + (command.copyFrom ? "<" : ">") + command.file; break;
    default: break;
    }
    EXPECT_EQ(text, c.text) << c.line;
    EXPECT_EQ(command.values, c.values) << c.line;
    if (command.kind == MetaKind::Copy) {
      // tabSeparated must be true exactly when the line holds TSV, so the two Copy cases cover
      // both formats.
      EXPECT_EQ(command.tabSeparated, std::string(c.line).find("TSV") != std::string::npos) << c.line;
    }
  }
  // plus is checked apart from the table name, since \d+ t and \d t both describe t.
  EXPECT_TRUE(parseMetaCommand("\\d+ t").plus);
  EXPECT_FALSE(parseMetaCommand("\\d t").plus);
}

// Each line must parse to MetaKind::Invalid with this exact error text, so rewording a message
// means updating its case here.
TEST(MetaCommand, RefusedWithAReason) {
  const struct {
    const char *line;
    const char *error;
  } cases[] = {
      {"\\zz", "unknown command \\zz; \\? lists the commands"},
      {"\\x maybe", "\\x takes on, off or auto"},
      {"\\pset border 2", "\\pset knows only pager: \\pset pager on|off"},
      {"\\set ON_ERROR_STOP", "\\set takes a name and a value, as in \\set ON_ERROR_STOP on"},
      {"\\i", "\\i takes one file name"},
      {"\\copy t sideways f", "\\copy takes TABLE from|to FILE [csv|tsv]"},
      {"\\copy t to f xml", "\\copy takes TABLE from|to FILE [csv|tsv]"},
      {"\\", "unknown command \\; \\? lists the commands"},
      {"\\d a b", "\\d takes one table name"},
      {"\\d \"\"", "\\d takes one table name"},
      {"\\timing maybe", "\\timing takes on or off"},
      {"\\timing on off", "\\timing takes on or off"},
      {"\\q now", "\\q takes no argument"},
      {"\\dt orders", "\\dt takes no argument"},
  };
  for (const auto &c : cases) {
    const MetaCommand command = parseMetaCommand(c.line);
    EXPECT_EQ(command.kind, MetaKind::Invalid) << c.line;
    EXPECT_EQ(command.error, c.error) << c.line;
  }
}

} // namespace
} // namespace kelsql
