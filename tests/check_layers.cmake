# The structure of src/ drawn from its includes: every include goes down,
# never up or across to a module on the same floor, so there is no circle.
# Run with cmake -DSOURCE_DIR=... -P; any include that breaks the order
# fails it, naming the file and the two floors.  Rooms keep things to
# themselves, and the check holds them to it: only src/extended/ says
# `long double` or knows which implementation of the format it is, only
# src/platform/ includes the operating system's headers, only
# run/failures.cpp throws and only runProgram (run/totaling_run.cpp)
# catches, input raises nothing, base calls no platform service, and
# src/fault/ declares its three raising functions and defines nothing.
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
  if(NOT source MATCHES "^extended/")
    # Which implementation of the 80-bit format a build has is the format's
    # own business: what differs between them goes behind a name the module
    # exports (exactPowerOfTen, storeScaledQuickly, ...).
    file(STRINGS "${SOURCE_DIR}/src/${source}" knows
         REGEX "SOUCET_EXTENDED_IS_X87|SOUCET_SOFT_EXTENDED|Arithmetic::|(^|[^a-z_])(x87|soft)::")
    if(knows)
      string(APPEND faults "\n  src/${source} knows which 80-bit implementation it has "
                           "outside src/extended/")
    endif()
  endif()
  if(source MATCHES "\\.(h|cpp)$")
    # Failures beyond codes are raised in one place and caught in one.
    if(NOT source STREQUAL "run/failures.cpp")
      file(STRINGS "${SOURCE_DIR}/src/${source}" raising REGEX "(^|[^a-zA-Z_])throw([^a-zA-Z_]|$)")
      if(raising)
        string(APPEND faults "\n  src/${source} throws: only run/failures.cpp raises failures")
      endif()
    endif()
    file(STRINGS "${SOURCE_DIR}/src/${source}" catching
         REGEX "(^|[^a-zA-Z_])(try[ \t]*{|catch[ \t]*\\()")
    if(catching AND NOT source STREQUAL "run/totaling_run.cpp")
      string(APPEND faults "\n  src/${source} catches: only runProgram does")
    endif()
    if(source STREQUAL "run/totaling_run.cpp")
      string(REGEX MATCHALL "try[ \t]*{" tries "${catching}")
      list(LENGTH tries try_count)
      if(NOT try_count EQUAL 1)
        string(APPEND faults "\n  src/${source} has ${try_count} try blocks, not runProgram's one")
      endif()
    endif()
  endif()
  if(source MATCHES "^input/")
    # The reader's failures are codes: it raises nothing itself (the one
    # failure of a reading is the scaling's overflow, which base raises).
    file(STRINGS "${SOURCE_DIR}/src/${source}" raises REGEX "fault/fault\\.h|raise[A-Z]")
    if(raises)
      string(APPEND faults "\n  src/${source} raises a failure: input's failures are codes")
    endif()
  endif()
  if(source MATCHES "^fault/")
    # What input and output may raise, declared only: the run defines it.
    if(source MATCHES "\\.cpp$")
      string(APPEND faults "\n  src/${source} defines something in src/fault/: it declares only")
    endif()
    file(STRINGS "${SOURCE_DIR}/src/${source}" raising REGEX "void raise[A-Za-z]*\\(")
    list(LENGTH raising raising_count)
    if(source STREQUAL "fault/fault.h" AND NOT raising_count EQUAL 3)
      string(APPEND faults "\n  src/${source} declares ${raising_count} raising functions, not "
                           "raiseOverflow, raiseInvalidOp and raiseOutOfMemory")
    endif()
  endif()
  if(source MATCHES "^base/")
    file(STRINGS "${SOURCE_DIR}/src/${source}" services REGEX "platform::platform\\(")
    if(services)
      string(APPEND faults "\n  src/${source} calls the platform: base holds no operation on a file")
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
