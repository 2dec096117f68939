/*
 * Builds connection settings from a parsed connection string plus, when it names one, a DSN's
 * section, and writes them back as a connection string. Every value goes through applySetting,
 * which overwrites, so whatever is applied last wins. Numbers are checked by parseCount and
 * charsets by findCharset before being stored.
 */
#include "connection_settings.h"

#include "charset.h"

#include <cerrno>
#include <cstdlib>

namespace kelodbc {

namespace {

// The keywords read from a DSN's section, in the order of the completed
// connection string.
const char *const kProfileKeys[] = {"SERVER", "DATABASE", "LOCATION", "UID", "PWD",
                                    "RECORDMODE", "CREATE", "CONNECTTIMEOUT",
                                    "RECEIVETIMEOUT", "CHARSET", "USER", "PASSWORD"};

// An empty value counts as 0. strtol's range error, trailing text such as "30s", negatives and
// values over 1000000 are refused; leading whitespace and a '+' sign pass, as strtol allows them.
bool parseCount(const std::string &key, const std::string &value, int &out, std::string &error) {
  if (value.empty()) {
    out = 0;
    return true;
  }
  char *end = nullptr;
  errno = 0;
  long number = std::strtol(value.c_str(), &end, 10);
  if (errno != 0 || *end != '\0' || number < 0 || number > 1000000) {
    error = "Invalid value for " + key + ": " + value;
    return false;
  }
  out = static_cast<int>(number);
  return true;
}

} // namespace

bool applySetting(ConnectionSettings &settings, const std::string &key,
                  const std::string &value, std::string &error) {
  if (key == "DSN")
    settings.dsn = value;
  else if (key == "DRIVER")
    settings.driver = value;
  else if (key == "SERVER")
    settings.server = value;
  else if (key == "DATABASE")
    settings.database = value;
  else if (key == "LOCATION")
    settings.location = value;
  else if (key == "UID" || key == "USER")
    settings.user = value;
  else if (key == "PWD" || key == "PASSWORD")
    settings.password = value;
  else if (key == "RECORDMODE")
    return parseCount(key, value, settings.recordMode, error);
  else if (key == "CREATE")
    return parseCount(key, value, settings.create, error);
  else if (key == "CONNECTTIMEOUT")
    return parseCount(key, value, settings.connectTimeout, error);
  else if (key == "RECEIVETIMEOUT")
    return parseCount(key, value, settings.receiveTimeout, error);
  else if (key == "CHARSET") {
    Charset charset;
    if (!findCharset(value, charset)) {
      error = "Unsupported CHARSET: " + value + " (UTF-8 and ISO-8859-1 are)";
      return false;
    }
    // The value is stored as written, so "latin1" stays "latin1" in the completed string.
    settings.charset = value;
  }
  return true;
}

bool resolveSettings(const Attributes &attributes, const ProfileReader &readProfile,
                     ConnectionSettings &settings, std::string &error) {
  const std::string *dsn = findAttribute(attributes, "DSN");
  const std::string *driver = findAttribute(attributes, "DRIVER");
  // A DRIVER= string names no DSN, even when it also carries one: the
  // ODBC reference lets the first of the two decide.
  bool useDsn = dsn != nullptr && !dsn->empty() && readProfile;
  // The section is used only with a non-empty DSN value and a reader set, and whichever of DRIVER
  // and DSN comes first decides: DSN=a;DRIVER=KEL uses the section, DRIVER=KEL;DSN=a does not.
  if (useDsn && driver != nullptr) {
    for (const auto &attribute : attributes) {
      if (attribute.first == "DRIVER") {
        useDsn = false;
        break;
      }
      if (attribute.first == "DSN")
        break;
    }
  }
  // Empty answers are skipped, so an absent key keeps its default. USER and PASSWORD come after
  // UID and PWD in the key list, so a section holding both gives the alias's value.
  if (useDsn) {
    settings.dsn = *dsn;
    for (const char *key : kProfileKeys) {
      std::string value = readProfile(*dsn, key);
      if (!value.empty() && !applySetting(settings, key, value, error))
        return false;
    }
  }
  // This runs after the section so the string's values win; on a failure, settings keep whatever
  // was stored before it.
  for (const auto &attribute : attributes)
    if (!applySetting(settings, attribute.first, attribute.second, error))
      return false;
  return true;
}

std::string completedConnectionString(const ConnectionSettings &s) {
  std::string out;
  auto add = [&out](const char *key, const std::string &value) {
    if (!out.empty())
      out += ';';
    out += key;
    out += '=';
    out += quoteAttributeValue(value);
  };
  // Without a DSN the string names a driver, KEL when none was given.
  if (!s.dsn.empty())
    add("DSN", s.dsn);
  else
    add("DRIVER", s.driver.empty() ? std::string("KEL") : s.driver);
  if (!s.server.empty())
    add("SERVER", s.server);
  // From here on every field is written even when empty, except zero timeouts: with only dsn "x"
  // and database "a b" set, this gives DSN=x;DATABASE={a
  // b};LOCATION=kelodbc;UID=;PWD=;RECORDMODE=0;CREATE=0;CHARSET=UTF-8.
  add("DATABASE", s.database);
  add("LOCATION", s.location);
  add("UID", s.user);
  add("PWD", s.password);
  add("RECORDMODE", std::to_string(s.recordMode));
  add("CREATE", std::to_string(s.create));
  if (s.connectTimeout > 0)
    add("CONNECTTIMEOUT", std::to_string(s.connectTimeout));
  if (s.receiveTimeout > 0)
    add("RECEIVETIMEOUT", std::to_string(s.receiveTimeout));
  add("CHARSET", s.charset);
  return out;
}

} // namespace kelodbc
