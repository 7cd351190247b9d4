# Fails when the checked-in parameter page differs from what the program prints.
#   cmake -DCLI=tessaran-cli -DPAGE=docs/parameters.md -P CheckGeneratedPage.cmake
execute_process(COMMAND ${CLI} parameters --format markdown
                RESULT_VARIABLE rc OUTPUT_VARIABLE printed ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "tessaran-cli parameters --format markdown failed (${rc}): ${err}")
endif()
file(READ ${PAGE} page)
if(NOT page STREQUAL printed)
  file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/parameters.printed.md "${printed}")
  execute_process(COMMAND diff -u ${PAGE} ${CMAKE_CURRENT_BINARY_DIR}/parameters.printed.md
                  OUTPUT_VARIABLE difference)
  message(FATAL_ERROR "docs/parameters.md is not what `tessaran-cli parameters --format markdown` "
                      "prints; make it again with\n"
                      "  tessaran-cli parameters --format markdown > docs/parameters.md\n"
                      "The difference:\n${difference}")
endif()
