// session_report.h - what a session prints: results, notices, errors and
// warnings, and how a failure counts.
#ifndef KELSQL_SESSION_REPORT_H
#define KELSQL_SESSION_REPORT_H

#include "session.h"

#include <chrono>
#include <string>
#include <vector>

namespace kelsql {

using Clock = std::chrono::steady_clock;

// Records a failure; with onErrorStop a script ends there.
void noteFailure(Session *session);

// A notice for the person (text and a line end), on standard error, never
// mixed into the results.
void notice(Session *session, const std::string &text);

// Reports a failure found by kelsql itself: "kelsql: ", the command's
// place in its file, reason.
void fail(Session *session, const std::string &reason);

// With \timing on, the time since started, on standard error.
void showTime(Session *session, Clock::time_point started);

// The result set as text in the session's format; aligned tables turn to
// records with \x on, or with \x auto when wider than the screen.
std::string tableText(const Session &session, const ResultTable &table);

// Writes results to the session's output; on an interactive terminal, text
// taller or a table wider than the screen goes through the pager unless
// \pset pager off.
void writeResults(Session *session, const std::string &text);

// The warnings of a successful command, on standard error: each with its
// value's place for programs reading CSV or TSV; once per kind in an
// aligned table, where the values are marked. With --strict a failure.
void showWarnings(Session *session, const std::vector<Warning> &warnings);

// Turns a result set into the table shown (a catalog view).
using Shape = ResultTable (*)(const ResultTable &);

// Prints what running one command (sql, or empty for a catalog listing)
// gave, the result through shape when there is one, and its errors and
// warnings; a failure is noted.
void show(Session *session, const std::string &sql, const Outcome &outcome,
          Shape shape = nullptr);

} // namespace kelsql

#endif
