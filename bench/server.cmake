# Programs that drive a real kelserver process.
find_package(PkgConfig REQUIRED)
pkg_check_modules(KEL_BENCH_SQLITE3 REQUIRED IMPORTED_TARGET sqlite3)

add_library(kel_bench_server STATIC kelserver_launcher.cpp wire_client.cpp)
target_link_libraries(kel_bench_server PUBLIC kel_bench_support)
target_compile_definitions(kel_bench_server PRIVATE KELSERVER_PROGRAM="$<TARGET_FILE:kelserver>")
add_dependencies(kel_bench_server kelserver)

add_executable(server_bench server_bench.cpp)
target_link_libraries(server_bench PRIVATE kel_bench_server keldbc_core PkgConfig::KEL_BENCH_SQLITE3)

add_executable(soak soak.cpp)
target_link_libraries(soak PRIVATE kel_bench_server PkgConfig::KEL_BENCH_SQLITE3 Threads::Threads)

# kelsql printing a large result against the library's own fetch loop.
if(TARGET kelsql)
  add_executable(kelsql_bench kelsql_bench.cpp)
  target_link_libraries(kelsql_bench PRIVATE kel_bench_server keldbc)
  target_compile_definitions(kelsql_bench PRIVATE KELSQL_PROGRAM="$<TARGET_FILE:kelsql>")
  add_dependencies(kelsql_bench kelsql)
endif()

# The ODBC driver against the client library, when the repository has it.
if(TARGET kelodbc)
  pkg_check_modules(KEL_BENCH_ODBC REQUIRED IMPORTED_TARGET odbc)
  add_executable(odbc_bench odbc_bench.cpp)
  target_link_libraries(odbc_bench PRIVATE kel_bench_server keldbc_core PkgConfig::KEL_BENCH_SQLITE3
    PkgConfig::KEL_BENCH_ODBC ${CMAKE_DL_LIBS})
  target_compile_definitions(odbc_bench PRIVATE KELODBC_DRIVER_PATH="$<TARGET_FILE:kelodbc>"
    KEL_BENCH_SOURCE_DIR="${CMAKE_CURRENT_SOURCE_DIR}")
  add_dependencies(odbc_bench kelodbc)
endif()

# kelserver on SQLite and in front of PostgreSQL against libpq directly.
pkg_check_modules(KEL_BENCH_LIBPQ IMPORTED_TARGET libpq)
if(KEL_BENCH_LIBPQ_FOUND AND TARGET kel_postgres_cluster)
  add_executable(gateway_bench gateway_bench.cpp)
  target_link_libraries(gateway_bench PRIVATE kel_bench_server keldbc_core kel_postgres_cluster
    PkgConfig::KEL_BENCH_LIBPQ)
  target_compile_definitions(gateway_bench PRIVATE KEL_SOURCE_DIR="${kel_root}")
endif()
