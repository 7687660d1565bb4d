# The release files, made by CPack from the install() rules below: each
# build makes its own (cpack --config BUILD/CPackConfig.cmake, after
# cmake --build BUILD --target release-files; make dist does both for every
# build and gathers the files in dist/).
#
#   Linux      soucet_VERSION_ARCH.deb (DEB, component deb) and
#              soucet-VERSION-PROC-linux.tar.gz (TGZ, component static), each
#              for the processors of cmake/processors.txt that have one
#   Windows    soucet-VERSION-win64.zip or -win32.zip (ZIP, component windows)
#   the web    soucet-VERSION-web.zip (ZIP, component web) and
#              soucet-VERSION-web-site.zip (ZIP, component site)
#
# The components are left out of a plain cmake --install, which installs the
# everyday program, its man page and documents as before.  CPack's options
# for each generator are in packaging/cpack-options.cmake.
#
# Every file is reproducible: CPack gives each entry SOURCE_DATE_EPOCH's time
# (make dist sets it to the last commit's), root as owner and the mode of its
# install() rule, and sorts the entries; the compressed files below are made
# without a name or time stamp.  The package's directories and its ar
# members take their modes from the umask, a zip's times are local:
# packaging/make-dist.sh runs cpack with umask 022 and TZ=UTC.

set(SOUCET_RELEASE_DIR ${CMAKE_BINARY_DIR}/release)
set(CPACK_PACKAGE_NAME soucet)
set(CPACK_THREADS 1)
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/packaging/cpack-options.cmake)

if(WIN32)
  # soucet.exe, the example and a README.txt with CR LF line ends, as Windows
  # editors expect.
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(BITS 64)
  else()
    set(BITS 32)
  endif()
  set(VERSION ${PROJECT_VERSION})
  configure_file(packaging/windows/README.txt.in ${SOUCET_RELEASE_DIR}/windows/README.txt
    @ONLY NEWLINE_STYLE CRLF)
  # A Windows program needs no executable bit: it keeps a plain file's mode.
  install(TARGETS soucet RUNTIME DESTINATION . COMPONENT windows EXCLUDE_FROM_ALL
    PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  install(FILES ${SOUCET_RELEASE_DIR}/windows/README.txt examples/mereni.txt
    DESTINATION . COMPONENT windows EXCLUDE_FROM_ALL)
  set(CPACK_GENERATOR ZIP)
  # The zips, one for each component, and their names.
  set(CPACK_SOUCET_ZIPS windows)
  set(CPACK_SOUCET_ZIP_WINDOWS soucet-${PROJECT_VERSION}-win${BITS})
  add_custom_target(release-files)
elseif(EMSCRIPTEN)
  # The page of make web-page (web/assemble.py writes it into this build)
  # and its README.txt, CR LF: readable in every system's editor.
  set(VERSION ${PROJECT_VERSION})
  configure_file(packaging/web/README.txt.in ${SOUCET_RELEASE_DIR}/web/README.txt
    @ONLY NEWLINE_STYLE CRLF)
  install(FILES ${SOUCET_RELEASE_DIR}/web/README.txt ${CMAKE_BINARY_DIR}/soucet.html
    DESTINATION . COMPONENT web EXCLUDE_FROM_ALL)
  # The site of make web-site (web/site/build.py writes it into site/ here)
  # as it is, its files at the zip's top: what is copied to the server.
  install(DIRECTORY ${CMAKE_BINARY_DIR}/site/ DESTINATION . COMPONENT site EXCLUDE_FROM_ALL)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_SOUCET_ZIPS web site)
  set(CPACK_SOUCET_ZIP_WEB soucet-${PROJECT_VERSION}-web)
  set(CPACK_SOUCET_ZIP_SITE soucet-${PROJECT_VERSION}-web-site)
  add_custom_target(release-files)
elseif(TARGET soucet_deb AND (SOUCET_PROCESSOR_STATIC OR SOUCET_PROCESSOR_DEBIAN_ARCH))
  # Each Linux processor of cmake/processors.txt that has a static archive,
  # a Debian package, or both (cmake/processor.cmake found this build's).
  set(CPACK_GENERATOR "")
  set(release_outputs "")

  # The shipped programs stripped as Debian's dh_strip does it, without the
  # compiler's notes.
  foreach(kind deb static)
    add_custom_command(OUTPUT ${SOUCET_RELEASE_DIR}/${kind}/soucet
      COMMAND ${CMAKE_COMMAND} -E make_directory ${SOUCET_RELEASE_DIR}/${kind}
      COMMAND ${CMAKE_STRIP} --remove-section=.comment --remove-section=.note --strip-unneeded
        -o ${SOUCET_RELEASE_DIR}/${kind}/soucet $<TARGET_FILE:soucet_${kind}>
      DEPENDS soucet_${kind}
      COMMENT "Stripping the shipped ${kind} program"
      VERBATIM)
  endforeach()

  if(SOUCET_PROCESSOR_STATIC)
    # A fully static soucet, its man page, README.md and the example, in
    # soucet-VERSION-PROC-linux/.
    install(PROGRAMS ${SOUCET_RELEASE_DIR}/static/soucet DESTINATION . COMPONENT static EXCLUDE_FROM_ALL)
    install(FILES ${CMAKE_CURRENT_BINARY_DIR}/soucet.1 README.md examples/mereni.txt
      DESTINATION . COMPONENT static EXCLUDE_FROM_ALL)
    list(APPEND CPACK_GENERATOR TGZ)
    set(CPACK_SOUCET_TGZ_NAME soucet-${PROJECT_VERSION}-${SOUCET_PROCESSOR}-linux)
    list(APPEND release_outputs ${SOUCET_RELEASE_DIR}/static/soucet)
  endif()

  if(SOUCET_PROCESSOR_DEBIAN_ARCH)
    set(debian_arch ${SOUCET_PROCESSOR_DEBIAN_ARCH})
    set(debian ${SOUCET_RELEASE_DIR}/deb)
    # As Debian's own tools do: the man page and the larger documents
    # compressed without a name or time stamp, the changelog made from
    # CHANGELOG.md.
    set(CPACK_DEBIAN_PACKAGE_MAINTAINER
      "Seed 2dbb889e maintainers <maintainers@users.noreply.c-seed-2dbb889e.example>")
    # (Run by its own first line: python3 is needed for the release files
    # alone, not to configure.)
    add_custom_command(OUTPUT ${debian}/changelog.gz ${debian}/changelog
      COMMAND ${PROJECT_SOURCE_DIR}/packaging/debian-changelog.py
        --maintainer ${CPACK_DEBIAN_PACKAGE_MAINTAINER}
        ${PROJECT_SOURCE_DIR}/CHANGELOG.md ${debian}/changelog
      COMMAND ${CMAKE_COMMAND} -DCHANGELOG=${debian}/changelog -DVERSION=${PROJECT_VERSION}
        -P ${PROJECT_SOURCE_DIR}/packaging/check-debian-changelog.cmake
      COMMAND gzip -9nkf ${debian}/changelog
      DEPENDS CHANGELOG.md packaging/debian-changelog.py packaging/check-debian-changelog.cmake
      COMMENT "Making the Debian changelog from CHANGELOG.md"
      VERBATIM)
    foreach(document ${CMAKE_CURRENT_BINARY_DIR}/soucet.1 ${PROJECT_SOURCE_DIR}/README.md)
      get_filename_component(name ${document} NAME)
      add_custom_command(OUTPUT ${debian}/${name}.gz
        COMMAND ${CMAKE_COMMAND} -E copy ${document} ${debian}/${name}
        COMMAND gzip -9nf ${debian}/${name}
        DEPENDS ${document}
        VERBATIM)
      list(APPEND release_outputs ${debian}/${name}.gz)
    endforeach()
    # The package's Depends, from the libraries of the target's Debian
    # architecture (Debian's cross libraries under /usr/TRIPLE for another).
    if(CMAKE_CROSSCOMPILING)
      set(library_dir /usr/${SOUCET_PROCESSOR_TRIPLE}/lib)
    else()
      set(library_dir "")
    endif()
    add_custom_command(OUTPUT ${debian}/depends
      COMMAND ${PROJECT_SOURCE_DIR}/packaging/debian-depends.sh ${debian_arch}
        ${debian}/soucet ${debian}/depends ${library_dir}
      DEPENDS ${debian}/soucet packaging/debian-depends.sh
      COMMENT "Finding the Debian package's Depends"
      VERBATIM)
    list(APPEND release_outputs ${debian}/soucet ${debian}/changelog.gz ${debian}/depends)

    install(PROGRAMS ${debian}/soucet DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT deb EXCLUDE_FROM_ALL)
    install(FILES ${debian}/soucet.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
      COMPONENT deb EXCLUDE_FROM_ALL)
    install(FILES ${debian}/README.md.gz ${debian}/changelog.gz packaging/debian/copyright
      examples/mereni.txt DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT deb EXCLUDE_FROM_ALL)

    list(APPEND CPACK_GENERATOR DEB)
    set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${debian_arch})
    set(CPACK_DEBIAN_PACKAGE_SECTION utils)
    set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
    set(CPACK_DEBIAN_PACKAGE_DESCRIPTION [=[
total a column of measured values
soucet reads the file mereni.txt from the current directory, echoes every
decimal value in it right-aligned with two decimals, reports each entry it
cannot read with the entry's number, and prints a separator and the total.
It then waits for Enter, so that a console window opened for it stays on
screen.

Every value is read, added and rounded in the 80-bit extended format of the
x87 (computed in software to the same bits where there is no x87) and stored
as an IEEE double by fixed rules, so the same file always gives the same
report, bit for bit, on every processor.]=])
    string(STRIP "${CPACK_DEBIAN_PACKAGE_DESCRIPTION}" CPACK_DEBIAN_PACKAGE_DESCRIPTION)
    set(CPACK_SOUCET_DEPENDS_FILE ${debian}/depends)
  endif()
  add_custom_target(release-files DEPENDS ${release_outputs})
else()
  # No release file is made from this build.
  add_custom_target(release-files)
endif()

include(CPack)
