// user_store.h - the server's users and their password hashes.
//
// The users live in one text file in the data directory, one per line:
// the user id, a colon, and the hash string of libsodium's crypto_pwhash_str
// (Argon2id with its own salt and cost parameters). The server reads the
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

// The user file inside dataDir.
std::string userFilePath(const std::string &dataDir);

// Adds user name (a plain name) or replaces its password. False with a
// reason in error when the name is not plain, hashing fails or the file
// cannot be written.
bool setUserPassword(const std::string &file, std::string_view name,
                     std::string_view password, HashCost cost, std::string *error);

// Removes user name. False with a reason when it is not there or the file
// cannot be written.
bool removeUser(const std::string &file, std::string_view name, std::string *error);

// The user ids in file order; none when the file does not exist.
std::vector<std::string> listUsers(const std::string &file);

// True only when name is listed and password matches its hash. An unknown
// user and a wrong password are the same false to the caller.
bool checkPassword(const std::string &file, std::string_view name,
                   std::string_view password);

} // namespace kelserver

#endif
