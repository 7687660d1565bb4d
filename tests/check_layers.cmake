# The structure of src/ drawn from its includes: every include goes down,
# never up or across to a module on the same floor, so there is no circle.
# Run with cmake -DSOURCE_DIR=... -P; any include that breaks the order
# fails it, naming the file and the two floors.  Two rooms keep a thing to
# themselves, and the check holds them to it: only src/extended/ says
# `long double` (the x87's format is its business), and only src/platform/
# includes the operating system's headers.
#
# The floors, from the top: the run; in output, the value line's field (the
# choice among its ways), then the ways, then the cents field and the
# formatter, then the formatter's short fixed form, then the output side
# of TextFile; input; the floor below input
# and output (TextFile's fields, the pending code, the powers of ten and the
# scaling, the digit words); the failures that input and output may raise;
# the platform layer; the 80-bit format.  Output takes one thing from input,
# what the reader hands it with each value: input/written_number.h.  A file may include files of its own module (a header and
# its implementation, or the files of a room that has no floors inside it)
# and of any floor below its own.
set(floor_run 90)
set(floor_output/entry_field 80)
set(floor_output/written_field 70)
set(floor_output/stored_field 70)
set(floor_output/fixed_field 70)
set(floor_output/cents_field 60)
set(floor_output/format_real 60)
set(floor_output/short_fixed 55)
set(floor_output/text_output 50)
set(floor_input 40)
set(floor_base 35)
set(floor_fault 30)
set(floor_platform 20)
set(floor_extended 10)

# The module of a file under src/ (output's files one module each, every
# other room one module) and its floor; a file on no floor fails the check,
# so that a new file is placed on purpose.
function(module_of path out_module out_floor)
  string(REGEX REPLACE "\\.(h|cpp|inc|js)$" "" stem "${path}")
  string(REGEX MATCH "^[^/]+" room "${stem}")
  if(room STREQUAL "output")
    set(module "${stem}")
  else()
    set(module "${room}")
  endif()
  if(NOT DEFINED floor_${module})
    message(FATAL_ERROR "src/${path} is on no floor of tests/check_layers.cmake")
  endif()
  set(${out_module} "${module}" PARENT_SCOPE)
  set(${out_floor} "${floor_${module}}" PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE sources RELATIVE "${SOURCE_DIR}/src" "${SOURCE_DIR}/src/*.h" "${SOURCE_DIR}/src/*.cpp")
set(faults "")
set(arrows 0)
foreach(source IN LISTS sources)
  module_of("${source}" from from_floor)
  if(NOT source MATCHES "^extended/")
    file(STRINGS "${SOURCE_DIR}/src/${source}" wide REGEX "long double")
    if(wide)
      string(APPEND faults "\n  src/${source} says long double outside src/extended/")
    endif()
  endif()
  if(NOT source MATCHES "^platform/")
    file(STRINGS "${SOURCE_DIR}/src/${source}" system
         REGEX "^[ \t]*#[ \t]*include[ \t]*<(unistd|fcntl|windows|emscripten|sys/)")
    if(system)
      string(APPEND faults "\n  src/${source} includes a system header outside src/platform/")
    endif()
  endif()
  file(STRINGS "${SOURCE_DIR}/src/${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*$" "\\1" target "${line}")
    if(NOT EXISTS "${SOURCE_DIR}/src/${target}")
      continue()  # a file of the test or the build, not of src/
    endif()
    module_of("${target}" to to_floor)
    if(to STREQUAL from)
      continue()
    endif()
    math(EXPR arrows "${arrows} + 1")
    if(source MATCHES "^output/" AND target MATCHES "^input/"
       AND NOT target STREQUAL "input/written_number.h")
      string(APPEND faults "\n  src/${source} includes ${target}: output takes only "
                           "input/written_number.h from input")
    endif()
    if(NOT to_floor LESS from_floor)
      string(APPEND faults "\n  src/${source} (${from}, floor ${from_floor}) includes "
                           "${target} (${to}, floor ${to_floor})")
    endif()
  endforeach()
endforeach()
if(NOT faults STREQUAL "")
  message(FATAL_ERROR "the structure of src/ is broken:${faults}")
endif()
message(STATUS "src/: ${arrows} includes between modules, every one down")
