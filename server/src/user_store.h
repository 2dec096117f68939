// user_store.h - the server's users and their password hashes.
//
// The users live in one text file in the data directory, one per line:
// the user id, a colon, and the hash string of libsodium's crypto_pwhash_str
// (Argon2id with its own salt and cost parameters); then, for a user with
// limits, a colon and the limits as words: "databases=a,b" and "read-only". The server reads the
// file at every login, so changes take effect without a restart; changes
// replace the file whole through a rename, so a reader never sees half of it.
#ifndef KELSERVER_USER_STORE_H
#define KELSERVER_USER_STORE_H

#include <string>
#include <string_view>
#include <vector>

namespace kelserver {

// Interactive: libsodium's interactive limits, for real use. Minimum: its
// smallest limits, for tests that must stay fast.
enum class HashCost { Interactive, Minimum };

// What a user may reach: every database (databases empty) or only those
// named (lower case), and whether only to read.
struct UserAccess {
  std::vector<std::string> databases;
  bool readOnly = false;
};

// True when access lets its user open database (any case).
bool allowsDatabase(const UserAccess &access, std::string_view database);

// The limits in the words of the user file ("" for none).
std::string describeAccess(const UserAccess &access);

// The user file inside dataDir.
std::string userFilePath(const std::string &dataDir);

// Adds user name (a plain name) or replaces its password and limits.
// False with a reason in error when the name or a database name is not
// plain, hashing fails or the file cannot be written.
bool setUserPassword(const std::string &file, std::string_view name,
                     std::string_view password, HashCost cost, std::string *error,
                     const UserAccess &access = {});

// Removes user name. False with a reason when it is not there or the file
// cannot be written.
bool removeUser(const std::string &file, std::string_view name, std::string *error);

// The user ids in file order; none when the file does not exist.
std::vector<std::string> listUsers(const std::string &file);

// Each user id with its limits, in file order.
std::vector<std::pair<std::string, UserAccess>> listAccess(const std::string &file);

// True only when name is listed and password matches its hash; then
// *access (when given) holds the user's limits. An unknown user and a wrong
// password are the same false to the caller, and cost the same hashing:
// an unknown user's password is checked against the costliest stored hash.
bool checkPassword(const std::string &file, std::string_view name,
                   std::string_view password, UserAccess *access = nullptr);

} // namespace kelserver

#endif
