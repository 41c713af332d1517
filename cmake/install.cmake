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
#
# The second package, xelto-board (the score board server, where it is built):
#   bin/xelto-board                      the program
#   share/xelto-board/                   the game's data it proves games against
#   lib/systemd/system/xelto-board.service
#   /etc/xelto-board/xelto-board.conf    its settings (a conffile)
#   share/man/man1/xelto-board.1.gz
#   share/doc/xelto-board/               copyright

if(TARGET xelto)
  install(TARGETS xelto RUNTIME DESTINATION ${XELTO_INSTALL_BINDIR} COMPONENT game)
endif()
if(TARGET xelto-verify)
  install(TARGETS xelto-verify RUNTIME DESTINATION ${XELTO_INSTALL_BINDIR} COMPONENT game)
endif()

install(DIRECTORY ${XELTO_GAME_DIR}/bmp ${XELTO_GAME_DIR}/wav DESTINATION ${XELTO_INSTALL_DATADIR}
        COMPONENT game)
install(FILES ${XELTO_GAME_DIR}/data/stage01.dat ${XELTO_GAME_DIR}/data/demo.xrp
        DESTINATION ${XELTO_INSTALL_DATADIR}/data COMPONENT game)
install(FILES ${XELTO_GAME_DIR}/odn201.mid ${XELTO_GAME_DIR}/odn202.mid ${XELTO_GAME_DIR}/odn203.mid
        ${CMAKE_SOURCE_DIR}/data/Xelto.ini DESTINATION ${XELTO_INSTALL_DATADIR} COMPONENT game)

install(FILES ${CMAKE_SOURCE_DIR}/packaging/xelto.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications
        COMPONENT game)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/org.xelto.Xelto.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT game)
foreach(n ${XELTO_ICON_SIZES})
  install(FILES ${XELTO_ICON_DIR}/${n}x${n}/xelto.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${n}x${n}/apps COMPONENT game)
endforeach()

# Debian keeps manual pages compressed, without a time stamp in the gzip header.
set(XELTO_MAN ${CMAKE_BINARY_DIR}/packaging/xelto.6.gz)
add_custom_command(OUTPUT ${XELTO_MAN}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/packaging
  COMMAND gzip -9nc ${CMAKE_SOURCE_DIR}/packaging/xelto.6 > ${XELTO_MAN}
  DEPENDS ${CMAKE_SOURCE_DIR}/packaging/xelto.6
  COMMENT "Compressing the manual page")
add_custom_target(manpage ALL DEPENDS ${XELTO_MAN})
install(FILES ${XELTO_MAN} DESTINATION ${CMAKE_INSTALL_MANDIR}/man6 COMPONENT game)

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
        DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT game)

# ---- The score board ---------------------------------------------------------------------------
if(TARGET xelto-board)
  install(TARGETS xelto-board RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT board)
  # The verifier re-plays the rules alone: of the game's data it reads the stage file only.
  install(FILES ${XELTO_GAME_DIR}/data/stage01.dat DESTINATION ${CMAKE_INSTALL_DATADIR}/xelto-board/data
          COMPONENT board)
  install(FILES ${CMAKE_SOURCE_DIR}/packaging/board/xelto-board.service
          DESTINATION lib/systemd/system COMPONENT board)
  # /etc for the package (installed under /usr); under any other prefix its own etc/.
  if(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
    set(XELTO_BOARD_CONFDIR /etc/xelto-board)
  else()
    set(XELTO_BOARD_CONFDIR ${CMAKE_INSTALL_SYSCONFDIR}/xelto-board)
  endif()
  install(FILES ${CMAKE_SOURCE_DIR}/packaging/board/xelto-board.conf DESTINATION ${XELTO_BOARD_CONFDIR}
          COMPONENT board)
  set(XELTO_BOARD_MAN ${CMAKE_BINARY_DIR}/packaging/xelto-board.1.gz)
  add_custom_command(OUTPUT ${XELTO_BOARD_MAN}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/packaging
    COMMAND gzip -9nc ${CMAKE_SOURCE_DIR}/packaging/board/xelto-board.1 > ${XELTO_BOARD_MAN}
    DEPENDS ${CMAKE_SOURCE_DIR}/packaging/board/xelto-board.1
    COMMENT "Compressing the board's manual page")
  add_custom_target(board_manpage ALL DEPENDS ${XELTO_BOARD_MAN})
  install(FILES ${XELTO_BOARD_MAN} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT board)
  install(FILES ${CMAKE_BINARY_DIR}/packaging/copyright DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/xelto-board
          COMPONENT board)
endif()

# ---- The Debian package ------------------------------------------------------------------------
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME xelto)
# One package per component: the game, and the score board where it is built.
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL game)
if(TARGET xelto-board)
  list(APPEND CPACK_COMPONENTS_ALL board)
endif()
set(CPACK_DEBIAN_GAME_PACKAGE_NAME xelto)
set(CPACK_DEBIAN_BOARD_PACKAGE_NAME xelto-board)
set(CPACK_DEBIAN_GAME_PACKAGE_SECTION games)
set(CPACK_DEBIAN_BOARD_PACKAGE_SECTION net)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Xelto developers")
# Each package's description, its summary the first line (no package-wide summary, which CPack
# would put before both).
set(CPACK_DEBIAN_GAME_DESCRIPTION "small side-scrolling shoot-'em-up
Your ship flies in from the left, fires, and dashes through enemy bullets:
the afterimages it leaves behind turn the bullets back. Shoot down whole
formations of five for power-ups, and fight the nine-part boss at the end of
the stage. The rank chosen on the title screen (1 to 99) scales everything.
The hi score is kept between runs; every game is recorded as a replay.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "The Xelto developers <developers@xelto.invalid>")
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The music plays with any General MIDI soundfont; FluidR3 sounds best (TimGM6mb comes with the
# synthesizer library anyway). The error box draws the game's Japanese texts in VL Gothic; without
# it the box still shows its English lines.
set(CPACK_DEBIAN_GAME_PACKAGE_RECOMMENDS "fluid-soundfont-gm, fonts-vlgothic")
# The board: useradd (passwd) for its service user; PostgreSQL is its database at scale.
set(CPACK_DEBIAN_BOARD_PACKAGE_DEPENDS "passwd")
set(CPACK_DEBIAN_BOARD_PACKAGE_SUGGESTS "postgresql, xelto")
set(CPACK_DEBIAN_BOARD_DESCRIPTION "online score board of Xelto that re-plays every entry
The board takes each game as its replay, answers at once, re-plays the
game from its inputs with the game's own rules and lists it with the score
the re-played game reaches. SQLite by default, PostgreSQL at scale with any
number of worker processes; a page of the boards with links to watch each
entry; a daily game. Runs as a systemd service.")
set(CPACK_DEBIAN_BOARD_PACKAGE_CONTROL_EXTRA
    ${CMAKE_SOURCE_DIR}/packaging/board/postinst ${CMAKE_SOURCE_DIR}/packaging/board/prerm
    ${CMAKE_SOURCE_DIR}/packaging/board/postrm ${CMAKE_SOURCE_DIR}/packaging/board/conffiles)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_OUTPUT_FILE_PREFIX ${CMAKE_SOURCE_DIR}/dist)
include(CPack)
