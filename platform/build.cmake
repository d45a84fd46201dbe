# The synthesiser's benchmark: frames per second and the largest boundary error.
# Run it with: build/tone_synthesiser_benchmark
find_package(benchmark REQUIRED)
add_executable(tone_synthesiser_benchmark platform/benchmark/tone_synthesiser_benchmark.cpp)
target_link_libraries(tone_synthesiser_benchmark PRIVATE dovivod2core benchmark::benchmark)
# A short run of the accuracy part only, which fails when a boundary is off its sample.
add_test(NAME ToneSynthesiserBenchmarkSmoke
         COMMAND tone_synthesiser_benchmark --benchmark_filter=boundaryError)
set_tests_properties(ToneSynthesiserBenchmarkSmoke PROPERTIES TIMEOUT 60)
