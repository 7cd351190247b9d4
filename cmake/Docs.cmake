# The man pages and the bash completion, made from the programs' --help after
# they are linked (cmake/generate-docs.sh, with help2man), installed with the
# programs; and the tests that keep the documentation true to the programs.
find_program(HELP2MAN help2man)
set(TESSARAN_DOCS_OUT ${CMAKE_BINARY_DIR}/generated-docs)
if(HELP2MAN)
  set(doc_programs $<TARGET_FILE:tessaran-cli>)
  set(doc_depends tessaran-cli)
  if(TESSARAN_GUI)
    list(APPEND doc_programs $<TARGET_FILE:tessaran> $<TARGET_FILE:tessaran-b>)
    list(APPEND doc_depends tessaran tessaran-b)
  endif()
  add_custom_command(
    OUTPUT ${TESSARAN_DOCS_OUT}/stamp
    COMMAND bash ${CMAKE_SOURCE_DIR}/cmake/generate-docs.sh ${TESSARAN_DOCS_OUT} ${doc_programs}
    COMMAND ${CMAKE_COMMAND} -E touch ${TESSARAN_DOCS_OUT}/stamp
    DEPENDS ${doc_depends} ${CMAKE_SOURCE_DIR}/cmake/generate-docs.sh
    COMMENT "Man pages and bash completion from --help"
    VERBATIM)
  add_custom_target(man-pages ALL DEPENDS ${TESSARAN_DOCS_OUT}/stamp)
  # OPTIONAL: a build of the command line alone (scripts/run-example.sh) has
  # not made them, and installs without them.
  install(DIRECTORY ${TESSARAN_DOCS_OUT}/man1 DESTINATION ${CMAKE_INSTALL_MANDIR} OPTIONAL)
  install(FILES ${TESSARAN_DOCS_OUT}/completion/tessaran-cli
          DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions OPTIONAL)
else()
  message(STATUS "help2man not found: no man pages and no bash completion "
                 "(scripts/install-deps.sh docs installs it)")
endif()

# The user documentation.
install(DIRECTORY docs/ DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/tessaran/docs PATTERN dev EXCLUDE)
install(FILES LICENSE CITATION.cff DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/tessaran)

if(TESSARAN_TESTS)
  # The parameter page is the output of `tessaran-cli parameters --format markdown`.
  add_test(NAME docs.parameter_page_is_generated
           COMMAND ${CMAKE_COMMAND} -DCLI=$<TARGET_FILE:tessaran-cli>
                   -DPAGE=${CMAKE_SOURCE_DIR}/docs/parameters.md
                   -P ${CMAKE_SOURCE_DIR}/cmake/CheckGeneratedPage.cmake)
  # The hand-written topology file of the file reference reads, simulates and
  # carries a study, exactly as the pages print it.
  add_test(NAME docs.hand_written_examples_run
           COMMAND bash ${CMAKE_SOURCE_DIR}/cmake/check-doc-examples.sh
                   $<TARGET_FILE:tessaran-cli> ${CMAKE_SOURCE_DIR}/docs
                   ${CMAKE_BINARY_DIR}/doc-examples)
  if(HELP2MAN)
    add_test(NAME docs.man_pages_and_completion
             COMMAND bash ${CMAKE_SOURCE_DIR}/cmake/check-man-pages.sh ${TESSARAN_DOCS_OUT})
  endif()
endif()
