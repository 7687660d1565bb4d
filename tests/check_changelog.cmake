# CHANGELOG.md's newest entry is the project's version, written as
# packaging/debian-changelog.py reads it: "## VERSION — YYYY-MM-DD HH:MM UTC".
# Run with cmake -DCHANGELOG=... -DVERSION=... -P.
file(STRINGS "${CHANGELOG}" headings REGEX "^## " ENCODING UTF-8)
if(NOT headings)
  message(FATAL_ERROR "${CHANGELOG} has no version")
endif()
list(GET headings 0 newest)
if(NOT newest MATCHES "^## ([^ ]+) — [0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9] [0-9][0-9]:[0-9][0-9] UTC$")
  message(FATAL_ERROR "${CHANGELOG}: \"${newest}\" is not \"## VERSION — YYYY-MM-DD HH:MM UTC\"")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL VERSION)
  message(FATAL_ERROR "${CHANGELOG} begins with version ${CMAKE_MATCH_1}, the project is "
                      "${VERSION}: add an entry for it")
endif()
message(STATUS "${CHANGELOG}: the newest entry is ${VERSION}'s")
