# Checks an executable's ELF header against a processor's line in
# cmake/processors.txt: class, byte order and the two bytes of the machine
# number, in EXPECTED (a list of four numbers).
#
#   cmake -DPROGRAM=FILE -DEXPECTED="C;O;M0;M1" -P check_elf_header.cmake
file(READ ${PROGRAM} magic LIMIT 4 HEX)
if(NOT magic STREQUAL "7f454c46")
  message(FATAL_ERROR "${PROGRAM}: not an ELF file")
endif()
set(found "")
foreach(offset 4 5 18 19)
  file(READ ${PROGRAM} byte OFFSET ${offset} LIMIT 1 HEX)
  math(EXPR byte "0x${byte}")
  list(APPEND found ${byte})
endforeach()
if(NOT found STREQUAL EXPECTED)
  message(FATAL_ERROR "${PROGRAM}: ELF header ${found}, expected ${EXPECTED}")
endif()
message(STATUS "${PROGRAM}: ELF header ${found}")
