// user_store.cpp - reading and rewriting the user file.
#include "user_store.h"

#include "plain_name.h"

#include <sodium.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <utility>

namespace kelserver {

namespace {

// One line of the user file: id, hash and optional access words, separated by colons.
struct Entry {
  std::string first;  // user id
  std::string second; // hash string
  UserAccess access;
};

// Unknown words are ignored; names failing isPlainName are dropped, the rest folded.
UserAccess parseAccess(const std::string &words) {
  UserAccess access;
  std::istringstream in(words);
  std::string word;
  while (in >> word) {
    if (word == "read-only") {
      access.readOnly = true;
    } else if (word.rfind("databases=", 0) == 0) {
      std::istringstream names(word.substr(10));
      std::string name;
      while (std::getline(names, name, ','))
        if (isPlainName(name))
          access.databases.push_back(foldCase(name));
      // A list that names nothing usable allows nothing, not everything.
      if (access.databases.empty())
        access.databases.push_back("");
    }
  }
  return access;
}

// A missing file gives no entries, and lines without a colon are skipped.
std::vector<Entry> readEntries(const std::string &file) {
  std::vector<Entry> entries;
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    const auto colon = line.find(':');
    if (colon == std::string::npos)
      continue;
    const auto limits = line.find(':', colon + 1);
    // With no second colon, limits is npos, the length wraps to a huge value and substr stops at
    // the line's end, so the hash takes the rest of the line.
    Entry entry{line.substr(0, colon), line.substr(colon + 1, limits - colon - 1), {}};
    if (limits != std::string::npos)
      entry.access = parseAccess(line.substr(limits + 1));
    entries.push_back(std::move(entry));
  }
  return entries;
}

// The memory times the passes that a hash string's parameters ask for
// ("$argon2id$v=19$m=65536,t=2,p=1$..."); 0 when they cannot be read.
unsigned long long hashCost(const std::string &hash) {
  // m=65536 and t=2 give 131072; strtoull stops at the first non-digit, and the result only ranks
  // hashes in checkPassword.
  const auto m = hash.find("$m="), t = hash.find(",t=");
  if (m == std::string::npos || t == std::string::npos)
    return 0;
  return std::strtoull(hash.c_str() + m + 3, nullptr, 10) *
         std::strtoull(hash.c_str() + t + 3, nullptr, 10);
}

// Writes a sibling file readable by the owner only, then renames it over the
// user file.
bool writeEntries(const std::string &file, const std::vector<Entry> &entries,
                  std::string *error) {
  const std::string temporary = file + ".new";
  // The umask holds only while the stream opens, so a newly created file is owner-only and later
  // files get the old mask.
  const mode_t previous = umask(077);
  std::ofstream out(temporary, std::ios::trunc);
  umask(previous);
  for (const Entry &entry : entries) {
    out << entry.first << ':' << entry.second;
    const std::string limits = describeAccess(entry.access);
    if (!limits.empty())
      out << ':' << limits;
    out << '\n';
  }
  out.close();
  // A failed open, write or close flush leaves out failed, and then the user file is never
  // replaced and the sibling is removed.
  if (!out || std::rename(temporary.c_str(), file.c_str()) != 0) {
    std::remove(temporary.c_str());
    *error = "cannot write " + file;
    return false;
  }
  return true;
}

} // namespace

bool allowsDatabase(const UserAccess &access, std::string_view database) {
  // An empty list allows every database; names compare folded, as stored.
  if (access.databases.empty())
    return true;
  const std::string folded = foldCase(database);
  for (const std::string &name : access.databases)
    if (name == folded)
      return true;
  return false;
}

// Inverse of parseAccess: databases a and b with read-only give "databases=a,b read-only", and the
// [""] marker gives "databases=", which parses back to the same marker.
std::string describeAccess(const UserAccess &access) {
  std::string words;
  if (!access.databases.empty()) {
    words = "databases=";
    for (std::size_t i = 0; i < access.databases.size(); ++i)
      words += (i ? "," : "") + access.databases[i];
  }
  if (access.readOnly)
    words += words.empty() ? "read-only" : " read-only";
  return words;
}

std::string userFilePath(const std::string &dataDir) {
  return dataDir + "/kelserver.users";
}

bool setUserPassword(const std::string &file, std::string_view name,
                     std::string_view password, HashCost cost, std::string *error,
                     const UserAccess &access) {
  // Names are checked before the costly hashing, so a bad name fails fast.
  if (!isPlainName(name)) {
    *error = "a user id is 1 to 32 letters, digits or '_', not starting with a digit";
    return false;
  }
  for (const std::string &database : access.databases)
    if (!isPlainName(database)) {
      *error = "a database name is 1 to 32 letters, digits or '_', not starting with a digit";
      return false;
    }
  // sodium_init returns 1 when already started, so calling it on each use is harmless.
  if (sodium_init() < 0) {
    *error = "libsodium did not start";
    return false;
  }
  // Minimum takes libsodium's lowest limits, otherwise its interactive ones.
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
  // Every line with this id gets the new hash and access, so duplicate lines stay alike.
  for (Entry &entry : entries)
    if (entry.first == name) {
      entry.second = hash;
      replaced = true;
    }
  // Folded so the stored names match the folded comparison in allowsDatabase.
  UserAccess folded = access;
  for (std::string &database : folded.databases)
    database = foldCase(database);
  for (Entry &entry : entries)
    if (entry.first == name)
      entry.access = folded;
  if (!replaced)
    entries.push_back(Entry{std::string(name), hash, folded});
  return writeEntries(file, entries, error);
}

// Drops every line with the id; when none matched, the file is left untouched.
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

std::vector<std::pair<std::string, UserAccess>> listAccess(const std::string &file) {
  std::vector<std::pair<std::string, UserAccess>> users;
  for (Entry &entry : readEntries(file))
    users.emplace_back(std::move(entry.first), std::move(entry.access));
  return users;
}

bool checkPassword(const std::string &file, std::string_view name,
                   std::string_view password, UserAccess *access) {
  if (sodium_init() < 0)
    return false;
  const std::vector<Entry> entries = readEntries(file);
  // The first line with the id decides; access is filled only on success.
  for (const Entry &entry : entries)
    if (entry.first == name) {
      if (crypto_pwhash_str_verify(entry.second.c_str(), password.data(), password.size()) != 0)
        return false;
      if (access)
        *access = entry.access;
      return true;
    }
  // An unknown user id costs at least the hashing of any wrong password, so
  // the time of the refusal does not tell which user ids exist: the
  // password is checked against the costliest stored hash and refused
  // whatever the outcome. The server evens out the rest (LoginGate).
  const Entry *costliest = nullptr;
  for (const Entry &entry : entries)
    if (!costliest || hashCost(entry.second) > hashCost(costliest->second))
      costliest = &entry;
  // With an empty user file no decoy runs.
  if (costliest) {
    const int decoy = crypto_pwhash_str_verify(costliest->second.c_str(), password.data(),
                                               password.size());
    static_cast<void>(decoy);
  }
  return false;
}

} // namespace kelserver
