# This build's processor, looked up in the one list of processors
# (cmake/processors.txt): by SOUCET_PROCESSOR where a cross toolchain file
# names it, else by what CMake calls the target processor.  Sets
#   SOUCET_PROCESSOR             its name in the list ("" when not listed;
#                                WebAssembly for emscripten)
#   SOUCET_PROCESSOR_TRIPLE      Debian's GNU triple
#   SOUCET_PROCESSOR_QEMU        qemu's name for it, "" where this machine
#                                runs it
#   SOUCET_PROCESSOR_ELF         its executables' ELF header bytes (a list)
#   SOUCET_PROCESSOR_ARITHMETIC  x87 or software
#   SOUCET_X86                   whether it is x86, where the x87 computes
#                                the format
#   SOUCET_PROCESSOR_DEBIAN_ARCH its Debian architecture where a Debian
#                                package is made for it, else ""
#   SOUCET_PROCESSOR_STATIC      whether a static program is shipped for it
# Included by the cross toolchain files too, before the project's languages
# are enabled.
include_guard(GLOBAL)

file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/processors.txt soucet_processor_rows REGEX "^[^#]")
set(SOUCET_PROCESSOR_ARITHMETIC "")
set(SOUCET_X86 FALSE)
set(SOUCET_PROCESSOR_DEBIAN_ARCH "")
set(SOUCET_PROCESSOR_STATIC FALSE)
if(EMSCRIPTEN)
  # Emscripten's toolchain calls WebAssembly x86; it has no x87.
  set(SOUCET_PROCESSOR WebAssembly)
  set(SOUCET_PROCESSOR_ARITHMETIC software)
else()
  foreach(row IN LISTS soucet_processor_rows)
    string(REGEX REPLACE "[ \t]+" ";" fields "${row}")
    list(GET fields 0 name)
    list(GET fields 5 cmake_names)
    if(SOUCET_PROCESSOR)
      if(NOT name STREQUAL SOUCET_PROCESSOR)
        continue()
      endif()
    elseif(NOT CMAKE_SYSTEM_PROCESSOR MATCHES "^(${cmake_names})$")
      continue()
    endif()
    set(SOUCET_PROCESSOR ${name})
    list(GET fields 1 SOUCET_PROCESSOR_TRIPLE)
    list(GET fields 2 SOUCET_PROCESSOR_QEMU)
    if(SOUCET_PROCESSOR_QEMU STREQUAL "-")
      set(SOUCET_PROCESSOR_QEMU "")
    endif()
    list(GET fields 3 SOUCET_PROCESSOR_ELF)
    string(REPLACE "," ";" SOUCET_PROCESSOR_ELF "${SOUCET_PROCESSOR_ELF}")
    list(GET fields 4 SOUCET_PROCESSOR_ARITHMETIC)
    list(GET fields 6 SOUCET_PROCESSOR_DEBIAN_ARCH)
    if(SOUCET_PROCESSOR_DEBIAN_ARCH STREQUAL "-")
      set(SOUCET_PROCESSOR_DEBIAN_ARCH "")
    endif()
    list(GET fields 7 static)
    if(static STREQUAL "static")
      set(SOUCET_PROCESSOR_STATIC TRUE)
    endif()
    break()
  endforeach()
  if(SOUCET_PROCESSOR_ARITHMETIC STREQUAL "x87")
    set(SOUCET_X86 TRUE)
  endif()
endif()
if(NOT SOUCET_PROCESSOR)
  set(SOUCET_PROCESSOR "")
endif()
