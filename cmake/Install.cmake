# `cmake --install`: the program in bin/, everything it reads at run time under
# share/horror/ (where it looks first, relative to its own bin/: src/platform/core/DataFolder.h).
# `cpack` (from the build folder) makes a Debian package of the same files, with a
# systemd unit for `horror serve` (docs/install.md).
include(GNUInstallDirs)
# An install (and cpack) takes the program as built; it does not build the tests,
# benchmarks and tools of the same build first.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
install(TARGETS horror RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/scenes/ DESTINATION ${CMAKE_INSTALL_DATADIR}/horror/scenes)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/data/ DESTINATION ${CMAKE_INSTALL_DATADIR}/horror/data)
# The web build's page, when it has been built (scripts/test-web.sh): served at / by `horror serve`.
set(HORROR_WEB_PAGE_DIR ${PROJECT_SOURCE_DIR}/build/web/apps/web/page CACHE PATH "The web build's page, installed when present")
install(DIRECTORY ${HORROR_WEB_PAGE_DIR}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/horror/web OPTIONAL)
# The systemd unit names the program where this install puts it (cpack: /usr/bin).
install(CODE "
  file(READ \"${PROJECT_SOURCE_DIR}/packaging/horror-serve.service.in\" unit)
  string(REPLACE @BINDIR@ \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\" unit \"\${unit}\")
  string(REPLACE @DOCDIR@ \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DOCDIR}\" unit \"\${unit}\")
  file(WRITE \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/lib/systemd/system/horror-serve.service\" \"\${unit}\")
")
install(FILES ${PROJECT_SOURCE_DIR}/docs/install.md DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME horror)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "horror maintainers <horror@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Location-based AR horror mission game, its course server and operator tools")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The program without its debug information (the build tree keeps it).
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
# The shared libraries' packages, found by dpkg-shlibdeps; adduser for the service's user.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "adduser, fonts-nanum")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
    ${PROJECT_SOURCE_DIR}/packaging/postinst ${PROJECT_SOURCE_DIR}/packaging/prerm ${PROJECT_SOURCE_DIR}/packaging/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
