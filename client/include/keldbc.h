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

#ifdef __cplusplus
}
#endif

#endif /* KELDBC_H */
