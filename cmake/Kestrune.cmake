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

# kestrune_library(<target> [SHARED] DEPS <targets...> [EXCLUDE <regex...>] [ONLY <regex...>])
# Builds every .cpp/.h/.qrc in the calling folder (recursively) into one library, less the files
# whose path matches an EXCLUDE pattern, and with ONLY just those whose path matches one of its
# patterns (the windows of the subfolders, ONLY "/ui/").
function(kestrune_library target)
  cmake_parse_arguments(ARG "SHARED" "" "DEPS;EXCLUDE;ONLY" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
  foreach(ex IN LISTS ARG_EXCLUDE)
    list(FILTER srcs EXCLUDE REGEX "${ex}")
  endforeach()
  if(ARG_ONLY)
    list(JOIN ARG_ONLY "|" only)
    list(FILTER srcs INCLUDE REGEX "${only}")
  endif()
  if(ARG_SHARED)
    add_library(${target} SHARED ${srcs})
  else()
    add_library(${target} STATIC ${srcs})
  endif()
  target_include_directories(${target} PUBLIC $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/src>)
  target_compile_options(${target} PRIVATE ${KESTRUNE_WARNINGS})
  target_link_libraries(${target} PUBLIC ${ARG_DEPS})
  kestrune_autogen_tracks_sources(${target} ${srcs})
  set_property(GLOBAL APPEND PROPERTY KESTRUNE_LIBRARIES ${target})
  set(headers ${srcs})
  list(FILTER headers INCLUDE REGEX "\\.h$")
  kestrune_header_check(${target} ${headers})
endfunction()

# Every header compiles on its own: one generated source per header, each including only that
# header, compiled with its library's include paths and definitions into an object library that
# only the target kestrune_headers builds (scripts/test.sh does).
function(kestrune_header_check target)
  if(NOT TARGET kestrune_headers)
    add_custom_target(kestrune_headers)
  endif()
  set(generated "")
  foreach(header IN LISTS ARGN)
    file(RELATIVE_PATH name ${PROJECT_SOURCE_DIR}/src ${header})
    set(source ${PROJECT_BINARY_DIR}/header-check/${name}.cpp)
    file(CONFIGURE OUTPUT ${source} CONTENT "#include \"${name}\"\n")
    list(APPEND generated ${source})
  endforeach()
  if(generated)
    add_library(${target}_headers OBJECT EXCLUDE_FROM_ALL ${generated})
    set_target_properties(${target}_headers PROPERTIES AUTOMOC OFF AUTORCC OFF AUTOUIC OFF)
    target_compile_options(${target}_headers PRIVATE ${KESTRUNE_WARNINGS})
    target_link_libraries(${target}_headers PRIVATE ${target})
    add_dependencies(kestrune_headers ${target}_headers)
  endif()
endfunction()

# The layers (docs/DEVELOPING.md, "Layers"), whose table scripts/layer-check.py reads. Called once,
# at the end of the top CMakeLists.txt: writes every target of the build with its link line and
# its sources to <build>/layers/targets.txt, checks the link closure of each library of the table
# at once (a fault stops the configure, naming both), and adds the include check to every build
# (the target kestrune_layer_check: the includes of src/ against the table, those of the tests,
# benchmarks and tools against what their program links).
set(KESTRUNE_LAYER_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/../scripts/layer-check.py)

function(kestrune_targets_below directory out)
  get_property(targets DIRECTORY ${directory} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(children DIRECTORY ${directory} PROPERTY SUBDIRECTORIES)
  foreach(child IN LISTS children)
    kestrune_targets_below(${child} more)
    list(APPEND targets ${more})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

function(kestrune_check_layers)
  cmake_parse_arguments(ARG "" "TABLE" "" ${ARGN})
  if(NOT ARG_TABLE)
    set(ARG_TABLE ${PROJECT_SOURCE_DIR}/docs/DEVELOPING.md)
  endif()
  if(NOT KESTRUNE_PYTHON)
    find_program(KESTRUNE_PYTHON python3 REQUIRED)
  endif()
  kestrune_targets_below(${PROJECT_SOURCE_DIR} targets)
  set(listing "")
  set(all_sources "")
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "UTILITY" OR type STREQUAL "GLOBAL_TARGET")
      continue()
    endif()
    string(APPEND listing "target ${target} ${type}\n")
    set(links "")
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(direct ${target} LINK_LIBRARIES)
      if(direct)
        list(APPEND links ${direct})
      endif()
      get_target_property(sources ${target} SOURCES)
      get_target_property(directory ${target} SOURCE_DIR)
      foreach(source IN LISTS sources)
        if(source MATCHES "^\\$<")
          continue()
        endif()
        cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${directory} NORMALIZE)
        # Generated files (header checks, moc) are not the check's.
        cmake_path(IS_PREFIX PROJECT_BINARY_DIR "${source}" generated)
        cmake_path(IS_PREFIX PROJECT_SOURCE_DIR "${source}" ours)
        if(ours AND NOT generated)
          string(APPEND listing "source ${source}\n")
          list(APPEND all_sources ${source})
        endif()
      endforeach()
    endif()
    get_target_property(interface ${target} INTERFACE_LINK_LIBRARIES)
    if(interface)
      list(APPEND links ${interface})
    endif()
    list(REMOVE_DUPLICATES links)
    foreach(link IN LISTS links)
      # An alias by the target it stands for (aliases are no targets of the listing).
      if(TARGET "${link}")
        get_target_property(aliased "${link}" ALIASED_TARGET)
        if(aliased)
          set(link ${aliased})
        endif()
      endif()
      string(APPEND listing "link ${link}\n")
    endforeach()
  endforeach()
  set(targets_file ${PROJECT_BINARY_DIR}/layers/targets.txt)
  file(CONFIGURE OUTPUT ${targets_file} CONTENT "${listing}" @ONLY)
  set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
    ${ARG_TABLE} ${KESTRUNE_LAYER_SCRIPT})

  set(check ${KESTRUNE_PYTHON} ${KESTRUNE_LAYER_SCRIPT} --root ${PROJECT_SOURCE_DIR}
    --table ${ARG_TABLE} --links ${targets_file})
  if(TARGET Qt6::Core)
    # The folder above Qt Core's headers holds every module's (.../qt6/QtCore, .../qt6/QtGui).
    get_target_property(qt_includes Qt6::Core INTERFACE_INCLUDE_DIRECTORIES)
    foreach(folder IN LISTS qt_includes)
      if(folder MATCHES "^(.*)/QtCore$")
        list(APPEND check --qt-include ${CMAKE_MATCH_1})
        break()
      endif()
    endforeach()
  endif()
  execute_process(COMMAND ${check} --check links RESULT_VARIABLE failed OUTPUT_VARIABLE out
    ERROR_VARIABLE out)
  if(failed)
    # As the script wrote it, one fault a line (a message of its own would be wrapped).
    message("${out}")
    message(FATAL_ERROR "Layer check: a library links what it may not use (above)")
  endif()

  list(REMOVE_DUPLICATES all_sources)
  set(stamp ${PROJECT_BINARY_DIR}/layers/includes.stamp)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${check} --check includes --stamp ${stamp}
    DEPENDS ${KESTRUNE_LAYER_SCRIPT} ${ARG_TABLE} ${targets_file} ${all_sources}
    COMMENT "Layer check: includes" VERBATIM)
  add_custom_target(kestrune_layer_check ALL DEPENDS ${stamp})
endfunction()

# kestrune_tests(<target> [CORE] DEPS <targets...> [LOCK_WAITING_TESTS <gtest filter>])
# One GoogleTest program from every .cpp in the calling folder; each test is its own ctest entry
# with a time-out of 120 s. Tests that may first wait for a machine-wide lock another run holds
# (LOCK_WAITING_TESTS, e.g. "Suite.*:Other.Test") get 300 s. A CORE program has no windows: it
# gets the test helpers without Qt Gui and a QCoreApplication main (tests/support).
function(kestrune_tests target)
  cmake_parse_arguments(ARG "CORE" "LOCK_WAITING_TESTS" "DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
  add_executable(${target} ${srcs})
  kestrune_autogen_tracks_sources(${target} ${srcs})
  # A dangling else in a test reads as a check that runs only on one branch: never let one in.
  target_compile_options(${target} PRIVATE ${KESTRUNE_WARNINGS} -Werror=dangling-else)
  if(ARG_CORE)
    set(support kestrune_testmain_core)
  else()
    set(support kestrune_testsupport)
  endif()
  target_link_libraries(${target} PRIVATE ${ARG_DEPS} ${support} GTest::gtest GTest::gmock)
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
