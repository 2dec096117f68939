// statement_splitter_test.cpp - where statements end, and what is left.
#include "statement_splitter.h"

#include <gtest/gtest.h>

namespace kelsql {
namespace {

using Statements = std::vector<std::string>;

// Statements come back trimmed and without their ';', and empty ones (";;  ;") are dropped. rest
// is the text after the last ending ';'. restIsEmpty is true when rest holds only whitespace or
// comments. Quotes, [..] and `..` identifiers, comments and $tag$ bodies all hide ';'.
TEST(StatementSplitter, EndsStatementsOnlyAtSemicolonsOutsideQuotesAndComments) {
  const struct {
    const char *text;
    Statements statements;
    const char *rest;
    bool restIsEmpty;
  } cases[] = {
      {"SELECT 1;", {"SELECT 1"}, "", true},
      {"  SELECT 1 ;  SELECT 2;\n", {"SELECT 1", "SELECT 2"}, "\n", true},
      {"SELECT 1", {}, "SELECT 1", false},
      {"SELECT\n  1\n;", {"SELECT\n  1"}, "", true},
      {"SELECT ';';", {"SELECT ';'"}, "", true},
      {"SELECT 'it''s; fine';", {"SELECT 'it''s; fine'"}, "", true},
      {"SELECT \"a;b\" FROM t;", {"SELECT \"a;b\" FROM t"}, "", true},
      {"SELECT [a;b], `c;d` FROM t;", {"SELECT [a;b], `c;d` FROM t"}, "", true},
      {"SELECT 'open;\nstill open;", {}, "SELECT 'open;\nstill open;", false},
      {"SELECT 1 -- a; comment\n;", {"SELECT 1 -- a; comment"}, "", true},
      {"SELECT /* ; */ 1;", {"SELECT /* ; */ 1"}, "", true},
      {"-- only a comment;\n", {}, "-- only a comment;\n", true},
      {"/* unfinished ; comment", {}, "/* unfinished ; comment", false},
      {"-- note\nSELECT 1;", {"SELECT 1"}, "", true},
      {";;  ;", {}, "", true},
      {"SELECT 1; SELECT", {"SELECT 1"}, " SELECT", false},
      {"SELECT 5-3;", {"SELECT 5-3"}, "", true},
      {"SELECT 'a' 'b'; x", {"SELECT 'a' 'b'"}, " x", false},
      {"DO $$ BEGIN RAISE NOTICE 'x'; END $$; SELECT 1;",
       {"DO $$ BEGIN RAISE NOTICE 'x'; END $$", "SELECT 1"}, "", true},
      {"CREATE FUNCTION f() RETURNS int AS $body$ SELECT 1; $body$ LANGUAGE sql;",
       {"CREATE FUNCTION f() RETURNS int AS $body$ SELECT 1; $body$ LANGUAGE sql"}, "", true},
      {"SELECT $a$ x; $b$ y; $b$ $A$; $a$;", {"SELECT $a$ x; $b$ y; $b$ $A$; $a$"}, "", true},
      {"SELECT $$ it's -- /* ; $$;", {"SELECT $$ it's -- /* ; $$"}, "", true},
      {"SELECT $é_1$ ; $é_1$;", {"SELECT $é_1$ ; $é_1$"}, "", true},
      {"DO $f$\nBEGIN\n  x := 1;\n", {}, "DO $f$\nBEGIN\n  x := 1;\n", false},
      {"SELECT $1; SELECT $2;", {"SELECT $1", "SELECT $2"}, "", true},
      {"SELECT a$b$ FROM t; SELECT 1$$;", {"SELECT a$b$ FROM t", "SELECT 1$$"}, "", true},
      {"SELECT * FROM db.$TAB; SELECT * FROM db.$ODBCCOL;",
       {"SELECT * FROM db.$TAB", "SELECT * FROM db.$ODBCCOL"}, "", true},
      {"SELECT 'a$$'; SELECT \"$$\";", {"SELECT 'a$$'", "SELECT \"$$\""}, "", true},
  };
  for (const auto &c : cases) {
    const SplitText split = splitStatements(c.text);
    // Each field is checked on its own, so a failure names which part of the split went wrong.
    EXPECT_EQ(split.statements, c.statements) << c.text;
    EXPECT_EQ(split.rest, c.rest) << c.text;
    EXPECT_EQ(split.restIsEmpty, c.restIsEmpty) << c.text;
  }
}

// restIsOpen is true when the text ends inside a string, a quoted identifier, a bracket, a block
// comment or a dollar quote. A line comment is not open, since a newline ends it. "DO $x$ $X$;" is
// open because the tags differ. A lone "$" opens nothing.
TEST(StatementSplitter, TellsWhetherTheRestEndsInsideAQuoteOrComment) {
  const struct {
    const char *text;
    bool open;
  } cases[] = {
      {"SELECT 'a\n", true},   {"SELECT \"a\n", true}, {"SELECT [a\n", true},
      {"SELECT /* a\n", true}, {"SELECT 'a'\n", false}, {"SELECT -- a\n", false},
      {"SELECT 1; '", true},   {"'a;'; SELECT", false}, {"", false},
      {"DO $$\n", true},       {"DO $x$ $X$;\n", true}, {"DO $x$ $$ $x$\n", false},
      {"SELECT $1\n", false},  {"SELECT a$b$\n", false}, {"SELECT $", false},
  };
  for (const auto &c : cases)
    EXPECT_EQ(splitStatements(c.text).restIsOpen, c.open) << c.text;
}

// In CREATE [TEMP] TRIGGER ... BEGIN, the body's semicolons do not end the statement until END.
// Keywords match in any letter case, an 'END' inside a string does not close the body,
// "trigger_log" is not the keyword, and a trigger without BEGIN ends at its first ';'.
TEST(StatementSplitter, TriggerBodiesKeepTheirSemicolons) {
  const char *trigger = "CREATE TRIGGER t AFTER INSERT ON a BEGIN\n"
                        "  UPDATE b SET n = n + 1;\n"
                        "  DELETE FROM c;\n"
                        "END";
  // The expected statement is the trigger text itself, so its inner newlines and semicolons must
  // survive unchanged.
  const SplitText whole = splitStatements(std::string(trigger) + ";\nSELECT 1;");
  EXPECT_EQ(whole.statements, (Statements{trigger, "SELECT 1"}));

  const SplitText partial = splitStatements("create temp trigger t after insert on a begin\n"
                                            "  update b set n = 1;");
  EXPECT_TRUE(partial.statements.empty()) << "the body's ';' does not end it";
  EXPECT_FALSE(partial.restIsEmpty);

  const SplitText endInText =
      splitStatements("CREATE TRIGGER t AFTER INSERT ON a BEGIN SELECT 'END'; END;");
  EXPECT_EQ(endInText.statements,
            (Statements{"CREATE TRIGGER t AFTER INSERT ON a BEGIN SELECT 'END'; END"}));

  const SplitText notTrigger = splitStatements("CREATE TABLE trigger_log(x); SELECT 1;");
  EXPECT_EQ(notTrigger.statements, (Statements{"CREATE TABLE trigger_log(x)", "SELECT 1"}));

  const SplitText namesAFunction = splitStatements(
      "CREATE TRIGGER t AFTER INSERT ON a FOR EACH ROW EXECUTE FUNCTION f(); SELECT 1;");
  EXPECT_EQ(namesAFunction.statements,
            (Statements{"CREATE TRIGGER t AFTER INSERT ON a FOR EACH ROW EXECUTE FUNCTION f()",
                        "SELECT 1"}));
}

// unfinishedStatement gives the text after the last ending ';', with whitespace and leading
// comments removed. It is empty when nothing but whitespace or comments remains, and text ending
// in an open quote comes back as is.
TEST(StatementSplitter, UnfinishedStatementIsTheSqlAfterTheLastEnd) {
  const struct {
    const char *text;
    const char *statement;
  } cases[] = {
      {"SELECT 1", "SELECT 1"},
      {"SELECT 1; \n -- c\n SELECT 2 \n", "SELECT 2"},
      {"SELECT 1;", ""},
      {"  \n-- nothing\n", ""},
      {"SELECT 'open", "SELECT 'open"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(unfinishedStatement(c.text), c.statement) << c.text;
}

} // namespace
} // namespace kelsql
