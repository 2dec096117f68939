# The server's fuzz targets; included when the repository has kelserver.

kel_add_fuzzer(server_request_fuzzer server_request_fuzzer.cpp frame_stream.cpp)
target_link_libraries(server_request_fuzzer PRIVATE kelserver_core kel_loopback)

kel_add_fuzzer(dialect_fuzzer dialect_fuzzer.cpp)
target_link_libraries(dialect_fuzzer PRIVATE kelserver_core)
