/*
 * keldbc.h - public interface of the KEL database client library.
 *
 * The library talks to a KEL SQL Server over TCP. Every function is a plain
 * C function with fixed-size arguments; none of them throws. Results are
 * 1 for success and 0 for failure unless a function says otherwise. After a
 * failure, KelDBC_GetError hands out the errors of that call, oldest first,
 * until it returns 0 (or the ErrorCallback installed with KelDBC_Init has
 * received them as they arose).
 *
 * Calls into the library must not overlap: the caller serialises them.
 */
#ifndef KELDBC_H
#define KELDBC_H

#include <stdint.h>

#if defined(_WIN32)
#define KELDBC_CALL __stdcall
#define KELDBC_API
#elif defined(__GNUC__)
#define KELDBC_CALL
#define KELDBC_API __attribute__((visibility("default")))
#else
#define KELDBC_CALL
#define KELDBC_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Opaque connection handle; valid from KelDBC_Connect until KelDBC_Disconnect
 * or KelDBC_Stop. */
typedef struct KelDBC_Connection *KelDBC_Handle;

/* Receives each error as it arises when installed with KelDBC_Init. The texts
 * are valid only during the call. */
typedef void(KELDBC_CALL *KelDBC_ErrorCallback)(const char *sqlState,
                                                 const char *message,
                                                 int32_t nativeCode);

/* ---- Lifecycle ---------------------------------------------------------- */

/* Starts the sockets layer, installs callback (null: queue errors) and resets
 * the timeouts to 30, 30 and 600 seconds. 1, or 0 if sockets did not start. */
KELDBC_API int32_t KELDBC_CALL KelDBC_Init(KelDBC_ErrorCallback callback);

/* Sets the connect, send and receive timeouts in seconds; a value below 1
 * selects its default (30, 30, 600). Always 1. */
KELDBC_API int32_t KELDBC_CALL KelDBC_SetTimeout(int32_t connectTimeout,
                                                 int32_t sendTimeout,
                                                 int32_t receiveTimeout);

/* Closes and frees every open connection, newest first, and releases the
 * sockets layer. Always 1. */
KELDBC_API int32_t KELDBC_CALL KelDBC_Stop(void);

/* ---- Errors -------------------------------------------------------------- */

/* Takes the oldest queued error out: SQLSTATE (6 bytes with its NUL) into
 * sqlState, the message cut to bufferSize - 1 characters into messageText,
 * the native code into nativeCode; any of them may be null. Returns the full
 * message length, or 0 (and "00000") when nothing is queued. */
KELDBC_API int32_t KELDBC_CALL KelDBC_GetError(char *sqlState,
                                               char *messageText,
                                               int32_t bufferSize,
                                               int32_t *nativeCode);

/* ---- Connections --------------------------------------------------------- */

/* Opens a TCP connection to the server named by server ("host", "host:port",
 * ":port", or null/empty for this computer; port 3050 by default) and logs in
 * to database. Returns the handle, or null with the errors queued. */
KELDBC_API KelDBC_Handle KELDBC_CALL KelDBC_Connect(const char *server,
                                                    int32_t recordMode,
                                                    const char *database,
                                                    const char *location,
                                                    const char *userId,
                                                    const char *password,
                                                    int32_t loginFlag);

/* Closes the connection and frees the handle; nothing is sent. 1, or 0 for a
 * handle that is not open. */
KELDBC_API int32_t KELDBC_CALL KelDBC_Disconnect(KelDBC_Handle connection);

/* ---- Statements and cursors --------------------------------------------- */

/* The new statement's id, or 0. */
KELDBC_API int32_t KELDBC_CALL KelDBC_CreateStm(KelDBC_Handle connection);
KELDBC_API int32_t KELDBC_CALL KelDBC_DeleteStm(KelDBC_Handle connection,
                                                int32_t statementId);
KELDBC_API int32_t KELDBC_CALL KelDBC_CloseCursor(KelDBC_Handle connection,
                                                  int32_t statementId);
/* cursorName: 1 to 32 characters. */
KELDBC_API int32_t KELDBC_CALL KelDBC_SetCursorName(KelDBC_Handle connection,
                                                    int32_t statementId,
                                                    const char *cursorName);
/* nameBuffer: 33 bytes. 1 when a non-empty name was stored. */
KELDBC_API int32_t KELDBC_CALL KelDBC_GetCursorName(KelDBC_Handle connection,
                                                    int32_t statementId,
                                                    char *nameBuffer);
/* commandText: 1 to 4080 characters. */
KELDBC_API int32_t KELDBC_CALL KelDBC_Prepare(KelDBC_Handle connection,
                                              int32_t statementId,
                                              const char *commandText);
KELDBC_API int32_t KELDBC_CALL KelDBC_Execute(KelDBC_Handle connection,
                                              int32_t statementId);
KELDBC_API int32_t KELDBC_CALL KelDBC_ExecDirect(KelDBC_Handle connection,
                                                 int32_t statementId,
                                                 const char *commandText);
/* Binds the next parameter as text (0 to 4080 characters). */
KELDBC_API int32_t KELDBC_CALL KelDBC_BindParam(KelDBC_Handle connection,
                                                int32_t statementId,
                                                const char *paramText);
/* Does nothing and returns 1. */
KELDBC_API int32_t KELDBC_CALL KelDBC_Cancel(KelDBC_Handle connection,
                                             int32_t statementId);
/* The server's count as it is, or -1 on failure. */
KELDBC_API int32_t KELDBC_CALL KelDBC_RowCount(KelDBC_Handle connection,
                                               int32_t statementId);
/* 0 or more, or -1 on failure. */
KELDBC_API int32_t KELDBC_CALL KelDBC_ColCount(KelDBC_Handle connection,
                                               int32_t statementId);
/* 0 or more (0: no further row), or -1 on failure. */
KELDBC_API int32_t KELDBC_CALL KelDBC_CursorNext(KelDBC_Handle connection,
                                                 int32_t statementId);

/* ---- Column descriptions and values ------------------------------------- */

/* Describes result column columnNumber (from 1): three texts of up to 32
 * characters into 33-byte buffers, two codes (0-2), the SQL type code and two
 * numbers. 1 for a valid description, else 0. */
KELDBC_API int32_t KELDBC_CALL KelDBC_GetColAttr(KelDBC_Handle connection,
                                                 int32_t statementId,
                                                 int32_t columnNumber,
                                                 char *text1, char *text2,
                                                 char *text3, int32_t *code1,
                                                 int32_t *code2, int32_t *sqlType,
                                                 int32_t *number1,
                                                 int32_t *number2);

/* Fetches one value (rowId and columnNumber from 1) in host form into
 * valueBuffer (256 bytes for texts, 8 for FLOAT/DOUBLE, 6 for DATE/TIME, 4,
 * 2 or 1 for the integers and REAL) and its SQL type code into sqlType.
 * 1 when a value was stored, 0 for no value (NULL), -1 on failure. */
KELDBC_API int32_t KELDBC_CALL KelDBC_GetValue(KelDBC_Handle connection,
                                               int32_t statementId,
                                               int32_t rowId,
                                               int32_t columnNumber,
                                               int32_t *sqlType,
                                               void *valueBuffer);

/* ---- Catalog ------------------------------------------------------------- */

/* Executes the listing of the database's tables on statementId. */
KELDBC_API int32_t KELDBC_CALL KelDBC_SelTables(KelDBC_Handle connection,
                                                int32_t statementId);
/* Executes the listing of tableName's columns on statementId. tableName
   goes into the command unchanged between single quotes
   (... WHERE TABLE_NAME EQ 'tableName' ...): a name holding a quote must
   have it doubled by the caller. A null or empty name is refused. */
KELDBC_API int32_t KELDBC_CALL KelDBC_SelColumns(KelDBC_Handle connection,
                                                 int32_t statementId,
                                                 const char *tableName);

/* SQL type codes carried by column descriptions and values. */
#define KELDBC_SQL_CHAR 1
#define KELDBC_SQL_NUMERIC 2
#define KELDBC_SQL_DECIMAL 3
#define KELDBC_SQL_INTEGER 4
#define KELDBC_SQL_SMALLINT 5
#define KELDBC_SQL_FLOAT 6
#define KELDBC_SQL_REAL 7
#define KELDBC_SQL_DOUBLE 8
#define KELDBC_SQL_DATE 9
#define KELDBC_SQL_TIME 10
#define KELDBC_SQL_TIMESTAMP 11
#define KELDBC_SQL_VARCHAR 12
#define KELDBC_SQL_TINYINT (-6)
#define KELDBC_SQL_BIT (-7)

#ifdef __cplusplus
}
#endif

#endif /* KELDBC_H */
