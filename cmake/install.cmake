# What `cmake --install` puts where, and the Debian package CPack makes of it
# (scripts/package.sh builds it into dist/).
#
#   games/xelto                          the window program
#   games/xelto-verify                   proves a replay (prints what it proves as JSON)
#   share/xelto/                         pictures, sounds, music, stage, the default Xelto.ini
#   share/applications/xelto.desktop     the desktop entry
#   share/metainfo/org.xelto.Xelto.metainfo.xml
#   share/icons/hicolor/NxN/apps/xelto.png
#   share/man/man6/xelto.6.gz
#   share/doc/xelto/                     README.md, LICENSE, copyright
#
# xelto-sim is a tool for the tests (it plays from its working folder) and is not installed.

if(TARGET xelto)
  install(TARGETS xelto RUNTIME DESTINATION ${XELTO_INSTALL_BINDIR})
endif()
if(TARGET xelto-verify)
  install(TARGETS xelto-verify RUNTIME DESTINATION ${XELTO_INSTALL_BINDIR})
endif()

install(DIRECTORY ${XELTO_GAME_DIR}/bmp ${XELTO_GAME_DIR}/wav DESTINATION ${XELTO_INSTALL_DATADIR})
install(FILES ${XELTO_GAME_DIR}/data/stage01.dat ${XELTO_GAME_DIR}/data/demo.xrp
        DESTINATION ${XELTO_INSTALL_DATADIR}/data)
install(FILES ${XELTO_GAME_DIR}/odn201.mid ${XELTO_GAME_DIR}/odn202.mid ${XELTO_GAME_DIR}/odn203.mid
        ${CMAKE_SOURCE_DIR}/data/Xelto.ini DESTINATION ${XELTO_INSTALL_DATADIR})

install(FILES ${CMAKE_SOURCE_DIR}/packaging/xelto.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/org.xelto.Xelto.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
foreach(n ${XELTO_ICON_SIZES})
  install(FILES ${XELTO_ICON_DIR}/${n}x${n}/xelto.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${n}x${n}/apps)
endforeach()

# Debian keeps manual pages compressed, without a time stamp in the gzip header.
set(XELTO_MAN ${CMAKE_BINARY_DIR}/packaging/xelto.6.gz)
add_custom_command(OUTPUT ${XELTO_MAN}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/packaging
  COMMAND gzip -9nc ${CMAKE_SOURCE_DIR}/packaging/xelto.6 > ${XELTO_MAN}
  DEPENDS ${CMAKE_SOURCE_DIR}/packaging/xelto.6
  COMMENT "Compressing the manual page")
add_custom_target(manpage ALL DEPENDS ${XELTO_MAN})
install(FILES ${XELTO_MAN} DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)

# Debian's copyright file, in its machine-readable form, made from LICENSE.
file(READ ${CMAKE_SOURCE_DIR}/LICENSE XELTO_LICENSE_TEXT)
string(REGEX REPLACE "\n$" "" XELTO_LICENSE_TEXT "${XELTO_LICENSE_TEXT}")
string(REGEX REPLACE "^MIT License\n\nCopyright \\(c\\) [^\n]*\n\n" "" XELTO_LICENSE_BODY "${XELTO_LICENSE_TEXT}")
string(REGEX REPLACE "\n\n" "\n.\n" XELTO_LICENSE_BODY "${XELTO_LICENSE_BODY}")
string(REGEX REPLACE "\n" "\n " XELTO_LICENSE_BODY " ${XELTO_LICENSE_BODY}")
file(WRITE ${CMAKE_BINARY_DIR}/packaging/copyright
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: xelto

Files: *
Copyright: 2026 The Xelto developers
License: Expat

License: Expat
${XELTO_LICENSE_BODY}
")
install(FILES ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/LICENSE ${CMAKE_BINARY_DIR}/packaging/copyright
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

# ---- The Debian package ------------------------------------------------------------------------
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME xelto)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Xelto developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "small side-scrolling shoot-'em-up")
set(CPACK_PACKAGE_DESCRIPTION
"Your ship flies in from the left, fires, and dashes through enemy bullets:
the afterimages it leaves behind turn the bullets back. Shoot down whole
formations of five for power-ups, and fight the nine-part boss at the end of
the stage. The rank chosen on the title screen (1 to 99) scales everything.
The hi score is kept between runs; every game is recorded as a replay.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "The Xelto developers <developers@xelto.invalid>")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The music plays with any General MIDI soundfont; FluidR3 sounds best (TimGM6mb comes with the
# synthesizer library anyway). The error box draws the game's Japanese texts in VL Gothic; without
# it the box still shows its English lines.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fluid-soundfont-gm, fonts-vlgothic")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_OUTPUT_FILE_PREFIX ${CMAKE_SOURCE_DIR}/dist)
include(CPack)
