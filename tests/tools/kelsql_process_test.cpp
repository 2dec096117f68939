// kelsql_process_test.cpp - kelsql as a user runs it: a process with
// arguments and standard input, against a real kelserver on loopback (and a
// scripted peer where kelserver cannot show a case).
#include "fake_peer.h"
#include "loopback.h"
#include "program_run.h"
#include "server_process.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <regex>
#include <thread>
#include <unistd.h>

namespace kelsql::test {
namespace {

using kelserver::test::ServerProcess;

// The path of the kelsql program under test, from the KELSQL_PROGRAM macro, passed to runProgram
// by every run.
const char *kProgram = KELSQL_PROGRAM;

// A kelserver with database "shop" holding one small table of every kind
// of value the tests print.
class KelsqlProcess : public testing::Test {
protected:
  // gtest builds a new fixture, and so a new ServerProcess, for every test, so each test starts
  // from the same three rows. Those are tea, then 'cup, large' with no date or weight, then an
  // empty name with no price. --create lets kelsql make the database shop.
  void SetUp() override {
    ASSERT_TRUE(server_.started()) << server_.log();
    const ProgramRun setup = kelsql(
        {"--create", "-c",
         "CREATE TABLE items(id INTEGER PRIMARY KEY, name VARCHAR(20) NOT NULL,"
         " price DECIMAL(6,2), added DATE, weight REAL);"
         "INSERT INTO items VALUES (1, 'tea', 4.5, '2024-02-29', 0.25),"
         " (2, 'cup, large', 12.5, NULL, NULL), (3, '', NULL, '1999-12-31', 1.5);"});
    // A failed set-up stops the test here, with kelsql's stderr and the server's log as the
    // reason.
    ASSERT_EQ(setup.exitStatus, 0) << setup.err << server_.log();
  }

  // The host:port form that -s takes, with the port of the fixture's server.
  std::string serverString() const { return "127.0.0.1:" + std::to_string(server_.port()); }

  // kelsql on "shop" as the test user, its password from the environment.
  ProgramRun kelsql(const std::vector<std::string> &arguments, const std::string &input = "") {
    // The fixed options come first, so a later -d in arguments takes over, as
    // ConnectSwitchesTheDatabaseOrKeepsTheOldOne does with -d other. The password travels in
    // KELSQL_PASSWORD, not on the command line.
    std::vector<std::string> command = {kProgram, "-s", serverString(), "-u",
                                        kelserver::test::kUser, "-d", "shop"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return runProgram(command, input,
                      {std::string("KELSQL_PASSWORD=") + kelserver::test::kPassword});
  }

  // Already running when SetUp checks started(), so it is started as the fixture is constructed.
  ServerProcess server_;
};

// Numbers are right-aligned and texts left-aligned, each column as wide as its widest cell or
// header. Nulls print as (null) and DECIMAL(6,2) keeps two places (4.50). The UPDATE matches ids 2
// and 3, hence "2 rows changed"; CREATE TABLE prints OK, and an empty result still prints its
// header and (0 rows).
TEST_F(KelsqlProcess, ResultsAsAlignedTablesAndChangesAsCounts) {
  const ProgramRun run = kelsql({}, "SELECT * FROM items ORDER BY id;\n"
                                    "UPDATE items SET weight = 2 WHERE id > 1;\n"
                                    "CREATE TABLE empty(x TEXT);\n"
                                    "SELECT x AS no_rows FROM empty;\n");
  EXPECT_EQ(run.out, " id | name       | price  | added      | weight\n"
                     "----+------------+--------+------------+--------\n"
                     "  1 | tea        |   4.50 | 2024-02-29 |   0.25\n"
                     "  2 | cup, large |  12.50 | (null)     | (null)\n"
                     "  3 |            | (null) | 1999-12-31 |    1.5\n"
                     "(3 rows)\n"
                     "2 rows changed\n"
                     "OK\n"
                     " no_rows\n"
                     "---------\n"
                     "(0 rows)\n");
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.exitStatus, 0);
}

// CSV writes a null as nothing and quotes an empty text as "", so the two differ. TSV writes a
// null as \N, leaves an empty text empty, and needs no quotes around the comma.
TEST_F(KelsqlProcess, CsvAndTabSeparatedOutput) {
  const struct {
    const char *option;
    const char *out;
  } cases[] = {
      {"--csv", "id,name,price,added,weight\n"
                "1,tea,4.50,2024-02-29,0.25\n"
                "2,\"cup, large\",12.50,,\n"
                "3,\"\",,1999-12-31,1.5\n"},
      {"--tsv", "id\tname\tprice\tadded\tweight\n"
                "1\ttea\t4.50\t2024-02-29\t0.25\n"
                "2\tcup, large\t12.50\t\\N\t\\N\n"
                "3\t\t\\N\t1999-12-31\t1.5\n"},
  };
  for (const auto &c : cases) {
    // The UPDATE's count stays out of output meant for programs.
    const ProgramRun run = kelsql({c.option, "-c", "SELECT * FROM items ORDER BY id",
                                   "-c", "UPDATE items SET id = id"});
    EXPECT_EQ(run.out, c.out) << c.option;
    EXPECT_EQ(run.err, "") << c.option;
    EXPECT_EQ(run.exitStatus, 0) << c.option;
  }
}

// Each failure goes to stderr with the input's name and line, the SQLSTATE and the native code,
// and the next statement still runs. The duplicate id 1 is refused, so the count stays 3 and the
// exit status is 1.
TEST_F(KelsqlProcess, FailedStatementsShowTheirErrorsAndTheRestStillRuns) {
  const ProgramRun run = kelsql({}, "SELEC 1;\n"
                                    "INSERT INTO items(id, name) VALUES (1, 'again');\n"
                                    "SELECT nope FROM items;\n"
                                    "SELECT count(*) AS n FROM items;\n");
  EXPECT_EQ(run.err, "stdin:1: ERROR 37000 (native 1): near \"SELEC\": syntax error\n"
                     "stdin:2: ERROR 23000 (native 1555): UNIQUE constraint failed: items.id\n"
                     "stdin:3: ERROR S0022 (native 1): no such column: nope\n");
  EXPECT_EQ(run.out, " n\n---\n 3\n(1 row)\n");
  EXPECT_EQ(run.exitStatus, 1);
}

// Status 0 is success and 1 a failed statement or command after connecting. Status 2 is a failure
// to connect or an unknown option.
TEST_F(KelsqlProcess, ExitStatuses) {
  const std::string wrongPassword = "--password=wrong";
  const struct {
    std::vector<std::string> arguments;
    int status;
    const char *errStart; // what stderr begins with
  } cases[] = {
      {{"-c", "SELECT 1"}, 0, ""},
      {{"-c", "SELECT 1", "-c", "SELECT nope"}, 1, "ERROR S0022"},
      {{"-c", "\\bogus"}, 1, "kelsql: unknown command \\bogus"},
      {{"-f", "/nonexistent/script.sql"}, 1, "kelsql: cannot read /nonexistent/script.sql"},
      {{wrongPassword, "-c", "SELECT 1"}, 2,
       "ERROR 28000 (native 0): Invalid user id or password\nkelsql: could not connect"},
      {{"-d", "missing", "-c", "SELECT 1"}, 2, "ERROR 08004 (native 0): No such database"},
      {{"--bogus"}, 2, "kelsql: unknown option --bogus"},
  };
  for (const auto &c : cases) {
    const ProgramRun run = kelsql(c.arguments);
    EXPECT_EQ(run.exitStatus, c.status) << testing::PrintToString(c.arguments) << run.err;
    // Only the start of stderr is compared, so the empty errStart of the first case checks nothing
    // there.
    EXPECT_EQ(run.err.substr(0, std::string(c.errStart).size()), c.errStart)
        << testing::PrintToString(c.arguments);
  }
}

TEST_F(KelsqlProcess, NoServerListeningIsAConnectionFailure) {
  // The server's port is taken from it and held without listening, so
  // that nothing answers there, not even a server another test starts.
  const int port = server_.port();
  // The server must end with status 0 on SIGTERM before its port can be bound here.
  ASSERT_EQ(server_.stop(SIGTERM), 0);
  // Held to the end of the test and closed on its last line.
  const kel::test::Socket held = kel::test::bindOnPort(static_cast<std::uint16_t>(port));
  ASSERT_NE(held, kel::test::kNoSocket);
  const std::string at = "127.0.0.1:" + std::to_string(port);
  // Both refusal cases end with these three lines: the ERROR line, the failure to connect and the
  // hint.
  const std::string refused = "ERROR 08004 (native 0): Connection refused by the server\n"
                              "kelsql: could not connect to shop on " + at + "\n"
                              "kelsql: nothing accepts connections at " + at +
                              ": is the server running, and on this port? "
                              "(-s HOST:PORT; scripts/run.sh starts one)\n";
  // The port one above the server's is odd, since the server's own was usable, so kelsql turns it
  // down with the even-port rule and exit status 2.
  const struct {
    std::vector<std::string> arguments;
    std::string err; // the whole of it, or its start when notice is set
    bool notice;     // the wait took long enough to be announced
  } cases[] = {
      // The default gives up on a refusal before the notice would be due.
      {{"-s", at}, refused, false},
      {{"-s", at, "--connect-timeout", "1"}, refused, false},
      {{"-s", at, "--connect-timeout", "4"},
       "kelsql: still connecting to shop on " + at +
           ": waiting for the server to accept (a refusal is retried for 4 s,"
           " --connect-timeout) and to answer the login\n" + refused,
       true},
      {{"-s", "127.0.0.1:" + std::to_string(port + 1)},
       "ERROR 08001 (native 0): Invalid server port\n"
       "kelsql: could not connect to shop on 127.0.0.1:" + std::to_string(port + 1) + "\n"
       "kelsql: the port of 127.0.0.1:" + std::to_string(port + 1) +
           " cannot be used: ports are even numbers from 1024 to 5000\n",
       false},
  };
  // kelsql runs without the fixture's password in the environment; -u and --password are given on
  // the command line instead.
  for (const auto &c : cases) {
    std::vector<std::string> command = {kProgram, "-u", "x", "--password", "y", "-d", "shop"};
    command.insert(command.end(), c.arguments.begin(), c.arguments.end());
    // SELECT 1 comes last, after each case's own -s and timeout.
    command.insert(command.end(), {"-c", "SELECT 1"});
    const ProgramRun run = runProgram(command, "");
    EXPECT_EQ(run.exitStatus, 2) << testing::PrintToString(c.arguments);
    EXPECT_EQ(run.err, c.err) << testing::PrintToString(c.arguments);
    EXPECT_EQ(run.out, "");
  }
  kel::test::closeTestSocket(held);
}

// A name with a space is created through quotes, listed plain by \dt, and described through its
// quotes by \d "order lines".
TEST_F(KelsqlProcess, ListAndDescribeTables) {
  ASSERT_EQ(kelsql({"-c", "CREATE TABLE \"order lines\"(n SMALLINT NOT NULL, note CHAR(4))"})
                .exitStatus,
            0);
  // The rule is 13 dashes: the widest name, order lines, plus a space on each side.
  const char *tables = " table\n-------------\n items\n order lines\n(2 rows)\n";
  // Both connection modes must give the same listing.
  for (const char *mode : {"--location=here", "--record-mode"}) {
    const ProgramRun run = kelsql({mode}, "\\dt\n");
    EXPECT_EQ(run.out, tables) << mode;
    EXPECT_EQ(run.exitStatus, 0) << mode << run.err;
  }

  // DATE reports precision 10 and REAL 7. The missing table fails with the input's line after the
  // two good descriptions, and its failure makes the exit status 1.
  const ProgramRun run = kelsql({}, "\\d items\n\\d \"order lines\"\n\\d nosuch\n");
  EXPECT_EQ(run.out, " column | type    | precision | scale | nullable\n"
                     "--------+---------+-----------+-------+----------\n"
                     " id     | INTEGER |        10 |     0 | no\n"
                     " name   | VARCHAR |        20 |     0 | no\n"
                     " price  | DECIMAL |         6 |     2 | yes\n"
                     " added  | DATE    |        10 |     0 | yes\n"
                     " weight | REAL    |         7 |     0 | yes\n"
                     "(5 rows)\n"
                     " column | type     | precision | scale | nullable\n"
                     "--------+----------+-----------+-------+----------\n"
                     " n      | SMALLINT |         5 |     0 | no\n"
                     " note   | CHAR     |         4 |     0 | yes\n"
                     "(2 rows)\n");
  EXPECT_EQ(run.err, "kelsql: stdin:3: no table named nosuch\n");
  EXPECT_EQ(run.exitStatus, 1);
}

// \dt lists tables only, \dv views only, and \d with no name both in one sorted list. \d+ adds the
// primary key, indexes and foreign keys. The TEXT column reports as VARCHAR of 255, and
// sqlite_autoindex_lines_1 is the store's own index for the two-column primary key.
TEST_F(KelsqlProcess, TablesViewsKeysAndIndexes) {
  ASSERT_EQ(kelsql({"-c", "CREATE TABLE lines(item INTEGER REFERENCES items(id), n INTEGER,"
                          " note TEXT, PRIMARY KEY (item, n));"
                          "CREATE UNIQUE INDEX lines_by_note ON lines(note, n);"
                          "CREATE VIEW cheap AS SELECT * FROM items WHERE price < 5"})
                .exitStatus,
            0);
  const struct {
    const char *command;
    const char *out;
  } cases[] = {
      {"\\dt", " table\n-------\n items\n lines\n(2 rows)\n"},
      {"\\dv", " table\n-------\n cheap\n(1 row)\n"},
      {"\\d", " table\n-------\n cheap\n items\n lines\n(3 rows)\n"},
      {"\\d+ lines", " column | type    | precision | scale | nullable\n"
                      "--------+---------+-----------+-------+----------\n"
                      " item   | INTEGER |        10 |     0 | no\n"
                      " n      | INTEGER |        10 |     0 | yes\n"
                      " note   | VARCHAR |       255 |     0 | yes\n"
                      "(3 rows)\n"
                      "Primary key: (item, n)\n"
                      "Indexes:\n"
                      "    lines_by_note UNIQUE (note, n)\n"
                      "    sqlite_autoindex_lines_1 UNIQUE (item, n)\n"
                      "Foreign keys:\n"
                      "    (item) REFERENCES items (id)\n"},
  };
  // Every command runs in both modes: eight runs, each a new kelsql process.
  for (const auto &c : cases)
    for (const char *mode : {"--location=here", "--record-mode"}) {
      const ProgramRun run = kelsql({mode, "-c", c.command});
      EXPECT_EQ(run.out, c.out) << c.command << " " << mode;
      EXPECT_EQ(run.exitStatus, 0) << c.command << " " << mode << run.err;
    }
}

// While a transaction is open the prompt is shop=*> rather than shop=>. SAVEPOINT and ROLLBACK TO
// leave it open; COMMIT and ROLLBACK close it. --echo prints the prompt and each statement before
// running it.
TEST_F(KelsqlProcess, ThePromptShowsAnOpenTransaction) {
  const ProgramRun run = kelsql({"--echo", "--csv"}, "BEGIN;\n"
                                                     "SAVEPOINT a;\n"
                                                     "ROLLBACK TO a;\n"
                                                     "COMMIT;\n"
                                                     "BEGIN TRANSACTION;\n"
                                                     "ROLLBACK;\n");
  EXPECT_EQ(run.out, "shop=> BEGIN;\n"
                     "shop=*> SAVEPOINT a;\n"
                     "shop=*> ROLLBACK TO a;\n"
                     "shop=*> COMMIT;\n"
                     "shop=> BEGIN TRANSACTION;\n"
                     "shop=*> ROLLBACK;\n");
  EXPECT_EQ(run.exitStatus, 0) << run.err;
}

// Values bind by position to the next statement's ? marks and are gone after it; with 2 tea, ? + 1
// gives 3 and ? || '!' gives tea!. Double quotes group a value with its comma and space, and
// single quotes are kept as they are. One value for two marks fails with 07001, and the statement
// after it runs unbound.
TEST_F(KelsqlProcess, BoundValuesGoWithTheNextStatementOnly) {
  const struct {
    const char *input;
    const char *out;
    const char *err;
  } cases[] = {
      {"\\bind 2 tea\nSELECT ? + 1 AS n, ? || '!' AS t;\n", "n,t\n3,tea!\n", ""},
      {"\\bind \"cup, large\"\nSELECT id FROM items WHERE name = ?;\nSELECT 'after' AS a;\n",
       "id\n2\na\nafter\n", ""},
      {"\\bind 'it''s'\nSELECT ? AS quoted;\n", "quoted\n'it''s'\n", ""},
      {"\\bind 9 x\nINSERT INTO items(id, name) VALUES (?, ?);\nSELECT name FROM items WHERE id = 9;\n",
       "name\nx\n", ""},
      {"\\bind 1\nSELECT ?, ? AS two;\nSELECT 1 AS next;\n", "next\n1\n",
       "stdin:2: ERROR 07001 (native 0): Wrong number of parameters: 2 expected, 1 bound\n"},
  };
  for (const auto &c : cases) {
    const ProgramRun run = kelsql({"--csv"}, c.input);
    EXPECT_EQ(run.out, c.out) << c.input;
    EXPECT_EQ(run.err, c.err) << c.input;
  }
}

// \timing on adds a time in milliseconds with three decimals after each statement, and \timing
// alone turns it off again. \? prints help on stdout, and \q ends the run with status 0.
TEST_F(KelsqlProcess, TimingHelpAndQuit) {
  const ProgramRun run = kelsql({}, "\\timing on\n"
                                    "SELECT 1 AS one;\n"
                                    "\\timing\n"
                                    "SELECT 2 AS two;\n"
                                    "\\?\n"
                                    "\\q\n"
                                    "SELECT 'never' AS after_quit;\n");
  // The notices go to standard error, so the results stay as they are.
  const std::regex expected(" one\n-----\n   1\n\\(1 row\\)\n"
                            " two\n-----\n   2\n\\(1 row\\)\n"
                            "Statements end with ';'[\\s\\S]*\\\\q +quit[\\s\\S]*");
  EXPECT_TRUE(std::regex_match(run.out, expected)) << run.out;
  EXPECT_TRUE(std::regex_match(
      run.err, std::regex("Timing is on\\.\nTime: [0-9]+\\.[0-9]{3} ms\nTiming is off\\.\n")))
      << run.err;
  EXPECT_EQ(run.out.find("after_quit"), std::string::npos) << "nothing runs after \\q";
  EXPECT_EQ(run.exitStatus, 0) << run.err;
}

// \timing off runs while the SELECT is still open, but the \q inside the open quote stays text. So
// b is line end, backslash, q, line end, which TSV writes escaped as \n\\q\n.
TEST_F(KelsqlProcess, MetaCommandsWithinAStatementRunAtOnceOutsideQuotes) {
  const ProgramRun run = kelsql({"--tsv"}, "SELECT 1 AS a,\n"
                                           "\\timing off\n"
                                           "  '\n"
                                           "\\q\n"
                                           "' AS b;\n");
  EXPECT_EQ(run.out, "a\tb\n1\t\\n\\\\q\\n\n");
  EXPECT_EQ(run.err, "Timing is off.\n");
  EXPECT_EQ(run.exitStatus, 0) << run.err;
}

// A statement may span lines and a line may hold several. Semicolons inside a text, a quoted
// identifier or a -- comment end nothing, and the last statement runs at end of input without its
// semicolon. CSV quotes the last value for its comma.
TEST_F(KelsqlProcess, StatementsSpanLinesAndIgnoreSemicolonsInQuotes) {
  const ProgramRun run = kelsql({"--csv"}, "SELECT\n"
                                           "  'a;b' AS \"x;y\", -- a comment; still one\n"
                                           "  2 AS two\n"
                                           ";  SELECT 3 AS three; SELECT\n"
                                           "'last, without its semicolon' AS last");
  EXPECT_EQ(run.out, "x;y,two\na;b,2\nthree\n3\nlast\n\"last, without its semicolon\"\n");
  EXPECT_EQ(run.exitStatus, 0) << run.err;
}

// The store here is SQLite, which rejects the block; what counts is that it
// goes out whole, as one statement with one error, and that the "\\q" inside
// it is text, not a command.
TEST_F(KelsqlProcess, ADollarQuotedBlockIsOneStatement) {
  // The $body$ tag closes only with the same tag, so the inner $$, the semicolons and the \q line
  // all belong to the block, which --echo shows under one prompt.
  const ProgramRun run = kelsql({"--echo", "--csv"}, "DO $body$\n"
                                                     "BEGIN\n"
                                                     "\\q\n"
                                                     "  RAISE NOTICE 'x;y'; -- $$;\n"
                                                     "END $body$;\n"
                                                     "SELECT 1 AS one;\n");
  EXPECT_EQ(run.out, "shop=> DO $body$\nBEGIN\n\\q\n  RAISE NOTICE 'x;y'; -- $$;\nEND $body$;\n"
                     "shop=> SELECT 1 AS one;\none\n1\n");
  EXPECT_EQ(run.err.rfind("stdin:1: ERROR ", 0), 0u) << run.err;
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
}

// --echo shows each command from prompt to semicolon; the space after the semicolon is dropped.
TEST_F(KelsqlProcess, EchoShowsEachCommandBeforeItsOutput) {
  const ProgramRun run = kelsql({"--echo"}, "\\timing off\nSELECT 1 AS one,\n  2 AS two; \n");
  EXPECT_EQ(run.out, "shop=> \\timing off\n"
                     "shop=> SELECT 1 AS one,\n  2 AS two;\n"
                     " one | two\n-----+-----\n   1 |   2\n(1 row)\n");
  EXPECT_EQ(run.exitStatus, 0) << run.err;
}

// -c and -f run in the order given, "-f -" reads standard input at its place, and a file's last
// statement runs without its semicolon.
TEST_F(KelsqlProcess, CommandsAndFilesRunInTheirOrder) {
  char path[] = "/tmp/kelsql-script-XXXXXX";
  // mkstemp replaces the six X with a unique name and opens the file, so path names the script,
  // which is removed once kelsql is done.
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  const std::string script = "SELECT 'file' AS f;\nSELECT 'still file' AS f\n";
  ASSERT_EQ(write(fd, script.data(), script.size()), static_cast<ssize_t>(script.size()));
  close(fd);
  const ProgramRun run = kelsql(
      {"--tsv", "-c", "SELECT 'first' AS c", "-f", path, "-f", "-", "-c", "SELECT 'last' AS c"},
      "SELECT 'stdin' AS s;");
  std::remove(path);
  EXPECT_EQ(run.out, "c\nfirst\nf\nfile\nf\nstill file\ns\nstdin\nc\nlast\n");
  EXPECT_EQ(run.exitStatus, 0) << run.err;
}

// A file in a fresh temporary directory, removed with it.
class TempFiles {
public:
  TempFiles() {
    char pattern[] = "/tmp/kelsql-files-XXXXXX";
    if (mkdtemp(pattern) != nullptr)
      dir_ = pattern;
  }
  // Removes every recorded path, then the directory. rmdir removes only an empty directory, so any
  // file kelsql makes there must first be recorded through path().
  ~TempFiles() {
    for (const std::string &path : paths_)
      std::remove(path.c_str());
    rmdir(dir_.c_str());
  }
  std::string write(const std::string &name, const std::string &content) {
    const std::string path = dir_ + "/" + name;
    std::ofstream(path) << content;
    paths_.push_back(path);
    return path;
  }
  // Records a name without creating it, for files kelsql writes or that must stay missing. A name
  // recorded twice is removed once, and the second remove just fails.
  std::string path(const std::string &name) {
    paths_.push_back(dir_ + "/" + name);
    return paths_.back();
  }

private:
  std::string dir_;
  std::vector<std::string> paths_;
};

TEST_F(KelsqlProcess, ScriptsStopCommitOrRollBackAndNameTheLineOfEachError) {
  TempFiles files;
  const std::string script = files.write("main.sql", "CREATE TABLE t(x INTEGER);\n"
                                                     "INSERT INTO t VALUES (1);\n"
                                                     "\n"
                                                     "SELECT 1 AS a; SELEC 2;\n"
                                                     "INSERT INTO t VALUES (2);\n"
                                                     "SELECT\n"
                                                     "  nope FROM t;\n");
  const std::string outer = files.write("outer.sql", "SELECT 'outer' AS o;\n\\i " + script + "\n");
  const std::string syntax =
      script + ":4: ERROR 37000 (native 1): near \"SELEC\": syntax error\n";
  const std::string column = script + ":6: ERROR S0022 (native 1): no such column: nope\n";
  const struct {
    std::vector<std::string> arguments;
    int status;
    std::string err;
    std::string rows; // SELECT count(*) FROM t afterwards, or "" when t is gone
  } cases[] = {
      {{"-f", script}, 1, syntax + column, "2\n"},
      {{"--on-error-stop", "-f", script}, 3, syntax, "1\n"},
      {{"-c", "\\set ON_ERROR_STOP on", "-f", script}, 3, syntax, "1\n"},
      {{"-c", "\\set ON_ERROR_STOP on", "-c", "\\set ON_ERROR_STOP off", "-f", script},
       1, syntax + column, "2\n"},
      {{"--single-transaction", "-f", script},
       3, syntax + "kelsql: the script's transaction was rolled back\n", ""},
      {{"-1", "-c", "CREATE TABLE t(x INTEGER)", "-c", "INSERT INTO t VALUES (7)"}, 0, "", "1\n"},
      {{"--on-error-stop", "-c", "\\i " + outer}, 3, syntax, "1\n"},
      {{"--on-error-stop", "-c", "\\i " + files.path("missing.sql")},
       3, "kelsql: cannot read " + files.path("missing.sql") + "\n", ""},
  };
  for (const auto &c : cases) {
    // Each case starts without table t, so the script's CREATE succeeds every time.
    ASSERT_EQ(kelsql({"-c", "DROP TABLE IF EXISTS t"}).exitStatus, 0);
    const ProgramRun run = kelsql(c.arguments);
    EXPECT_EQ(run.exitStatus, c.status) << testing::PrintToString(c.arguments);
    EXPECT_EQ(run.err, c.err) << testing::PrintToString(c.arguments);
    // With --no-header only the count is printed; when t is gone the query fails and stdout stays
    // empty, matching rows of "".
    const ProgramRun count = kelsql({"--csv", "--no-header", "-c", "SELECT count(*) FROM t"});
    EXPECT_EQ(count.out, c.rows) << testing::PrintToString(c.arguments) << count.err;
  }
}

// \x alone and \x on turn expanded display on. Under \x auto the table's widest line is its
// 17-character rule, so COLUMNS 17 keeps the table and 16 switches to records.
TEST_F(KelsqlProcess, ExpandedDisplay) {
  const char *records = "-[ RECORD 1 ]\nid   | 1\nname | tea\n-[ RECORD 2 ]\nid   | 2\nname | cup, large\n";
  const char *table = " id | name\n----+------------\n  1 | tea\n  2 | cup, large\n(2 rows)\n";
  const struct {
    const char *command;
    const char *columns; // COLUMNS, the width \x auto compares with
    const char *out;
    const char *err;
  } cases[] = {
      {"\\x", "80", records, "Expanded display is on.\n"},
      {"\\x on", "80", records, "Expanded display is on.\n"},
      {"\\x off", "80", table, "Expanded display is off.\n"},
      {"\\x auto", "80", table, "Expanded display is used automatically.\n"},
      {"\\x auto", "16", records, "Expanded display is used automatically.\n"},
      {"\\x auto", "17", table, "Expanded display is used automatically.\n"},
  };
  for (const auto &c : cases) {
    // runProgram is called directly so COLUMNS can go beside the password.
    const ProgramRun run = runProgram(
        {kProgram, "-s", serverString(), "-u", kelserver::test::kUser, "-d", "shop"},
        std::string(c.command) + "\nSELECT id, name FROM items WHERE id < 3 ORDER BY id;\n",
        {std::string("KELSQL_PASSWORD=") + kelserver::test::kPassword,
         std::string("COLUMNS=") + c.columns});
    EXPECT_EQ(run.out, c.out) << c.command << " " << c.columns;
    EXPECT_EQ(run.err, c.err) << c.command << " " << c.columns;
  }
}

// Row 3 gets a name with double quotes and a line end, to test the quoting and escaping of both
// formats. Each format copies items out, loads the file into a new table and joins on every
// column. IS makes nulls match nulls, so a count of 3 means every row came back whole.
TEST_F(KelsqlProcess, CopyOutAndBackIn) {
  TempFiles files;
  ASSERT_EQ(kelsql({"-c", "UPDATE items SET name = 'say \"hi\"' || char(10) || 'twice' WHERE id = 3"})
                .exitStatus,
            0);
  const char *copy = "CREATE TABLE copy(id INTEGER PRIMARY KEY, name VARCHAR(20) NOT NULL,"
                     " price DECIMAL(6,2), added DATE, weight REAL)";
  for (const char *format : {"csv", "tsv"}) {
    const std::string file = files.path(std::string("items.") + format);
    const ProgramRun run = kelsql(
        {"--csv", "-c", std::string("\\copy items to ") + file + " " + format, "-c", copy, "-c",
         std::string("\\copy copy from ") + file + " " + format, "-c",
         "SELECT count(*) FROM items AS a JOIN copy AS b ON a.id = b.id AND a.name = b.name AND"
         " a.price IS b.price AND a.added IS b.added AND a.weight IS b.weight",
         "-c", "DROP TABLE copy"});
    EXPECT_EQ(run.out, "count(*)\n3\n") << format;
    EXPECT_EQ(run.err, "3 rows copied to " + file + "\n3 rows copied from " + file + "\n") << format;
    EXPECT_EQ(run.exitStatus, 0) << format;
  }
}

// Five bad files: a duplicate key, a short record, an unclosed quote, text after a closing quote
// and an unknown column in the header. Each is refused at its first bad line, and items keeps its
// 3 rows every time.
TEST_F(KelsqlProcess, CopyInStopsAtTheFirstBadLineAndKeepsNothing) {
  TempFiles files;
  const struct {
    const char *content;
    std::string err; // after the file's name
  } cases[] = {
      {"id,name\n7,seven\n1,duplicate\n",
       ":3: ERROR 23000 (native 1555): UNIQUE constraint failed: items.id\n"},
      {"id,name\n7,seven\n8\n", ":3: 1 fields where the first line names 2 columns\n"},
      {"id,name\n7,\"seven\n", ":2: a quote opened on line 2 never closes\n"},
      {"id,name\n7,\"seven\"x\n", ":2: text after a closing quote\n"},
      {"id,nope\n7,seven\n", ":2: ERROR S1000 (native 1): table items has no column named nope\n"},
  };
  for (const auto &c : cases) {
    // Every case rewrites the same in.csv, and each write records the path again.
    const std::string file = files.write("in.csv", c.content);
    const ProgramRun run =
        kelsql({"--csv", "-c", "\\copy items from " + file, "-c", "SELECT count(*) FROM items"});
    std::string expected = c.err;
    // Errors from the server carry ERROR and start with the file's name; kelsql's own reading
    // errors start with kelsql: and then the name.
    if (expected.find("ERROR") == std::string::npos)
      expected = "kelsql: " + file + expected;
    else
      expected = file + expected;
    EXPECT_EQ(run.err, expected + "kelsql: nothing copied\n") << c.content;
    EXPECT_EQ(run.out, "count(*)\n3\n") << c.content;
    EXPECT_EQ(run.exitStatus, 1) << c.content;
  }
}

// -t drops the header, \o with a file sends what follows there, and \o alone brings output back to
// stdout.
TEST_F(KelsqlProcess, NoHeaderAndOutputToAFile) {
  TempFiles files;
  const std::string first = files.path("first.csv");
  const ProgramRun run = kelsql({"--csv", "-t"}, "SELECT id, name FROM items ORDER BY id;\n"
                                                 "\\o " + first + "\n"
                                                 "SELECT 'to the file' AS f;\n"
                                                 "\\o\n"
                                                 "SELECT 'back' AS b;\n");
  EXPECT_EQ(run.out, "1,tea\n2,\"cup, large\"\n3,\"\"\nback\n");
  std::ifstream file(first);
  const std::string written((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  EXPECT_EQ(written, "to the file\n");
  EXPECT_EQ(run.exitStatus, 0) << run.err;
}

// kelserver sends one error per failure; a scripted peer shows that every
// queued error comes out, in the order the server sent them.
TEST(KelsqlErrorQueue, EveryQueuedErrorInQueueOrder) {
  using namespace kel::test;
  // The first case queues three errors, a negative native code among them, before one final reply;
  // all print in order, with status 1. The second refuses the login with two errors and status 2.
  // Only the start of stderr is compared, since its end names the peer's address.
  const struct {
    Script script;
    std::vector<std::string> arguments;
    int status;
    std::string err;
  } cases[] = {
      {acceptLogin() + Script{receive(), done(7), receive(), error("42000", "first", 11),
                              error("01004", "second", -2), error("HY000", "third", 0), done(0),
                              closeConnection()},
       {"-c", "SELECT 1"},
       1,
       "ERROR 42000 (native 11): first\nERROR 01004 (native -2): second\n"
       "ERROR HY000 (native 0): third\n"},
      {Script{receive(), error("28000", "who?", 5), error("08004", "and no", 6), done(0),
              closeConnection()},
       {"-c", "SELECT 1"},
       2,
       "ERROR 28000 (native 5): who?\nERROR 08004 (native 6): and no\n"
       "kelsql: could not connect to db on "},
  };
  for (const auto &c : cases) {
    // Each case gets its own peer, served its script before kelsql starts and finished after
    // kelsql exits.
    FakePeer peer;
    peer.serve(c.script);
    std::vector<std::string> command = {kProgram, "-s", peer.server(), "-u", "u", "--password",
                                        "p", "-d", "db"};
    command.insert(command.end(), c.arguments.begin(), c.arguments.end());
    const ProgramRun run = runProgram(command, "");
    EXPECT_EQ(run.exitStatus, c.status) << run.err;
    EXPECT_EQ(run.err.substr(0, c.err.size()), c.err);
    peer.finish();
  }
}

// A server that goes away between two commands (here: closes the
// connection while the first one's cursor is closed) is noticed at the
// second, which opens a new connection, says so, and runs.
TEST(KelsqlReconnect, ALostConnectionIsOpenedAgainAtTheNextCommand) {
  using namespace kel::test;
  // The same statement exchange is played on each connection.
  const Script statement = {receive(), done(1),  // executed
                            receive(), done(0),  // no columns
                            receive(), done(0)}; // no rows changed
  FakePeer peer;
  peer.serve(acceptLogin() + Script{receive(), done(7)} + statement +
             Script{receive(), closeConnection()}); // gone before the cursor is closed
  // The next connection waits for the first to end, on a thread of its own.
  std::thread second([&] {
    peer.serve(acceptLogin() + Script{receive(), done(7)} + statement +
               Script{receive(), done(1), receive(), done(1), closeConnection()});
  });
  // The first command's connection closes under it. The second command reconnects, says so on
  // stderr and runs on the new connection, so both print OK and the status is 0.
  const ProgramRun run =
      runProgram({kProgram, "-s", peer.server(), "-u", "u", "--password", "p", "-d", "db", "-c",
                  "CREATE TABLE a(x)", "-c", "CREATE TABLE b(x)"},
                 "");
  // The thread ends once the second connection is served, and finish comes after the join so both
  // connections are done.
  second.join();
  peer.finish();
  EXPECT_EQ(run.out, "OK\nOK\n");
  EXPECT_EQ(run.err, "kelsql: the connection was lost (did the server restart?); reconnected to db on " +
                         peer.server() + "\n");
  EXPECT_EQ(run.exitStatus, 0);
}

// A failed \c reports the error and keeps the current connection, so the prompt stays other=>
// until \c shop goes back. That failure leaves the exit status 1.
TEST_F(KelsqlProcess, ConnectSwitchesTheDatabaseOrKeepsTheOldOne) {
  // The later -d other overrides the fixture's -d shop, and --create makes the database other.
  ASSERT_EQ(kelsql({"-d", "other", "--create", "-c", "CREATE TABLE elsewhere(x)"}).exitStatus, 0);
  const std::string at = serverString();
  const ProgramRun run = kelsql({"--echo"}, "\\c other\n\\dt\n\\c nosuch\n\\c shop\n\\dt\n");
  EXPECT_EQ(run.out, "shop=> \\c other\n"
                     "other=> \\dt\n table\n-----------\n elsewhere\n(1 row)\n"
                     "other=> \\c nosuch\n"
                     "other=> \\c shop\n"
                     "shop=> \\dt\n table\n-------\n items\n(1 row)\n");
  EXPECT_EQ(run.err, "Connected to other on " + at + " as tester.\n"
                     "ERROR 08004 (native 0): No such database: nosuch\n"
                     "kelsql: could not connect to nosuch on " + at + "\n"
                     "kelsql: the server has no such database: check the name, or add --create "
                     "to create it\n"
                     "kelsql: still connected to other\n"
                     "Connected to shop on " + at + " as tester.\n");
  EXPECT_EQ(run.exitStatus, 1);
}

// A warning queued by a successful value fetch, as a server sends one
// before the final reply of a text it cut: the value is marked in a table,
// reported on standard error with its place in CSV, and a failure only
// with --strict.
TEST(KelsqlWarnings, ACutValueIsMarkedAndReported) {
  using namespace kel::test;
  const Bytes column = {12, 20, 0, 1, 0, 'n', 'a', 'm', 'e', 0, 't', 0, 'V', 'A', 'R', 0};
  const Bytes value = {12, 0, 0, 0, 'a', 'b', 'c', 0};
  const Script script =
      acceptLogin() + Script{receive(), done(7),               // the statement
                             receive(), done(1),               // the SELECT
                             receive(), done(1),               // one column
                             receive(), done(1, column),       // named "name"
                             receive(), done(1),               // row 1
                             receive(), error("01004", "String data, right truncated", 0),
                             done(1, value),                   // its value, cut
                             receive(), done(0),               // no more rows
                             receive(), done(1),               // cursor closed
                             receive(), done(1),               // statement deleted
                             closeConnection()};
  // In CSV and TSV the warning names the row and column; in a table the cut value carries a mark
  // and the warning names that mark. --strict turns the warning into exit status 1 with the same
  // output.
  const char *warning = "WARNING 01004 (native 0): String data, right truncated";
  const struct {
    std::vector<std::string> arguments;
    int status;
    std::string out;
    std::string err;
  } cases[] = {
      {{"--csv"}, 0, "name\nabc\n", std::string(warning) + " (row 1, column name)\n"},
      {{"--tsv", "--strict"}, 1, "name\nabc\n", std::string(warning) + " (row 1, column name)\n"},
      {{}, 0, " name\n------\n abc\xE2\x80\xA6\n(1 row)\n",
       std::string(warning) + " (values marked \xE2\x80\xA6)\n"},
  };
  for (const auto &c : cases) {
    FakePeer peer;
    peer.serve(script);
    std::vector<std::string> command = {kProgram, "-s", peer.server(), "-u", "u", "--password",
                                        "p", "-d", "db", "-c", "SELECT name FROM t"};
    command.insert(command.end(), c.arguments.begin(), c.arguments.end());
    const ProgramRun run = runProgram(command, "");
    EXPECT_EQ(run.exitStatus, c.status) << testing::PrintToString(c.arguments) << run.err;
    EXPECT_EQ(run.out, c.out) << testing::PrintToString(c.arguments);
    EXPECT_EQ(run.err, c.err) << testing::PrintToString(c.arguments);
    peer.finish();
  }
}

} // namespace
} // namespace kelsql::test
