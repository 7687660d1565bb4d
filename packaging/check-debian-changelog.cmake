# The Debian changelog made from CHANGELOG.md begins with this version's
# entry.  Run with cmake -DCHANGELOG=... -DVERSION=... -P.
file(STRINGS "${CHANGELOG}" first LIMIT_COUNT 1)
if(NOT first MATCHES "^soucet \\(([^)]*)\\) ")
  message(FATAL_ERROR "${CHANGELOG}: \"${first}\" is no entry of soucet")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL VERSION)
  message(FATAL_ERROR "CHANGELOG.md begins with version '${CMAKE_MATCH_1}', the project is "
                      "${VERSION}: add an entry")
endif()
