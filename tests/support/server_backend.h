// server_backend.h - which database a kelserver under test serves from, as
// the scenario programs name it on their command lines.
#ifndef KEL_TEST_SERVER_BACKEND_H
#define KEL_TEST_SERVER_BACKEND_H

#include <cstring>
#include <initializer_list>

namespace kel::test {

enum class ServerBackend { Sqlite, Postgres };

// "sqlite" or "postgres".
inline const char *backendName(ServerBackend backend) {
  return backend == ServerBackend::Postgres ? "postgres" : "sqlite";
}

// The backend of a name from backendName; false for any other text.
inline bool parseBackend(const char *name, ServerBackend *backend) {
  for (ServerBackend b : {ServerBackend::Sqlite, ServerBackend::Postgres})
    if (std::strcmp(name, backendName(b)) == 0) {
      *backend = b;
      return true;
    }
  return false;
}

} // namespace kel::test

#endif
