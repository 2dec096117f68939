// error_texts.h - every error the library raises itself, in one table.
//
// The server's own errors arrive with their texts in error replies; these
// are the library's, all with native code 0.
#ifndef KELDBC_ERROR_TEXTS_H
#define KELDBC_ERROR_TEXTS_H

namespace keldbc {

// Every entry points at string literals, so both texts last for the life of the process and can be
// queued or passed on without copying.
struct ErrorText {
  // Each SQLSTATE in the table below has exactly five characters, which ErrorQueue::add requires
  // before it queues an error.
  const char *sqlState;
  const char *message;
};

namespace errors {
// Server channel.
inline constexpr ErrorText kCannotCreateSocket{"08001", "Cannot create a socket"};
// All the channel errors share 08001 except the refused login, the broken link and the timeout, so
// the message text is what tells them apart.
inline constexpr ErrorText kGetHostNameFailed{"08001", "Invalid network configuration - gethostname() failed"};
inline constexpr ErrorText kInvalidServerPort{"08001", "Invalid server port"};
inline constexpr ErrorText kUnknownServerName{"08001", "Invalid server name? - gethostbyname() failed"};
inline constexpr ErrorText kCannotConnect{"08001", "Cannot connect to the server"};
inline constexpr ErrorText kConnectionRefused{"08004", "Connection refused by the server"};
inline constexpr ErrorText kLinkFailure{"08S01", "Communication link failure"};
// Of the SQLSTATEs in this table, this is the only one with a letter in its third place.
inline constexpr ErrorText kTimeoutExpired{"S1T00", "Timeout expired"};
// Handle check.
inline constexpr ErrorText kInvalidConnectionId{"S1000", "Invalid connection id"};
// Login.
inline constexpr ErrorText kInvalidDatabaseName{"S1090", "Invalid database name"};
// The login checks give the database name, location and user id the same SQLSTATE; only the text
// differs.
inline constexpr ErrorText kInvalidDatabaseLocation{"S1090", "Invalid database location"};
inline constexpr ErrorText kInvalidUserId{"S1090", "Invalid user id"};
inline constexpr ErrorText kInvalidConnectionInfo{"S1000", "Invalid connection info"};
// This entry is pushed when a Connection or its list entry cannot be allocated.
inline constexpr ErrorText kNotEnoughMemory{"S1001", "Not enough memory"};
// Statements and cursors.
inline constexpr ErrorText kNullCursorName{"S1009", "NULL cursor name"};
// An empty cursor name is refused with a different SQLSTATE from a null one.
inline constexpr ErrorText kEmptyCursorName{"S1090", "Empty cursor name"};
inline constexpr ErrorText kInvalidCursorName{"34000", "Invalid cursor name"};
inline constexpr ErrorText kNullCursorNameBuffer{"S1090", "NULL buffer for the cursor name"};
inline constexpr ErrorText kNullCommandText{"S1009", "NULL command text"};
inline constexpr ErrorText kEmptyCommandText{"S1090", "Empty command text"};
// This entry is used for over-long command texts and parameters, and also for catalog commands
// that would not fit their buffer.
inline constexpr ErrorText kCommandTooLong{"37000", "The command text is too long"};
// Column descriptions and values.
inline constexpr ErrorText kInvalidColumnNumber{"S1002", "Invalid column number"};
inline constexpr ErrorText kNullAttributeBuffers{"S1090", "NULL buffer(s) for results"};
// The message text is the same as kNullAttributeBuffers but the SQLSTATE differs, so a caller can
// tell the two apart only by SQLSTATE.
inline constexpr ErrorText kNullValueBuffers{"S1000", "NULL buffer(s) for results"};
inline constexpr ErrorText kInvalidRowId{"S1000", "Invalid row id"};
// Pushed whenever a reply is too short or holds out-of-range fields.
inline constexpr ErrorText kInvalidServerData{"S1000", "Server has returned invalid data"};
// Catalog queries.
inline constexpr ErrorText kInvalidTableName{"S1090", "Invalid table name"};
} // namespace errors

} // namespace keldbc

#endif
