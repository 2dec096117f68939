/*
 * Checks the connection-string parser and the settings built from its output.
 * parseConnectionString turns text into an ordered list of upper-cased keys with unquoted values,
 * or fails with a non-empty error. resolveSettings then lays those attributes over a DSN profile,
 * read through a ProfileReader callback, and fills in defaults. It also refuses values that a
 * known key cannot take. The last test closes the loop: the string from completedConnectionString
 * parses and resolves back to the same settings, including a password that needs quoting.
 */
#include "connection_settings.h"
#include "connection_string.h"

#include <gtest/gtest.h>

#include <map>

using namespace kelodbc;

namespace {

// One parser input with the attribute list it must produce, in the order the keys appear in the
// text.
struct ParseCase {
  const char *text;
  Attributes expected;
};

// The cases show the parser's rules. Keys are upper-cased and spaces around keys and values are
// trimmed. Empty segments between semicolons are skipped, and a braced value may hold ';' and '='.
// Inside braces "}}" stands for one '}', and an empty value is still kept as a key. For example
// "PWD={x}}y};UID=u" gives PWD "x}y" and UID "u".
TEST(ConnectionString, SplitsKeysAndValues) {
  const ParseCase cases[] = {
      {"", {}},
      {"DSN=kel", {{"DSN", "kel"}}},
      {" dsn = kel ; uid=demo;", {{"DSN", "kel"}, {"UID", "demo"}}},
      {";;Server=:3050;;", {{"SERVER", ":3050"}}},
      {"PWD={a;b=c}", {{"PWD", "a;b=c"}}},
      {"PWD={x}}y};UID=u", {{"PWD", "x}y"}, {"UID", "u"}}},
      {"PWD= {spaced} ;UID=u", {{"PWD", "spaced"}, {"UID", "u"}}},
      {"DATABASE=", {{"DATABASE", ""}}},
      {"Driver={KEL};Database=sample", {{"DRIVER", "KEL"}, {"DATABASE", "sample"}}},
  };
  for (const ParseCase &c : cases) {
    Attributes out;
    std::string error;
    EXPECT_TRUE(parseConnectionString(c.text, out, error)) << c.text << ": " << error;
    EXPECT_EQ(out, c.expected) << c.text;
  }
}

TEST(ConnectionString, RefusesMalformedText) {
  // Each is refused for a different reason: a key with no '=', a second key with no '=', a brace
  // never closed, text after a closing brace, and an empty key.
  const char *const cases[] = {"DSN", "DSN=kel;UID", "PWD={open", "PWD={a}b;UID=u", "=value"};
  for (const char *text : cases) {
    Attributes out;
    std::string error;
    EXPECT_FALSE(parseConnectionString(text, out, error)) << text;
    EXPECT_FALSE(error.empty()) << text;
  }
}

TEST(ConnectionString, QuotedValuesReadBackUnchanged) {
  // Whatever quoteAttributeValue produces must parse back to the exact value, including braces,
  // ';' and the empty string. out[0] is PWD only because the list keeps the order of the text.
  for (std::string value : {"plain", "a;b", "x}y", "{z}", "with space", ""}) {
    Attributes out;
    std::string error;
    ASSERT_TRUE(parseConnectionString("PWD=" + quoteAttributeValue(value) + ";UID=u", out, error)) << value;
    ASSERT_EQ(out.size(), 2u) << value;
    EXPECT_EQ(out[0].second, value);
  }
}

// A DSN section as odbc.ini would give it.
ProfileReader profile(std::map<std::string, std::string> values) {
  // The map is captured by value, so the reader outlives the argument. A key is looked up as
  // "dsn/key", and a missing entry reads as an empty string.
  return [values](const std::string &dsn, const std::string &key) {
    auto found = values.find(dsn + "/" + key);
    return found == values.end() ? std::string() : found->second;
  };
}

// Values in the string win over the profile. USER and Password count as UID and PWD whatever their
// case. Keys absent from the string, such as SERVER, CREATE and RECEIVETIMEOUT, come from the
// "kel" section. Keys found in neither place take the defaults "kelodbc" and "UTF-8".
TEST(ConnectionSettings, StringOverridesTheDsnAndAliasesCount) {
  Attributes attributes;
  std::string error;
  ASSERT_TRUE(parseConnectionString("DSN=kel;USER=other;Password=p2;RecordMode=1", attributes, error));
  ConnectionSettings s;
  ASSERT_TRUE(resolveSettings(attributes,
                              profile({{"kel/SERVER", "127.0.0.1:4096"}, {"kel/DATABASE", "sample"},
                                       {"kel/UID", "demo"}, {"kel/PWD", "demo"}, {"kel/CREATE", "1"},
                                       {"kel/RECEIVETIMEOUT", "7"}}),
                              s, error))
      << error;
  EXPECT_EQ(s.dsn, "kel");
  EXPECT_EQ(s.server, "127.0.0.1:4096");
  EXPECT_EQ(s.database, "sample");
  EXPECT_EQ(s.user, "other");
  EXPECT_EQ(s.password, "p2");
  EXPECT_EQ(s.recordMode, 1);
  EXPECT_EQ(s.create, 1);
  EXPECT_EQ(s.receiveTimeout, 7);
  EXPECT_EQ(s.location, "kelodbc");
  EXPECT_EQ(s.charset, "UTF-8");
}

// With DRIVER before DSN, the profile is not read at all. SERVER stays empty even though the "kel"
// section has one, while DATABASE from the string is still taken.
TEST(ConnectionSettings, DriverBeforeDsnReadsNoDsn) {
  Attributes attributes;
  std::string error;
  ASSERT_TRUE(parseConnectionString("DRIVER=KEL;DSN=kel;DATABASE=d", attributes, error));
  ConnectionSettings s;
  ASSERT_TRUE(resolveSettings(attributes, profile({{"kel/SERVER", ":4000"}}), s, error));
  EXPECT_EQ(s.server, "");
  EXPECT_EQ(s.database, "d");
}

TEST(ConnectionSettings, RefusesValuesAKnownKeyCannotTake) {
  // Non-numeric, negative and trailing-junk numbers are refused, and so is an unknown charset. The
  // profile reader is null because none of these strings names a DSN.
  for (const char *text : {"CONNECTTIMEOUT=soon", "RECEIVETIMEOUT=-3", "CREATE=1x", "CHARSET=EBCDIC"}) {
    Attributes attributes;
    std::string error;
    ASSERT_TRUE(parseConnectionString(text, attributes, error));
    ConnectionSettings s;
    EXPECT_FALSE(resolveSettings(attributes, nullptr, s, error)) << text;
  }
}

// The password holds both ';' and '}', so the completed string must brace it and double the '}'
// for the parse to give it back unchanged.
TEST(ConnectionSettings, CompletedStringConnectsTheSameWay) {
  ConnectionSettings s;
  s.driver = "KEL";
  s.server = ":3050";
  s.database = "sample";
  s.user = "demo";
  s.password = "p;w}d";
  s.charset = "ISO-8859-1";
  Attributes attributes;
  std::string error;
  ASSERT_TRUE(parseConnectionString(completedConnectionString(s), attributes, error)) << error;
  ConnectionSettings again;
  ASSERT_TRUE(resolveSettings(attributes, nullptr, again, error)) << error;
  EXPECT_EQ(again.password, s.password);
  EXPECT_EQ(again.server, s.server);
  EXPECT_EQ(again.database, s.database);
  EXPECT_EQ(again.charset, s.charset);
}

} // namespace
