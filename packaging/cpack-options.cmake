# CPack's options for each generator (CPACK_PROJECT_CONFIG_FILE): read by
# cpack for every generator it runs, with CPACK_GENERATOR naming that one.
# packaging/release.cmake sets the rest.
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)

if(CPACK_GENERATOR STREQUAL "DEB")
  # The Debian package soucet_VERSION_ARCH.deb, compressed by xz.
  set(CPACK_COMPONENTS_ALL deb)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEBIAN_DEB_PACKAGE_NAME soucet)
  set(CPACK_DEBIAN_DEB_FILE_NAME
    "soucet_${CPACK_PACKAGE_VERSION}_${CPACK_DEBIAN_PACKAGE_ARCHITECTURE}.deb")
  set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
  # Made with the package by cmake --build BUILD --target release-files.
  if(NOT EXISTS "${CPACK_SOUCET_DEPENDS_FILE}")
    message(FATAL_ERROR "${CPACK_SOUCET_DEPENDS_FILE} missing: cmake --build the build --target release-files")
  endif()
  file(STRINGS "${CPACK_SOUCET_DEPENDS_FILE}" CPACK_DEBIAN_PACKAGE_DEPENDS LIMIT_COUNT 1)
elseif(CPACK_GENERATOR STREQUAL "TGZ")
  # soucet-VERSION-PROC-linux.tar.gz, unpacking into a directory of that name.
  set(CPACK_COMPONENTS_ALL static)
  set(CPACK_PACKAGING_INSTALL_PREFIX "")
  set(CPACK_PACKAGE_FILE_NAME "${CPACK_SOUCET_TGZ_NAME}")
  set(CPACK_ARCHIVE_STATIC_FILE_NAME "${CPACK_SOUCET_TGZ_NAME}")
  set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY ON)
elseif(CPACK_GENERATOR STREQUAL "ZIP")
  # The Windows or web zips, one for each component, their files at the
  # top, in no directory.
  set(CPACK_COMPONENTS_ALL ${CPACK_SOUCET_ZIPS})
  set(CPACK_PACKAGING_INSTALL_PREFIX "")
  foreach(component IN LISTS CPACK_SOUCET_ZIPS)
    string(TOUPPER "${component}" component)
    set(CPACK_ARCHIVE_${component}_FILE_NAME "${CPACK_SOUCET_ZIP_${component}}")
  endforeach()
  set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY OFF)
endif()
