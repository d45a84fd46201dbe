# dovivod2-mkped: the converter from callsign lists and ADIF logs to callsign files,
# its tests, and the man pages.

set(mkped_dir ${CMAKE_CURRENT_LIST_DIR}/mkped)
add_library(mkped STATIC
  ${mkped_dir}/callsign_collector.cpp
  ${mkped_dir}/plain_list.cpp
  ${mkped_dir}/adif_log.cpp
  ${mkped_dir}/ped_records.cpp
  ${mkped_dir}/mkped_options.cpp
  ${mkped_dir}/mkped_files.cpp
  ${mkped_dir}/mkped_run.cpp)
target_include_directories(mkped PUBLIC ${CMAKE_SOURCE_DIR})
target_compile_definitions(mkped PRIVATE DOVIVOD2_VERSION="${PROJECT_VERSION}")

add_executable(dovivod2-mkped ${mkped_dir}/mkped_main.cpp)
target_link_libraries(dovivod2-mkped PRIVATE mkped)
install(TARGETS dovivod2-mkped RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The readback tests draw through the trainer's own CallsignFile.
add_executable(mkped_tests
  ${mkped_dir}/mkped_test.cpp
  ${mkped_dir}/adif_log_test.cpp
  ${mkped_dir}/mkped_readback_test.cpp)
target_link_libraries(mkped_tests PRIVATE mkped dovivod2core GTest::gtest_main)
target_compile_definitions(mkped_tests PRIVATE
  MKPED_BINARY="$<TARGET_FILE:dovivod2-mkped>"
  MASTER_SCP="/usr/share/hamradio-files/MASTER.SCP")
add_dependencies(mkped_tests dovivod2-mkped)
gtest_discover_tests(mkped_tests DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 60)

install(FILES ${CMAKE_SOURCE_DIR}/man/dovivod2.1 ${CMAKE_SOURCE_DIR}/man/dovivod2-mkped.1
  DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
