// options_test.cpp - the command line and the environment into Options.
#include "options.h"

#include <gtest/gtest.h>
#include <map>

namespace kelsql {
namespace {

using Environment = std::map<std::string, std::string>;

// Runs parseCommandLine on words with the program name in front, as argv would hold them.
// Environment lookups are served from the given map instead of the process environment, and a name
// not in the map reads as unset (nullptr).
ParsedCommandLine parse(std::vector<std::string> words, const Environment &environment = {}) {
  words.insert(words.begin(), "kelsql");
  // The lambda captures environment by reference. The c_str pointers it hands out stay valid only
  // while the map lives, which covers the whole parseCommandLine call.
  return parseCommandLine(words, [&](const char *name) -> const char * {
    const auto found = environment.find(name);
    return found == environment.end() ? nullptr : found->second.c_str();
  });
}

// Short and long forms are mixed here, and each of -s, -d, -l, -u, --password, -r, --create and
// --connect-timeout must set its own ConnectionOptions field.
TEST(Options, EveryConnectionOptionLandsInItsField) {
  const ParsedCommandLine parsed =
      parse({"-s", "db.example:4000", "-d", "shop", "-l", "office", "-u", "ann", "--password",
             "pw", "-r", "--create", "--connect-timeout", "5"});
  // ASSERT stops the test when parsing did not succeed and prints parsed.error, so a failure shows
  // the parser's reason instead of a run of field mismatches.
  ASSERT_EQ(parsed.action, Action::Run) << parsed.error;
  const ConnectionOptions &c = parsed.options.connection;
  EXPECT_EQ(c.server, "db.example:4000");
  EXPECT_EQ(c.database, "shop");
  EXPECT_EQ(c.location, "office");
  EXPECT_EQ(c.user, "ann");
  // Comparing against an engaged optional checks that a password is present and that it equals
  // "pw".
  EXPECT_EQ(c.password, std::optional<std::string>("pw"));
  EXPECT_TRUE(c.recordMode);
  EXPECT_TRUE(c.create);
  EXPECT_EQ(c.connectTimeout, 5);
}

TEST(Options, DefaultsWhenOnlyDatabaseAndUserAreGiven) {
  // Without -d, the single positional word is taken as the database. USER supplies the user
  // because neither -u nor KELSQL_USER is given.
  const ParsedCommandLine parsed = parse({"shop"}, {{"USER", "ann"}});
  ASSERT_EQ(parsed.action, Action::Run) << parsed.error;
  const Options &o = parsed.options;
  EXPECT_EQ(o.connection.database, "shop") << "the lone argument names the database";
  EXPECT_EQ(o.connection.user, "ann");
  EXPECT_EQ(o.connection.server, "");
  EXPECT_EQ(o.connection.location, "kelsql");
  EXPECT_FALSE(o.connection.password.has_value()) << "no password: kelsql asks for one";
  EXPECT_FALSE(o.connection.recordMode);
  EXPECT_FALSE(o.connection.create);
  EXPECT_EQ(o.format, OutputFormat::Aligned);
  EXPECT_TRUE(o.script.empty());
}

TEST(Options, EnvironmentFillsWhatTheCommandLineLeavesOpen) {
  // KELSQL_USER and USER are both set so the test can show which one wins.
  const Environment environment = {{"KELSQL_SERVER", ":4002"},   {"KELSQL_DATABASE", "envdb"},
                                   {"KELSQL_USER", "envuser"},   {"KELSQL_PASSWORD", "envpw"},
                                   {"USER", "loginname"}};
  // With no words at all, every connection field must come from the environment.
  const ParsedCommandLine fromEnvironment = parse({}, environment);
  ASSERT_EQ(fromEnvironment.action, Action::Run) << fromEnvironment.error;
  EXPECT_EQ(fromEnvironment.options.connection.server, ":4002");
  EXPECT_EQ(fromEnvironment.options.connection.database, "envdb");
  EXPECT_EQ(fromEnvironment.options.connection.user, "envuser") << "KELSQL_USER before USER";
  EXPECT_EQ(fromEnvironment.options.connection.password, std::optional<std::string>("envpw"));

  // Same environment, but each field is also given on the command line. The command line value
  // must win over the KELSQL_ variable.
  const ParsedCommandLine overridden =
      parse({"-s", ":4004", "-d", "argdb", "-u", "arguser", "--password", "argpw"}, environment);
  ASSERT_EQ(overridden.action, Action::Run) << overridden.error;
  EXPECT_EQ(overridden.options.connection.server, ":4004");
  EXPECT_EQ(overridden.options.connection.database, "argdb");
  EXPECT_EQ(overridden.options.connection.user, "arguser");
  EXPECT_EQ(overridden.options.connection.password, std::optional<std::string>("argpw"));
}

TEST(Options, CommandsAndFilesKeepTheirOrder) {
  // -c, -f, --command= and -f- are interleaved. The script must keep them in command line order,
  // each tagged with its kind. "-f-" glues the value to the short option, so its file name is "-".
  const ParsedCommandLine parsed =
      parse({"-d", "x", "-u", "y", "-c", "SELECT 1", "-f", "a.sql", "--command=\\dt", "-f-"});
  ASSERT_EQ(parsed.action, Action::Run) << parsed.error;
  const std::vector<ScriptItem> &script = parsed.options.script;
  // The size is asserted before script[0] to script[3] are indexed, so a short script fails here
  // instead of reading out of range.
  ASSERT_EQ(script.size(), 4u);
  using Kind = ScriptItem::Kind;
  EXPECT_TRUE(script[0].kind == Kind::Command && script[0].text == "SELECT 1");
  EXPECT_TRUE(script[1].kind == Kind::File && script[1].text == "a.sql");
  EXPECT_TRUE(script[2].kind == Kind::Command && script[2].text == "\\dt");
  EXPECT_TRUE(script[3].kind == Kind::File && script[3].text == "-");
}

TEST(Options, OutputFormats) {
  // Each case's words are appended after the required -d and -u. A later format option overrides
  // an earlier one, so "--csv" followed by "--format aligned" gives Aligned.
  const struct {
    std::vector<std::string> words;
    OutputFormat format;
  } cases[] = {
      {{}, OutputFormat::Aligned},
      {{"--csv"}, OutputFormat::Csv},
      {{"--tsv"}, OutputFormat::Tsv},
      {{"--format", "csv"}, OutputFormat::Csv},
      {{"--format=tsv"}, OutputFormat::Tsv},
      {{"--csv", "--format", "aligned"}, OutputFormat::Aligned},
  };
  for (const auto &c : cases) {
    std::vector<std::string> words = {"-d", "x", "-u", "y"};
    words.insert(words.end(), c.words.begin(), c.words.end());
    const ParsedCommandLine parsed = parse(words);
    ASSERT_EQ(parsed.action, Action::Run) << parsed.error;
    EXPECT_EQ(parsed.options.format, c.format) << testing::PrintToString(c.words);
  }
  // --null sets the text printed for NULL. echo is off by default and -e turns it on.
  EXPECT_EQ(parse({"-d", "x", "-u", "y", "--null", "<NULL>"}).options.nullText, "<NULL>");
  EXPECT_FALSE(parse({"-d", "x", "-u", "y"}).options.echo);
  EXPECT_TRUE(parse({"-d", "x", "-u", "y", "-e"}).options.echo);
}

// --help/-h and -V/--version decide the action no matter what else appears before or after them,
// even an unknown option or a -d that lacks its value.
TEST(Options, HelpAndVersionWinOverEverythingElse) {
  EXPECT_EQ(parse({"--help"}).action, Action::Help);
  EXPECT_EQ(parse({"-h", "--bogus"}).action, Action::Help);
  EXPECT_EQ(parse({"--bogus", "--help"}).action, Action::Help);
  EXPECT_EQ(parse({"-V"}).action, Action::Version);
  EXPECT_EQ(parse({"--version", "-d"}).action, Action::Version);
}

TEST(Options, CommandLinesThatCannotRunSayWhy) {
  const Environment user = {{"USER", "ann"}};
  // In bundled short flags such as "-rq", -r is accepted and the unknown -q is reported. "--serv"
  // gets the same missing-value message as --server. The timeout must be a whole number from 1 to
  // 3600, so "5s" and "0" both fail. With an empty environment no user can be found, and an empty
  // -l value is rejected.
  const struct {
    std::vector<std::string> words;
    Environment environment;
    const char *error;
  } cases[] = {
      {{"-d", "x", "--bogus"}, user, "unknown option --bogus"},
      {{"-d", "x", "-q"}, user, "unknown option -q"},
      {{"-d", "x", "-rq"}, user, "unknown option -q"},
      {{"-d", "x", "--csv", "-rq"}, user, "unknown option -q"},
      {{"-d", "x", "-c"}, user, "-c needs a value"},
      {{"-d", "x", "--server"}, user, "--server needs a value"},
      {{"-d", "x", "--serv"}, user, "--serv needs a value"},
      {{"-d", "x", "--format", "xml"}, user, "--format takes aligned, csv or tsv, not 'xml'"},
      {{"-d", "x", "--connect-timeout", "0"}, user,
       "--connect-timeout takes a number of seconds from 1 to 3600"},
      {{"-d", "x", "--connect-timeout", "5s"}, user,
       "--connect-timeout takes a number of seconds from 1 to 3600"},
      {{"a", "b"}, user, "unexpected argument 'b'"},
      {{}, user, "no database given: name it with -d NAME or KELSQL_DATABASE"},
      {{"-d", "x"}, {}, "no user given: name it with -u NAME or KELSQL_USER"},
      {{"-d", "x", "-l", ""}, user, "the location must not be empty"},
  };
  // Each case must both fail and give exactly the expected message.
  for (const auto &c : cases) {
    const ParsedCommandLine parsed = parse(c.words, c.environment);
    EXPECT_EQ(parsed.action, Action::Fail) << testing::PrintToString(c.words);
    EXPECT_EQ(parsed.error, c.error) << testing::PrintToString(c.words);
  }
}

} // namespace
} // namespace kelsql
