# The two WebAssembly programs of the emscripten build, from the same objects
# and the same WebAssembly link, so that both carry the same soucet.wasm:
#   soucet.js       the node command-line form: node build-web/soucet.js
#   soucet-core.js  the module a web page's worker starts:
#                   createSoucet({soucetHost: host}) -> Promise<Module>
# Both are single files with the WebAssembly embedded (node 20's fetch cannot
# load a .wasm by its path, and the page must work opened from disk).
set(SOUCET_WEB_HOST ${PROJECT_SOURCE_DIR}/src/platform/web_host.js)
set(SOUCET_WEB_NODE_HOST ${PROJECT_SOURCE_DIR}/src/platform/web_node_host.js)

# Whatever links the core gets the host calls.
target_link_options(soucet_core INTERFACE "SHELL:--js-library ${SOUCET_WEB_HOST}")

# A failure's address is the place of the raising call in the sources
# (src/platform/failure_site.h), named from the source tree's root: the
# program carries no path of the machine it was built on, and its addresses
# do not depend on where the sources were checked out.
target_compile_options(soucet_core PUBLIC "-ffile-prefix-map=${PROJECT_SOURCE_DIR}/=")

# What shapes the WebAssembly itself: identical for both.  The objects are
# optimised by clang (-O3); the link leaves out binaryen's optimiser (-O1):
# with it (-O2, -O3) the entry loop ran slower under node 20, 0.77 s
# against 0.70 s on 11.1 million entries (bench/README.md).  No file system:
# every file goes through the host.
set(SOUCET_WEB_LINK_OPTIONS
  -O1
  -sSINGLE_FILE=1
  -sFILESYSTEM=0)

# The page's module may have to wait for the file's next piece (the page
# reads the file and hands it over, see web/worker.js): its read host call
# may then suspend the program (asyncify) until the piece is there.  Every
# function that may be on the stack at that call is instrumented; the ones in
# cmake/web-asyncify-remove.txt (writing, failures, opening and closing) never
# are, and are kept as they are, which is most of the cost saved.  A name
# there that no longer exists costs speed only.  binaryen's local clean-up
# then tidies what the instrumentation leaves.  The node form never waits
# but carries the same WebAssembly, so that what is tested of it is the
# page's program.
list(APPEND SOUCET_WEB_LINK_OPTIONS
  -sASYNCIFY=1
  -sASYNCIFY_IMPORTS=soucet_host_read
  -sASYNCIFY_REMOVE=@${PROJECT_SOURCE_DIR}/cmake/web-asyncify-remove.txt
  -sBINARYEN_EXTRA_PASSES=dce,remove-unused-names,remove-unused-brs,optimize-instructions,precompute,simplify-locals-nostructure,vacuum,reorder-locals,remove-unused-brs,coalesce-locals,simplify-locals,vacuum,reorder-locals,coalesce-locals,reorder-locals,vacuum,merge-blocks,remove-unused-brs,remove-unused-names,merge-blocks,precompute,optimize-instructions,vacuum)

target_link_options(soucet PRIVATE ${SOUCET_WEB_LINK_OPTIONS}
  -sENVIRONMENT=node
  "SHELL:--pre-js ${SOUCET_WEB_NODE_HOST}")
set_property(TARGET soucet APPEND PROPERTY LINK_DEPENDS ${SOUCET_WEB_HOST} ${SOUCET_WEB_NODE_HOST})
set_property(TARGET soucet APPEND PROPERTY LINK_DEPENDS ${PROJECT_SOURCE_DIR}/cmake/web-asyncify-remove.txt)

add_executable(soucet_web_core src/run/main.cpp)
target_link_libraries(soucet_web_core PRIVATE soucet_core)
set_target_properties(soucet_web_core PROPERTIES OUTPUT_NAME soucet-core)
target_link_options(soucet_web_core PRIVATE ${SOUCET_WEB_LINK_OPTIONS}
  -sMODULARIZE=1
  -sEXPORT_NAME=createSoucet
  -sENVIRONMENT=web,worker,node)
set_property(TARGET soucet_web_core APPEND PROPERTY LINK_DEPENDS ${SOUCET_WEB_HOST})
set_property(TARGET soucet_web_core APPEND PROPERTY LINK_DEPENDS ${PROJECT_SOURCE_DIR}/cmake/web-asyncify-remove.txt)

# build-web/soucet.wasm: the WebAssembly both carry, where a failure report's
# address is an offset.
find_program(SOUCET_NODE NAMES node nodejs REQUIRED)
add_custom_command(TARGET soucet POST_BUILD
  COMMAND ${SOUCET_NODE} ${PROJECT_SOURCE_DIR}/cmake/extract-wasm.js $<TARGET_FILE:soucet>
          ${PROJECT_BINARY_DIR}/soucet.wasm
  VERBATIM)
