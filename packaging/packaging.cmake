# Install rules and `cpack -G DEB` for the two packages of this tree:
#   orchard        (component game):  the game, its assets, menu entry, icon,
#                                     AppStream metadata and orchard(6)
#   orchard-rankd  (component rankd): the ranking server, the pieces' drawings
#                                     its replay verifier sizes them from, its
#                                     systemd unit and settings, and orchard-rankd(8)
# Debian wants the manual pages and changelogs gzipped without a time stamp.
include(GNUInstallDirs)
# cpack and install take what is built (run `cmake --build` first) instead of
# building every target, tests and benchmarks included, on one core.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
set(pkg_src "${CMAKE_SOURCE_DIR}/packaging")
set(pkg_out "${CMAKE_BINARY_DIR}/packaging")
set(gzipped)
foreach(pair "orchard.6;orchard.6.gz" "orchard-rankd.8;orchard-rankd.8.gz" "changelog;changelog.gz")
  list(GET pair 0 in)
  list(GET pair 1 out)
  add_custom_command(OUTPUT "${pkg_out}/${out}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${pkg_out}"
    COMMAND gzip -9nc "${pkg_src}/${in}" > "${pkg_out}/${out}"
    DEPENDS "${pkg_src}/${in}" VERBATIM)
  list(APPEND gzipped "${pkg_out}/${out}")
endforeach()
add_custom_target(package_docs ALL DEPENDS ${gzipped})

set(doc ${CMAKE_INSTALL_DATADIR}/doc)
# Debian keeps games in /usr/games; the game finds ../share/orchard/assets
# from there as from bin/.
set(ORCHARD_GAMES_DIR games CACHE STRING "Where the game's executable is installed, under the prefix")
install(TARGETS orchard RUNTIME DESTINATION ${ORCHARD_GAMES_DIR} COMPONENT game)
install(DIRECTORY "${CMAKE_SOURCE_DIR}/assets/" DESTINATION ${CMAKE_INSTALL_DATADIR}/orchard/assets COMPONENT game)
install(FILES "${pkg_src}/orchard.desktop" DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT game)
install(FILES "${pkg_src}/orchard.svg" DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps COMPONENT game)
install(FILES "${pkg_src}/com.example.orchard.metainfo.xml" DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT game)
install(FILES "${pkg_out}/orchard.6.gz" DESTINATION ${CMAKE_INSTALL_MANDIR}/man6 COMPONENT game)
install(FILES "${pkg_src}/copyright" "${pkg_out}/changelog.gz" DESTINATION ${doc}/orchard COMPONENT game)

install(TARGETS orchard-rankd RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT rankd)
# The replays' verifier sizes the pieces from their drawings; the unit points
# ORCHARD_ASSETS here, so the server verifies without the game installed.
install(DIRECTORY "${CMAKE_SOURCE_DIR}/assets/sprites" DESTINATION ${CMAKE_INSTALL_DATADIR}/orchard-rankd/assets
  COMPONENT rankd)
install(FILES "${pkg_src}/orchard-rankd.service" DESTINATION lib/systemd/system COMPONENT rankd)
install(FILES "${pkg_src}/orchard-rankd.default" DESTINATION /etc/default RENAME orchard-rankd
  PERMISSIONS OWNER_READ OWNER_WRITE COMPONENT rankd)
install(FILES "${pkg_out}/orchard-rankd.8.gz" DESTINATION ${CMAKE_INSTALL_MANDIR}/man8 COMPONENT rankd)
install(FILES "${pkg_src}/rankd/copyright" "${pkg_out}/changelog.gz" DESTINATION ${doc}/orchard-rankd COMPONENT rankd)

set(CPACK_PACKAGE_NAME orchard)
set(CPACK_PACKAGE_VERSION 0.1.0)
set(CPACK_PACKAGE_CONTACT "Orchard developers <packages@orchard.example.com>")
set(CPACK_PACKAGE_VENDOR "Orchard developers")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://orchard.example.com/")
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL game rankd)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SOURCE orchard)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)

set(CPACK_DEBIAN_GAME_PACKAGE_NAME orchard)
set(CPACK_DEBIAN_GAME_PACKAGE_SECTION games)
# libcurl and SDL_mixer are loaded when first needed, so the package scan does not see them.
set(CPACK_DEBIAN_GAME_PACKAGE_DEPENDS "fonts-noto-core, fonts-noto-cjk, libcurl4 (>= 7.88), libsdl2-mixer-2.0-0 (>= 2.6)")
set(CPACK_COMPONENT_GAME_DESCRIPTION "physics merge puzzle: drop fruit, two of a kind merge
Fruit pieces arrive one at a time under a catcher; slide the hanging piece
sideways and drop it into the open box, where it falls, rolls and stacks
under 2D physics. Two pieces of the same kind that touch merge into one
piece of the next, larger kind. The game keeps the best score and past
results, unlocks avatars and takes part in an online ranking.")

set(CPACK_DEBIAN_RANKD_PACKAGE_NAME orchard-rankd)
set(CPACK_DEBIAN_RANKD_PACKAGE_SECTION net)
set(CPACK_DEBIAN_RANKD_PACKAGE_CONTROL_EXTRA
  "${pkg_src}/rankd/conffiles;${pkg_src}/rankd/postinst;${pkg_src}/rankd/prerm;${pkg_src}/rankd/postrm")
set(CPACK_COMPONENT_RANKD_DESCRIPTION "ranking server of the Orchard game
Answers the game's HTTP forms: registers players, stores their scores and
reports, and serves today's rank and the ranking lists of today, the month
and all time. Keeps its data in one SQLite file, or in PostgreSQL with the
ranking in Redis for several processes. Comes with a hardened systemd unit
and Prometheus metrics.")
include(CPack)
