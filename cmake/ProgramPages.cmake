# A program's page source docs/man/<program>.1.md gives both its man page and its --help text
# (tools/manpage/manpage.py), written at build time so that the two cannot drift apart.
find_program(KESTRUNE_PYTHON python3 REQUIRED)
find_program(KESTRUNE_GZIP gzip REQUIRED)
set(KESTRUNE_MANPAGE_TOOL ${PROJECT_SOURCE_DIR}/tools/manpage/manpage.py)

# kestrune_program_page(<target> <program name>): the target includes "ProgramHelp.h" (kHelpText)
# and knows its version as KESTRUNE_VERSION; <program>.1.gz is made beside it and installed.
function(kestrune_program_page target program)
  set(source ${PROJECT_SOURCE_DIR}/docs/man/${program}.1.md)
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/${target}_page)
  add_custom_command(OUTPUT ${dir}/ProgramHelp.h
    COMMAND ${KESTRUNE_PYTHON} ${KESTRUNE_MANPAGE_TOOL} header ${source} ${dir}/ProgramHelp.h
    DEPENDS ${source} ${KESTRUNE_MANPAGE_TOOL}
    COMMENT "The --help text of ${program}" VERBATIM)
  add_custom_command(OUTPUT ${dir}/${program}.1.gz
    COMMAND ${KESTRUNE_PYTHON} ${KESTRUNE_MANPAGE_TOOL} man ${source} ${dir}/${program}.1
    COMMAND ${KESTRUNE_GZIP} -9nkf ${dir}/${program}.1
    DEPENDS ${source} ${KESTRUNE_MANPAGE_TOOL}
    COMMENT "The man page ${program}.1" VERBATIM)
  add_custom_target(${target}_man ALL DEPENDS ${dir}/${program}.1.gz)
  target_sources(${target} PRIVATE ${dir}/ProgramHelp.h)
  target_include_directories(${target} PRIVATE ${dir})
  target_compile_definitions(${target} PRIVATE KESTRUNE_VERSION="${PROJECT_VERSION}")
  add_dependencies(${target} ${target}_man)
  install(FILES ${dir}/${program}.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endfunction()
