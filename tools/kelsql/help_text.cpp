// help_text.cpp - the texts, kept together so they stay consistent.
#include "help_text.h"

namespace kelsql {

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

  -h, --help                 show this help
  -V, --version              show the version

environment: KELSQL_SERVER, KELSQL_DATABASE, KELSQL_USER, KELSQL_PASSWORD
  stand in for the options not given; KELSQL_HISTORY names the history file
  (default ~/.kelsql_history; empty: none).

Statements end with ';' and may span lines. Exit status: 0 on success, 1 when
a statement or meta-command of a script (-c, -f, or standard input that is not
a terminal) failed, 2 when no connection could be made or the command line is
wrong. An interactive session ends with 0: its errors have been seen.
)";
}

const char *versionText() { return "kelsql " KELSQL_VERSION "\n"; }

const char *sessionHelpText() {
  return R"(Statements end with ';' and may span several lines.
Meta-commands, each on a line of its own:
  \dt               list the tables
  \d                list the tables
  \d TABLE          describe the columns of TABLE
  \timing [on|off]  show how long each command takes (alone: switch over)
  \?                show this help (also: help)
  \q                quit (also: quit, exit, Ctrl-D)
)";
}

} // namespace kelsql
