// user_store.cpp - reading and rewriting the user file.
#include "user_store.h"

#include "plain_name.h"

#include <sodium.h>

#include <cstdio>
#include <fstream>
#include <sys/stat.h>
#include <utility>

namespace kelserver {

namespace {

using Entry = std::pair<std::string, std::string>; // user id, hash string

std::vector<Entry> readEntries(const std::string &file) {
  std::vector<Entry> entries;
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    const auto colon = line.find(':');
    if (colon == std::string::npos)
      continue;
    entries.emplace_back(line.substr(0, colon), line.substr(colon + 1));
  }
  return entries;
}

// Writes a sibling file readable by the owner only, then renames it over the
// user file.
bool writeEntries(const std::string &file, const std::vector<Entry> &entries,
                  std::string *error) {
  const std::string temporary = file + ".new";
  const mode_t previous = umask(077);
  std::ofstream out(temporary, std::ios::trunc);
  umask(previous);
  for (const Entry &entry : entries)
    out << entry.first << ':' << entry.second << '\n';
  out.close();
  if (!out || std::rename(temporary.c_str(), file.c_str()) != 0) {
    std::remove(temporary.c_str());
    *error = "cannot write " + file;
    return false;
  }
  return true;
}

} // namespace

std::string userFilePath(const std::string &dataDir) {
  return dataDir + "/kelserver.users";
}

bool setUserPassword(const std::string &file, std::string_view name,
                     std::string_view password, HashCost cost, std::string *error) {
  if (!isPlainName(name)) {
    *error = "a user id is 1 to 32 letters, digits or '_', not starting with a digit";
    return false;
  }
  if (sodium_init() < 0) {
    *error = "libsodium did not start";
    return false;
  }
  const bool minimum = cost == HashCost::Minimum;
  char hash[crypto_pwhash_STRBYTES];
  if (crypto_pwhash_str(hash, password.data(), password.size(),
                        minimum ? crypto_pwhash_OPSLIMIT_MIN : crypto_pwhash_OPSLIMIT_INTERACTIVE,
                        minimum ? crypto_pwhash_MEMLIMIT_MIN : crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0) {
    *error = "out of memory while hashing the password";
    return false;
  }
  std::vector<Entry> entries = readEntries(file);
  bool replaced = false;
  for (Entry &entry : entries)
    if (entry.first == name) {
      entry.second = hash;
      replaced = true;
    }
  if (!replaced)
    entries.emplace_back(std::string(name), hash);
  return writeEntries(file, entries, error);
}

bool removeUser(const std::string &file, std::string_view name, std::string *error) {
  std::vector<Entry> entries = readEntries(file);
  std::vector<Entry> kept;
  for (Entry &entry : entries)
    if (entry.first != name)
      kept.push_back(std::move(entry));
  if (kept.size() == entries.size()) {
    *error = "no such user";
    return false;
  }
  return writeEntries(file, kept, error);
}

std::vector<std::string> listUsers(const std::string &file) {
  std::vector<std::string> names;
  for (const Entry &entry : readEntries(file))
    names.push_back(entry.first);
  return names;
}

bool checkPassword(const std::string &file, std::string_view name,
                   std::string_view password) {
  if (sodium_init() < 0)
    return false;
  for (const Entry &entry : readEntries(file))
    if (entry.first == name)
      return crypto_pwhash_str_verify(entry.second.c_str(), password.data(),
                                      password.size()) == 0;
  return false;
}

} // namespace kelserver
