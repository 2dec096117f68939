# The server's fuzz targets; included when the repository has kelserver.

kel_add_fuzzer(server_request_fuzzer
  server_request_fuzzer.cpp
  frame_stream.cpp
  ${kel_root}/tests/support/loopback.cpp
  ${kel_root}/tests/support/loopback_posix.cpp)
target_include_directories(server_request_fuzzer PRIVATE ${kel_root}/tests/support)
target_link_libraries(server_request_fuzzer PRIVATE kelserver_core)

kel_add_fuzzer(dialect_fuzzer dialect_fuzzer.cpp)
target_link_libraries(dialect_fuzzer PRIVATE kelserver_core)
