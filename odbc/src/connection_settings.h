// What a connection is made with, gathered from a DSN's odbc.ini section,
// a connection string and SQLConnect's arguments.
#ifndef KELODBC_CONNECTION_SETTINGS_H
#define KELODBC_CONNECTION_SETTINGS_H

#include "connection_string.h"

#include <functional>
#include <string>

namespace kelodbc {

struct ConnectionSettings {
  std::string dsn;
  std::string driver;
  std::string server;          // keldbc's server string: host, host:port or :port
  std::string database;
  std::string location = "kelodbc"; // kelserver only logs it, but keldbc needs one
  std::string user;
  std::string password;
  std::string charset = "UTF-8";
  int recordMode = 0;
  int create = 0;
  int connectTimeout = 0;      // seconds; 0 keeps keldbc's default
  int receiveTimeout = 0;
};

// Reads one value of a DSN's section; returns "" when it is absent.
using ProfileReader = std::function<std::string(const std::string &dsn, const std::string &key)>;

// Stores one attribute (key in upper case; aliases USER and PASSWORD
// accepted) in settings. Unknown keys are ignored, as the ODBC reference
// asks of drivers. Returns false with a reason in error for a value that
// a known key cannot take (a number that is not one, a charset not
// supported).
bool applySetting(ConnectionSettings &settings, const std::string &key,
                  const std::string &value, std::string &error);

// Fills settings from the DSN named in attributes (when there is one,
// through readProfile), then from attributes themselves, which win.
bool resolveSettings(const Attributes &attributes, const ProfileReader &readProfile,
                     ConnectionSettings &settings, std::string &error);

// The complete connection string of settings, as SQLDriverConnect hands
// back: DSN= or DRIVER= first, then every keyword with a value.
std::string completedConnectionString(const ConnectionSettings &settings);

} // namespace kelodbc

#endif
