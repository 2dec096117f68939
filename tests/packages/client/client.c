/* A program built against the installed keldbc: connects, runs the query
 * given, and prints the first column of each row, one per line. Exit status
 * 0 on success, 1 with the library's errors on standard error otherwise.
 *
 *   client SERVER USER PASSWORD DATABASE QUERY
 */
#include <keldbc.h>
#include <stdio.h>
#include <string.h>

static int failed(const char *what) {
  char state[6], message[512];
  int32_t code;
  fprintf(stderr, "%s failed\n", what);
  while (KelDBC_GetError(state, message, (int32_t)sizeof message, &code) > 0)
    fprintf(stderr, "  %s (%d): %s\n", state, (int)code, message);
  KelDBC_Stop();
  return 1;
}

int main(int argc, char **argv) {
  KelDBC_Handle connection;
  int32_t statement, rows, type, got;
  char value[257];

  if (argc != 6) {
    fprintf(stderr, "usage: client SERVER USER PASSWORD DATABASE QUERY\n");
    return 2;
  }
  if (!KelDBC_Init(NULL))
    return failed("KelDBC_Init");
  KelDBC_SetTimeout(10, 10, 30);
  connection = KelDBC_Connect(argv[1], 0, argv[4], "client", argv[2], argv[3], 0);
  if (!connection)
    return failed("KelDBC_Connect");
  statement = KelDBC_CreateStm(connection);
  if (!statement)
    return failed("KelDBC_CreateStm");
  if (!KelDBC_ExecDirect(connection, statement, argv[5]))
    return failed("KelDBC_ExecDirect");
  for (rows = 0; rows < 1000; ++rows) {
    /* The row's id, 0 past the last row. */
    int32_t row = KelDBC_CursorNext(connection, statement);
    if (row < 0)
      return failed("KelDBC_CursorNext");
    if (row == 0)
      break;
    memset(value, 0, sizeof value);
    got = KelDBC_GetValue(connection, statement, row, 1, &type, value);
    if (got < 0)
      return failed("KelDBC_GetValue");
    if (got == 0)
      printf("NULL\n");
    else if (type == KELDBC_SQL_CHAR || type == KELDBC_SQL_VARCHAR)
      printf("%s\n", value);
    else if (type == KELDBC_SQL_INTEGER)
      printf("%d\n", (int)*(int32_t *)value);
    else
      printf("(type %d)\n", (int)type);
  }
  KelDBC_Disconnect(connection);
  KelDBC_Stop();
  return 0;
}
