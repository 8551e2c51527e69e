# Installation and the Debian package. `cmake --install` puts the programs in bin, the saver also where
# xscreensaver looks for its hacks, the man pages, the settings dialog's desktop entry and xscreensaver's
# description of the saver. The built-in pictures, meshes, effects and shows are compiled into the
# programs, so nothing else is needed at run time.
#
# The default prefix is /usr/local; packages use /usr (CPACK_PACKAGING_INSTALL_PREFIX).
install(TARGETS glimmerkit glimmerkit-tool RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The mesh reader's helper, which the programs look for in this folder relative to their own.
install(TARGETS glimmerkit-mesh-import RUNTIME DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/glimmerkit)
file(RELATIVE_PATH GK_MESH_HELPER_FROM_BINDIR /${CMAKE_INSTALL_BINDIR} /${CMAKE_INSTALL_LIBEXECDIR}/glimmerkit)
set_source_files_properties(src/platform/gfx/MeshXFile.cpp PROPERTIES
  COMPILE_DEFINITIONS GK_MESH_HELPER_FROM_BINDIR="${GK_MESH_HELPER_FROM_BINDIR}")
install(FILES docs/man/glimmerkit.1 docs/man/glimmerkit-tool.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES packaging/glimmerkit-settings.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES packaging/glimmerkit.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/xscreensaver/config)

# xscreensaver runs hacks from its own folder (Debian: /usr/libexec/xscreensaver): a link to the saver.
set(GK_HACK_DIR ${CMAKE_INSTALL_LIBEXECDIR}/xscreensaver)
file(RELATIVE_PATH GK_HACK_TARGET /${GK_HACK_DIR} /${CMAKE_INSTALL_BINDIR}/glimmerkit)
install(CODE "
  set(hackdir \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${GK_HACK_DIR}\")
  file(MAKE_DIRECTORY \"\${hackdir}\")
  file(CREATE_LINK \"${GK_HACK_TARGET}\" \"\${hackdir}/glimmerkit\" SYMBOLIC)
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${hackdir}/glimmerkit\")
  message(STATUS \"Installing: \${hackdir}/glimmerkit -> ${GK_HACK_TARGET}\")
")

set(CPACK_PACKAGE_NAME glimmerkit)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Glimmerkit")
set(CPACK_PACKAGE_CONTACT "Glimmerkit developers <glimmerkit@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "animated screen saver and show player")
# The summary line comes first; CPack indents the rest.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Glimmerkit plays animated shows (slides with pictures, particle systems, shader effects, 3D objects, music and sounds) full screen as a screen saver, in xscreensaver and xsecurelock, in a window, or headless into PNG frames and videos. glimmerkit-tool compiles, inspects and packs shows.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_PACKAGE_SECTION x11)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "xscreensaver | xsecurelock")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
include(CPack)
