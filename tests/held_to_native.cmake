# A build for another processor or for WebAssembly, tested beside the native
# build in SOUCET_NATIVE_BUILD_DIR (the default preset's build/, built first
# with its tests): the native end-to-end suite run against this build's
# program, started through its emulator, and both programs on the same
# generated files, byte for byte (compare-with-native.sh).  Windows builds
# have theirs in tests/wine.
set(SOUCET_NATIVE_JOBS 4 CACHE STRING "How many end-to-end cases run at once against this build's program")
set(native_program ${SOUCET_NATIVE_BUILD_DIR}/soucet)
set(e2e_env "")
if(EMSCRIPTEN)
  set(program ${PROJECT_BINARY_DIR}/soucet.js)
  set(launcher ${SOUCET_NODE})
  list(APPEND e2e_env SOUCET_E2E_MODULE_NAME=soucet.wasm)
else()
  set(program $<TARGET_FILE:soucet>)
  set(launcher ${SOUCET_QEMU})
  # The emulator finds the target's libraries under the cross compiler's root.
  list(APPEND e2e_env QEMU_LD_PREFIX=/usr/${SOUCET_PROCESSOR_TRIPLE})
  if(TARGET soucet_failing_malloc)
    list(APPEND e2e_env SOUCET_E2E_FAILING_MALLOC=$<TARGET_FILE:soucet_failing_malloc>)
  endif()
endif()

add_test(NAME HeldToNative.EndToEnd
  COMMAND ${CMAKE_COMMAND} -E env SOUCET_E2E_PROGRAM=${program} SOUCET_E2E_LAUNCHER=${launcher} ${e2e_env}
          ${CMAKE_CTEST_COMMAND} --test-dir ${SOUCET_NATIVE_BUILD_DIR} -R "^EndToEnd\\."
          --no-tests=error --output-on-failure -j ${SOUCET_NATIVE_JOBS})
add_test(NAME HeldToNative.SameBytes
  COMMAND ${CMAKE_COMMAND} -E env ${e2e_env}
          ${PROJECT_SOURCE_DIR}/tests/compare-with-native.sh ${native_program} ${program} ${launcher})
# The longest: started first.
set_tests_properties(HeldToNative.EndToEnd HeldToNative.SameBytes PROPERTIES COST 500)

if(EMSCRIPTEN)
  # The page's module under node with a host of the test's own.
  add_test(NAME HeldToNative.PageModuleUnderNode
    COMMAND ${SOUCET_NODE} ${PROJECT_SOURCE_DIR}/tests/web/core_host_test.js ${native_program}
            ${PROJECT_BINARY_DIR})
elseif(SOUCET_PROCESSOR_ELF)
  # The program is built for the processor the list says.
  add_test(NAME HeldToNative.ElfHeader
    COMMAND ${CMAKE_COMMAND} -DPROGRAM=${program} "-DEXPECTED=${SOUCET_PROCESSOR_ELF}"
            -P ${PROJECT_SOURCE_DIR}/tests/check_elf_header.cmake)
endif()
