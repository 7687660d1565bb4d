# The presets of another processor are those of cmake/processors.txt: each
# processor that runs under qemu has a configure preset of its name with its
# toolchain file, and every preset with a Linux toolchain file is such a
# processor (JSON cannot read the list itself).
#
#   cmake -DSOURCE_DIR=... -P check_presets.cmake
file(READ ${SOURCE_DIR}/CMakePresets.json presets)
string(JSON count LENGTH "${presets}" configurePresets)
math(EXPR last "${count} - 1")
set(cross_presets "")
foreach(i RANGE ${last})
  string(JSON name GET "${presets}" configurePresets ${i} name)
  string(JSON inherits ERROR_VARIABLE no_inherits GET "${presets}" configurePresets ${i} inherits)
  if(inherits STREQUAL "linux-cross")
    list(APPEND cross_presets ${name})
  endif()
endforeach()

file(STRINGS ${SOURCE_DIR}/cmake/processors.txt rows REGEX "^[^#]")
set(cross_processors "")
foreach(row IN LISTS rows)
  string(REGEX REPLACE "[ \t]+" ";" fields "${row}")
  list(GET fields 0 name)
  list(GET fields 2 qemu)
  if(NOT qemu STREQUAL "-")
    list(APPEND cross_processors ${name})
    if(NOT EXISTS ${SOURCE_DIR}/cmake/toolchain-${name}-linux.cmake)
      message(SEND_ERROR "${name}: no cmake/toolchain-${name}-linux.cmake")
    endif()
  endif()
endforeach()

list(SORT cross_presets)
list(SORT cross_processors)
if(NOT cross_presets STREQUAL cross_processors)
  message(FATAL_ERROR "CMakePresets.json's cross presets (${cross_presets}) are not "
                      "cmake/processors.txt's processors under qemu (${cross_processors})")
endif()
message(STATUS "cross presets: ${cross_presets}")
