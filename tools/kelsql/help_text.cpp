// help_text.cpp - the texts, kept together so they stay consistent.
#include "help_text.h"

namespace kelsql {

// Returned as a raw string literal, so backslashes such as those of \x and \set print as typed,
// and the pointer stays valid for the whole run. The text ends with its own line end, so main
// prints it as it is. The exit statuses described near its end are the values main returns: 0 for
// success, 1 for a failed statement or meta-command of a script, 2 for no connection or a bad
// command line, and 3 for a failure that stopped the script.
const char *usageText() {
  return R"(kelsql - run SQL on a KEL SQL Server

usage: kelsql [options] [DATABASE]

connection:
  -s, --server HOST[:PORT]   the server (default: this computer, port 3050)
  -d, --database NAME        the database to open (or DATABASE)
  -l, --location TEXT        the location given at login (default: kelsql)
  -u, --user NAME            the user id (default: the login name)
      --password TEXT        the password; visible to other users of this
                             computer, so prefer KELSQL_PASSWORD or the prompt
  -r, --record-mode          catalog listings read the record catalog
      --create               set the login flag (kelserver: create the
                             database when it does not exist)
      --connect-timeout SECONDS
                             how long to retry a server that refuses
                             (default 1: a refusal is reported within about
                             two seconds)

input (without -c or -f: standard input, interactive on a terminal):
  -c, --command SQL          run SQL or a meta-command; may be repeated
  -f, --file FILE            run the statements in FILE ('-': standard input);
                             may be repeated; -c and -f run in their order

output:
      --format aligned|csv|tsv
      --csv, --tsv           short for --format csv, --format tsv
      --null TEXT            how NULL looks in aligned output (default: (null))
  -e, --echo                 show each command, after the prompt, before its
                             output
  -t, --no-header            CSV and TSV without the line of column names
                             (also --tuples-only)
      --strict               a warning (SQLSTATE class 01, such as a value
                             the server cut short) fails the script as an
                             error does

scripts:
      --on-error-stop        stop at the first failed command (exit status 3)
  -1, --single-transaction   run the script in one transaction: committed
                             when every command succeeded, else rolled back
                             at the first failure (exit status 3)

  -h, --help                 show this help
  -V, --version              show the version

environment: KELSQL_SERVER, KELSQL_DATABASE, KELSQL_USER, KELSQL_PASSWORD
  stand in for the options not given; KELSQL_HISTORY names the history file
  (default ~/.kelsql_history; empty: none); PAGER the pager for results
  taller than the terminal (default: less -S, when there is less; empty:
  none); COLUMNS the width \x auto compares with when the output is no
  terminal.

Statements end with ';' and may span lines. Exit status: 0 on success, 1 when
a statement or meta-command of a script (-c, -f, or standard input that is not
a terminal) failed, 2 when no connection could be made or the command line is
wrong, 3 when a failure stopped the script (--on-error-stop,
--single-transaction, \set ON_ERROR_STOP on). An interactive session ends
with 0: its errors have been seen.
)";
}

// Adjacent string literals join at compile time, so KELSQL_VERSION has to expand to a string
// literal. The result is the program name, a space, that text and a line end. Both --version and
// the greeting of an interactive session print it as it is.
const char *versionText() { return "kelsql " KELSQL_VERSION "\n"; }

// Printed for \? in a session. Every command it lists is one that parseMetaCommand accepts. The
// words help, quit and exit that it mentions count only when typed outside a statement, as
// isMetaCommand decides. Like usageText it is a raw string literal, so the single backslashes
// shown are the ones the user types, and its final line end comes from the break before the
// closing delimiter.
const char *sessionHelpText() {
  return R"(Statements end with ';' and may span several lines. Tab completes
meta-commands, SQL words, table and column names. Ctrl-C drops the statement
being typed, or cancels a running one (by closing its connection; kelsql then
connects again).
Meta-commands, each on a line of its own:
  \dt                  list the tables
  \dv                  list the views
  \d                   list the tables and views
  \d TABLE             describe the columns of TABLE
  \d+ TABLE            ... with its primary key, indexes and foreign keys
  \x [on|off|auto]     expanded display: one record per row (auto: when the
                       table is wider than the terminal)
  \pset pager on|off   long results through the pager
  \timing [on|off]     show how long each command takes (alone: switch over)
  \o [FILE]            send results to FILE (alone: back to the screen)
  \i FILE              run the commands in FILE
  \set ON_ERROR_STOP on|off
                       stop a script at its first failure
  \bind [VALUE ...]    values for the ? placeholders of the next statement
  \copy TABLE from|to FILE [csv|tsv]
                       load rows from a file (first line: column names) or
                       write the table to one
  \c [DATABASE]        connect again, or to another database
  \?                   show this help (also: help)
  \q                   quit (also: quit, exit, Ctrl-D)
)";
}

} // namespace kelsql
