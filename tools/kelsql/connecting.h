// connecting.h - opening the session's connection as a person sees it: a
// notice while a connect is slow, and advice when it fails.
#ifndef KELSQL_CONNECTING_H
#define KELSQL_CONNECTING_H

#include "database.h"
#include "options.h"

#include <ostream>
#include <string>
#include <vector>

namespace kelsql {

// How long a connect may take before kelsql says what it waits for. Above
// the two seconds a refusal takes with the default connect timeout, so a
// plain refusal is reported without a notice first.
constexpr int kConnectNoticeMs = 3000;

// openLink, with one line on notices once kConnectNoticeMs have passed
// without an answer, naming the server and how long the wait may last.
bool connectNoticed(const ConnectionOptions &options, const std::string &password, Link *link,
                    std::vector<QueuedError> *errors, std::ostream &notices);

// The server as people name it: the library's default when none was given.
std::string serverName(const ConnectionOptions &options);

// What the user can do about a connect that failed with errors: lines
// starting "kelsql: ", each with its line end; empty when kelsql has nothing
// to add to the errors themselves.
std::string connectAdvice(const std::vector<QueuedError> &errors,
                          const ConnectionOptions &options);

} // namespace kelsql

#endif
