/*
 * Builds the diagnostic records a handle keeps and translates SQLSTATEs between ODBC 2 and 3. The
 * driver's own records get the driver prefix and, when no message is given, the standard text
 * looked up by state. Records from keldbc get the library prefix and have their state raised to
 * the ODBC 3 form, since keldbc reports ODBC 2 states. odbc2State maps back for ODBC 2
 * applications.
 */
#include "diagnostics.h"

#include <cstring>

namespace kelodbc {

// Prefixes are joined with no separator, so the message follows the second bracket directly.
const char kDriverPrefix[] = "[KEL][kelodbc]";
const char kLibraryPrefix[] = "[KEL][keldbc]";

namespace {

// Pairs a state with its standard text for addDiag's lookup.
struct StateText {
  const char *state;
  const char *text;
};

// The standard texts of the states the driver raises itself.
const StateText kStateTexts[] = {
    {"01000", "General warning"},
    {"01004", "String data, right truncated"},
    {"01S02", "Option value changed"},
    {"01S07", "Fractional truncation"},
    {"07002", "COUNT field incorrect"},
    {"07006", "Restricted data type attribute violation"},
    {"07009", "Invalid descriptor index"},
    {"08001", "Client unable to establish connection"},
    {"08002", "Connection name in use"},
    {"08003", "Connection not open"},
    {"22002", "Indicator variable required but not supplied"},
    {"22003", "Numeric value out of range"},
    {"22007", "Invalid datetime format"},
    {"22008", "Datetime field overflow"},
    {"22018", "Invalid character value for the conversion"},
    {"24000", "Invalid cursor state"},
    {"25000", "Invalid transaction state"},
    {"34000", "Invalid cursor name"},
    {"HY000", "General error"},
    {"HY001", "Memory allocation error"},
    {"HY003", "Invalid application buffer type"},
    {"HY004", "Invalid SQL data type"},
    {"HY007", "Associated statement is not prepared"},
    {"HY009", "Invalid use of null pointer"},
    {"HY010", "Function sequence error"},
    {"HY011", "Attribute cannot be set now"},
    {"HY012", "Invalid transaction operation code"},
    {"HY013", "Memory management error"},
    {"HY017", "Invalid use of an automatically allocated descriptor handle"},
    {"HY019", "Non-character and non-binary data sent in pieces"},
    {"HY024", "Invalid attribute value"},
    {"HY090", "Invalid string or buffer length"},
    {"HY091", "Invalid descriptor field identifier"},
    {"HY092", "Invalid attribute/option identifier"},
    {"HY096", "Information type out of range"},
    {"HY097", "Column type out of range"},
    {"HY098", "Scope type out of range"},
    {"HY099", "Nullable type out of range"},
    {"HY100", "Uniqueness option type out of range"},
    {"HY101", "Accuracy option type out of range"},
    {"HY103", "Invalid retrieval code"},
    {"HY104", "Invalid precision or scale value"},
    {"HY105", "Invalid parameter type"},
    {"HY106", "Fetch type out of range"},
    {"HY107", "Row value out of range"},
    {"HYC00", "Optional feature not implemented"},
    {"HYT00", "Timeout expired"},
    {"IM001", "Driver does not support this function"},
};

// Holds one state in both forms; most pairs differ only in the S1/HY prefix, but some, such as
// S1002 and 07009, do not.
struct StatePair {
  const char *odbc2;
  const char *odbc3;
};

// States that changed between ODBC 2 and 3; keldbc and kelserver speak the
// older forms.
const StatePair kStatePairs[] = {
    {"S1000", "HY000"}, {"S1001", "HY001"}, {"S1002", "07009"}, {"S1003", "HY003"},
    {"S1004", "HY004"}, {"S1008", "HY008"}, {"S1009", "HY009"}, {"S1010", "HY010"},
    {"S1011", "HY011"}, {"S1012", "HY012"}, {"S1014", "HY014"}, {"S1090", "HY090"},
    {"S1091", "HY091"}, {"S1092", "HY092"}, {"S1096", "HY096"}, {"S1097", "HY097"},
    {"S1098", "HY098"}, {"S1099", "HY099"}, {"S1100", "HY100"}, {"S1101", "HY101"},
    {"S1103", "HY103"}, {"S1104", "HY104"}, {"S1105", "HY105"}, {"S1106", "HY106"},
    {"S1107", "HY107"}, {"S1109", "HY109"}, {"S1C00", "HYC00"}, {"S1T00", "HYT00"},
    {"S0001", "42S01"}, {"S0002", "42S02"}, {"S0011", "42S11"}, {"S0012", "42S12"},
    {"S0021", "42S21"}, {"S0022", "42S22"}, {"37000", "42000"}, {"22005", "22018"},
    {"24000", "24000"}, {"07001", "07002"}, {"22003", "22003"}, {"01004", "01004"},
};

} // namespace

void clearDiagnostics(Diagnostics &diag) {
  // errorsTaken is reset with the records, so SQLError hands records out from the start again.
  diag.records.clear();
  diag.returnCode = SQL_SUCCESS;
  diag.errorsTaken = 0;
}

void addDiag(Diagnostics &diag, const char *state, const char *message, int32_t native) {
  // The table is scanned linearly, and a state it lacks keeps "General error".
  if (message == nullptr) {
    message = "General error";
    for (const StateText &entry : kStateTexts)
      if (std::strcmp(entry.state, state) == 0)
        message = entry.text;
  }
  // Every message gets the driver prefix, so state HY009 without a message gives
  // "[KEL][kelodbc]Invalid use of null pointer".
  diag.records.push_back({state, std::string(kDriverPrefix) + message, native});
}

SQLRETURN failWith(Diagnostics &diag, const char *state, const char *message) {
  addDiag(diag, state, message);
  return SQL_ERROR;
}

void addLibraryDiag(Diagnostics &diag, const char *state, const char *message, int32_t native) {
  // message must be non-null, since it is appended to a std::string.
  diag.records.push_back({odbc3State(state), std::string(kLibraryPrefix) + message, native});
}

std::string odbc3State(const std::string &state) {
  // A linear scan of the ODBC 2 column: S0002 gives 42S02, while HY000, not an ODBC 2 form, comes
  // back as it is.
  for (const StatePair &pair : kStatePairs)
    if (state == pair.odbc2)
      return pair.odbc3;
  return state;
}

std::string odbc2State(const std::string &state) {
  // Paired states are checked first, so 07009 gives S1002 and 22018 gives 22005 rather than coming
  // back unchanged.
  for (const StatePair &pair : kStatePairs)
    if (state == pair.odbc3)
      return pair.odbc2;
  // Remaining HY states take the S1 prefix by rule, so HY017, which has no pair, gives S1017.
  if (state.size() == 5 && state.compare(0, 2, "HY") == 0)
    return "S1" + state.substr(2);
  return state;
}

} // namespace kelodbc
