// password_prompt.h - asking for the password on the terminal.
#ifndef KELSQL_PASSWORD_PROMPT_H
#define KELSQL_PASSWORD_PROMPT_H

#include <optional>
#include <string>

namespace kelsql {

// Shows prompt on the controlling terminal and reads one line there with
// echo off, restoring the terminal afterwards. Nothing when the process has
// no terminal or the input ends first.
std::optional<std::string> askPassword(const std::string &prompt);

} // namespace kelsql

#endif
