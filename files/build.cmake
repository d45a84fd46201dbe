# Start-up time of the callsign file against its size (built by default, run by hand):
#   build/callsign_file_benchmark
find_package(benchmark REQUIRED)
add_executable(callsign_file_benchmark files/benchmark/callsign_file_benchmark.cpp)
target_link_libraries(callsign_file_benchmark PRIVATE dovivod2core benchmark::benchmark)
