// statement_request.h - the common path of the exports that act on a
// statement: empty the error queue, check the handle, test the export's own
// arguments, build the request, exchange it, derive the result.
#ifndef KELDBC_STATEMENT_REQUEST_H
#define KELDBC_STATEMENT_REQUEST_H

#include "connection.h"
#include "error_texts.h"
#include "messages.h"
#include "keldbc.h"

#include <cstddef>
#include <cstdint>

namespace keldbc {

// How an export turns the final reply's value into its result.
enum class Derive {
  Flag,        // 1 if the value is nonzero, else 0
  Value,       // the value as it is
  NonNegative, // the value if it is 0 or more, else -1
};

// The exports' common result mapping.
std::int32_t deriveResult(Derive derive, std::int32_t value);

// Empties the error queue and checks handle: the Connection, or null with
// "Invalid connection id" queued.
Connection *beginRequest(KelDBC_Handle handle);

// What a text request accepts: the errors for a null and (when empty is
// set) an empty text, and the longest text with the error beyond it.
struct TextRules {
  ErrorText nullText;
  const ErrorText *emptyText; // null: an empty text is accepted
  std::size_t maxLength;
  ErrorText tooLong;
};

// Exchanges message on connection; true when the final reply came with a
// nonzero value, which is when its payload holds what was asked for.
bool exchangeAccepted(Connection *connection, std::uint8_t *message);

// Queues the error of the first rule that text breaks; true when it breaks
// none.
bool checkText(const char *text, const TextRules &rules);

// The whole of a 12-byte statement request: 1 step after another as above,
// the opcode's failure value on a refused handle or a failed exchange.
std::int32_t runPlainRequest(KelDBC_Handle handle, Opcode opcode, std::int32_t statementId,
                             Derive derive);

// The same for a text request, after the text has passed rules.
std::int32_t runTextRequest(KelDBC_Handle handle, Opcode opcode, std::int32_t statementId,
                            const char *text, const TextRules &rules);

} // namespace keldbc

#endif
