// help_text.h - what --help, --version and \? print.
#ifndef KELSQL_HELP_TEXT_H
#define KELSQL_HELP_TEXT_H

namespace kelsql {

// The command line, its options and the exit statuses.
const char *usageText();

// "kelsql " and the version, with a line end.
const char *versionText();

// The meta-commands, for \? in a session.
const char *sessionHelpText();

} // namespace kelsql

#endif
