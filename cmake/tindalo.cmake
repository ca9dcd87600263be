# The environment of every suite, set through a launcher: gtest_discover_tests would split
# an ENVIRONMENT list into separate properties.
set(TINDALO_TEST_LAUNCHER /usr/bin/env SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
  TINDALO_ASSETS=${CMAKE_BINARY_DIR}/assets TINDALO_FIXTURES=${CMAKE_SOURCE_DIR}/tests/fixtures)

# One line per test suite or benchmark: tindalo_test(name SOURCES a.cpp b.cpp LIBS x y).
function(tindalo_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} test_harness GTest::gtest_main)
  set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR "${TINDALO_TEST_LAUNCHER}")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60)
endfunction()

function(tindalo_bench name)
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${B_SOURCES})
  target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark)
endfunction()

# A game's sources into the games library: tindalo_game(arcade FoodCatch).
macro(tindalo_game kind class)
  list(APPEND TINDALO_GAME_SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/${kind}/${class}.cpp)
endmacro()
