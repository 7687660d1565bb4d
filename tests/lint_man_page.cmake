# Lints the man page PAGE with mandoc at warning level; any message, or a
# failing mandoc, fails the test.  Run with cmake -DPAGE=... -P.
find_program(MANDOC mandoc)
if(NOT MANDOC)
  message(FATAL_ERROR "mandoc is not installed, so ${PAGE} cannot be linted "
                      "(apt-get install mandoc)")
endif()
execute_process(COMMAND ${MANDOC} -T lint -W warning ${PAGE}
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0 OR NOT out STREQUAL "" OR NOT err STREQUAL "")
  message(FATAL_ERROR "mandoc -T lint -W warning ${PAGE} (status ${status}):\n${out}${err}")
endif()
message(STATUS "${PAGE}: lints clean")
