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

# The layers, checked over the link lines of every library at configure time: the core
# (KESTRUNE_CORE_LIBRARIES) links no Qt Widgets, Gui, Sql or Print Support, and a library that
# links Qt Widgets does so through kestrune_widgets, the layer of the shared windows: nothing
# below it shows a window.
function(kestrune_link_closure target out)
  set(seen "")
  set(todo ${target})
  while(todo)
    list(POP_FRONT todo current)
    if(current IN_LIST seen OR NOT TARGET ${current})
      continue()
    endif()
    list(APPEND seen ${current})
    get_target_property(aliased ${current} ALIASED_TARGET)
    if(aliased)
      list(APPEND todo ${aliased})
    endif()
    get_target_property(type ${current} TYPE)
    set(links "")
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(direct ${current} LINK_LIBRARIES)
      if(direct)
        list(APPEND links ${direct})
      endif()
    endif()
    get_target_property(interface ${current} INTERFACE_LINK_LIBRARIES)
    if(interface)
      list(APPEND links ${interface})
    endif()
    foreach(link IN LISTS links)
      # $<LINK_ONLY:x> and the like: the target inside, other expressions are left alone.
      string(REGEX REPLACE "^\\$<LINK_ONLY:([^>]+)>$" "\\1" link "${link}")
      if(NOT link MATCHES "^\\$<" AND TARGET ${link})
        list(APPEND todo ${link})
      endif()
    endforeach()
  endwhile()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

function(kestrune_check_layers)
  get_property(libraries GLOBAL PROPERTY KESTRUNE_LIBRARIES)
  set(problems "")
  foreach(library IN LISTS libraries)
    kestrune_link_closure(${library} closure)
    if(library IN_LIST KESTRUNE_CORE_LIBRARIES)
      foreach(forbidden Qt6::Widgets Qt6::Gui Qt6::Sql Qt6::PrintSupport kestrune_widgets)
        if(forbidden IN_LIST closure)
          list(APPEND problems "${library} is in the core but links ${forbidden}")
        endif()
      endforeach()
    elseif(NOT library STREQUAL "kestrune_widgets" AND Qt6::Widgets IN_LIST closure
           AND NOT kestrune_widgets IN_LIST closure)
      list(APPEND problems "${library} links Qt6::Widgets without the widgets layer (kestrune_widgets)")
    endif()
  endforeach()
  if(problems)
    list(JOIN problems "\n  " text)
    message(FATAL_ERROR "Layer check:\n  ${text}")
  endif()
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
  target_compile_options(${target} PRIVATE ${KESTRUNE_WARNINGS})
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
