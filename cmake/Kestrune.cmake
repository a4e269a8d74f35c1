# Shared build helpers: one library per source folder, one test program per test folder.

set(KESTRUNE_WARNINGS -Wall -Wextra -Wno-unused-parameter)

# Ninja runs a target's moc step again only when a file it parsed before changes, so a header
# with Q_OBJECT that the source glob picks up later would never be moc'ed in an existing build
# tree (missing vtables at link time). When the target's file set differs from the last
# configure, the moc step's stamp is removed so that it runs again.
function(kestrune_autogen_tracks_sources target)
  string(JOIN "\n" listing ${ARGN})
  set(list_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_sources.txt)
  set(previous "")
  if(EXISTS ${list_file})
    file(READ ${list_file} previous)
  endif()
  if(NOT previous STREQUAL listing)
    file(REMOVE ${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/timestamp)
    file(WRITE ${list_file} "${listing}")
  endif()
endfunction()

# kestrune_library(<target> [SHARED] DEPS <targets...>)
# Builds every .cpp/.h/.qrc in the calling folder (recursively) into one library.
function(kestrune_library target)
  cmake_parse_arguments(ARG "SHARED" "" "DEPS;EXCLUDE" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
  foreach(ex IN LISTS ARG_EXCLUDE)
    list(FILTER srcs EXCLUDE REGEX "${ex}")
  endforeach()
  if(ARG_SHARED)
    add_library(${target} SHARED ${srcs})
  else()
    add_library(${target} STATIC ${srcs})
  endif()
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_compile_options(${target} PRIVATE ${KESTRUNE_WARNINGS})
  target_link_libraries(${target} PUBLIC ${ARG_DEPS})
  kestrune_autogen_tracks_sources(${target} ${srcs})
endfunction()

# kestrune_tests(<target> DEPS <targets...> [LOCK_WAITING_TESTS <gtest filter>])
# One GoogleTest program from every .cpp in the calling folder; each test is its own ctest entry
# with a time-out of 120 s. Tests that may first wait for a machine-wide lock another run holds
# (LOCK_WAITING_TESTS, e.g. "Suite.*:Other.Test") get 300 s.
function(kestrune_tests target)
  cmake_parse_arguments(ARG "" "LOCK_WAITING_TESTS" "DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
  add_executable(${target} ${srcs})
  kestrune_autogen_tracks_sources(${target} ${srcs})
  target_compile_options(${target} PRIVATE ${KESTRUNE_WARNINGS})
  target_link_libraries(${target} PRIVATE ${ARG_DEPS} kestrune_testsupport GTest::gtest GTest::gmock)
  target_compile_definitions(${target} PRIVATE
    KESTRUNE_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    KESTRUNE_BINARY_DIR="${PROJECT_BINARY_DIR}")
  if(ARG_LOCK_WAITING_TESTS)
    gtest_discover_tests(${target} TEST_FILTER "-${ARG_LOCK_WAITING_TESTS}"
      DISCOVERY_TIMEOUT 60
      PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 120)
    gtest_discover_tests(${target} TEST_FILTER "${ARG_LOCK_WAITING_TESTS}"
      DISCOVERY_TIMEOUT 60
      PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 300)
  else()
    gtest_discover_tests(${target}
      DISCOVERY_TIMEOUT 60
      PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 120)
  endif()
endfunction()

# kestrune_benchmark(<target> SOURCES <files...> DEPS <targets...>): a Google Benchmark program.
# Benchmarks are built with the project but never run by ctest.
function(kestrune_benchmark target)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${target} ${ARG_SOURCES})
  target_compile_options(${target} PRIVATE ${KESTRUNE_WARNINGS})
  target_link_libraries(${target} PRIVATE ${ARG_DEPS} benchmark::benchmark)
endfunction()
