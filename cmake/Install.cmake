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
# A stripped install (the package) also drops the compilers' notes, as Debian's own packages do.
install(CODE "
  if(CMAKE_INSTALL_DO_STRIP)
    foreach(program ${CMAKE_INSTALL_BINDIR}/glimmerkit ${CMAKE_INSTALL_BINDIR}/glimmerkit-tool
                    ${CMAKE_INSTALL_LIBEXECDIR}/glimmerkit/glimmerkit-mesh-import)
      execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment
                              \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/\${program}\")
    endforeach()
  endif()
")
install(FILES packaging/glimmerkit-settings.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
# MATE's screen saver offers the savers that have an entry here.
install(FILES packaging/glimmerkit-screensaver.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications/screensavers
        RENAME glimmerkit.desktop)

# Who answers for the package: its Maintainer field and the changelog's signature.
set(GK_PACKAGE_MAINTAINER "Glimmerkit developers <packages@glimmerkit.example.org>"
    CACHE STRING "Name and mail address of the Debian package's maintainer")

# Man pages and the changelog go in compressed (gzip -9n: no name or time inside, so the same sources
# give the same bytes), the copyright file as it is.
set(GK_DOC_BUILD ${PROJECT_BINARY_DIR}/packaging)
configure_file(packaging/changelog.in ${GK_DOC_BUILD}/changelog @ONLY)
set(GK_COMPRESSED_DOCS)
foreach(source docs/man/glimmerkit.1 docs/man/glimmerkit-tool.1 ${GK_DOC_BUILD}/changelog)
  get_filename_component(name ${source} NAME)
  get_filename_component(input ${source} ABSOLUTE BASE_DIR ${PROJECT_SOURCE_DIR})
  add_custom_command(OUTPUT ${GK_DOC_BUILD}/${name}.gz
                     COMMAND sh -c "gzip -9nc < \"$1\" > \"$2\"" gzip ${input} ${GK_DOC_BUILD}/${name}.gz
                     DEPENDS ${input} VERBATIM)
  list(APPEND GK_COMPRESSED_DOCS ${GK_DOC_BUILD}/${name}.gz)
endforeach()
add_custom_target(gk_compressed_docs ALL DEPENDS ${GK_COMPRESSED_DOCS})
install(FILES ${GK_DOC_BUILD}/glimmerkit.1.gz ${GK_DOC_BUILD}/glimmerkit-tool.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${GK_DOC_BUILD}/changelog.gz packaging/copyright DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/glimmerkit)
# "treshold" is the name a show's waterfall effect gives its parameter, so the programs must spell it so.
install(FILES packaging/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides
        RENAME glimmerkit)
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
set(CPACK_PACKAGE_CONTACT "${GK_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "animated screen saver and show player")
# CPack puts the summary line first and indents these lines, which Debian wants at most 80 wide.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Glimmerkit plays animated shows (slides with pictures, particle systems,
shader effects, 3D objects, music and sounds) full screen as a screen saver,
in xscreensaver, xsecurelock and MATE's screen saver, in a window, or
headless into PNG frames and videos. glimmerkit-tool compiles, inspects and
packs shows.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_PACKAGE_SECTION x11)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "xscreensaver | xsecurelock")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
include(CPack)
