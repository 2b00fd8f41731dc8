# What `cmake --install` puts under the prefix, in Debian's layout for games, and the two .debs
# that `cpack -G DEB` (./dev package) makes of it: jaywalk, the game for one architecture, and
# jaywalk-data, the levels, pictures and sounds every architecture shares. Every path is relative
# to the prefix, so any prefix works: the executable finds its data as ../share/games/jaywalk
# (platform/assets/AssetDir.h). The version, the Maintainer and the web pages come from
# packaging/Project.cmake.

set(JW_APP_ID org.jaywalk.Jaywalk)
set(JW_DATA_DIR share/games/jaywalk)
set(JW_ICON_SIZES 16 24 32 48 64 128 256 512)

# `install` and cpack install what has been built; they do not build the tests first.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

# The metainfo and the copyright file name the web pages, the metainfo lists the changelog's
# releases: both are filled in here, from the one place each is said.
configure_file(${CMAKE_SOURCE_DIR}/packaging/${JW_APP_ID}.metainfo.xml.in
               ${CMAKE_BINARY_DIR}/packaging/${JW_APP_ID}.metainfo.xml @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/packaging/copyright.in ${CMAKE_BINARY_DIR}/packaging/copyright @ONLY)

# --- jaywalk: the game ---
install(TARGETS jaywalk RUNTIME DESTINATION games COMPONENT game)
# A stripped install (cpack, `cmake --install --strip`) also drops the sections dh_strip drops:
# the compilers' version strings in .comment and the old-style .note.
install(CODE "
  if(CMAKE_INSTALL_DO_STRIP)
    execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
                    \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/games/jaywalk\" RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR \"strip could not remove .comment and .note from games/jaywalk\")
    endif()
  endif()
" COMPONENT game)
# The menu starts the binary by its full path, worked out when installing: a prefix such as
# ~/.local is not on the desktop session's PATH the way /usr/games is.
install(CODE "
  file(READ \"${CMAKE_SOURCE_DIR}/packaging/${JW_APP_ID}.desktop\" entry)
  get_filename_component(prefix \"\${CMAKE_INSTALL_PREFIX}\" ABSOLUTE)
  string(REPLACE \"\nExec=jaywalk\n\" \"\nExec=\${prefix}/games/jaywalk\n\" entry \"\${entry}\")
  set(dest \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/share/applications\")
  message(STATUS \"Installing: \${dest}/${JW_APP_ID}.desktop\")
  file(MAKE_DIRECTORY \"\${dest}\")
  file(WRITE \"\${dest}/${JW_APP_ID}.desktop\" \"\${entry}\")
" COMPONENT game)
install(FILES ${CMAKE_BINARY_DIR}/packaging/${JW_APP_ID}.metainfo.xml DESTINATION share/metainfo COMPONENT game)
foreach(px ${JW_ICON_SIZES})
  install(FILES ${CMAKE_SOURCE_DIR}/assets/icons/jaywalk_${px}.png
          DESTINATION share/icons/hicolor/${px}x${px}/apps RENAME ${JW_APP_ID}.png COMPONENT game)
endforeach()
install(FILES ${CMAKE_SOURCE_DIR}/assets/icons/jaywalk.svg
        DESTINATION share/icons/hicolor/scalable/apps RENAME ${JW_APP_ID}.svg COMPONENT game)

# jw_gzip_install(SOURCE DEST COMPONENT): compressed as man and Debian's policy expect; -n keeps the
# name and time out of the header, so the same file always makes the same package.
function(jw_gzip_install source dest component)
  get_filename_component(name "${dest}" NAME)
  get_filename_component(dir "${dest}" DIRECTORY)
  install(CODE "
    set(dest \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${dir}\")
    message(STATUS \"Installing: \${dest}/${name}\")
    file(MAKE_DIRECTORY \"\${dest}\")
    execute_process(COMMAND gzip -9n -c \"${source}\" OUTPUT_FILE \"\${dest}/${name}\" RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR \"gzip could not compress ${source}\")
    endif()
  " COMPONENT ${component})
endfunction()
jw_gzip_install(${CMAKE_SOURCE_DIR}/packaging/jaywalk.6 share/man/man6/jaywalk.6.gz game)

# --- jaywalk-data: everything under assets/, the same on every architecture ---
install(DIRECTORY ${CMAKE_SOURCE_DIR}/assets/ DESTINATION ${JW_DATA_DIR} COMPONENT data)

# Each package carries the copyright file and the changelog in its own doc folder.
foreach(pkg jaywalk jaywalk-data)
  if(pkg STREQUAL "jaywalk")
    set(component game)
  else()
    set(component data)
  endif()
  install(FILES ${CMAKE_BINARY_DIR}/packaging/copyright DESTINATION share/doc/${pkg} COMPONENT ${component})
  jw_gzip_install(${JW_CHANGELOG} share/doc/${pkg}/changelog.gz ${component})
endforeach()

set(CPACK_PACKAGE_NAME jaywalk)
set(CPACK_PACKAGE_VERSION ${JW_VERSION})
set(CPACK_PACKAGE_VENDOR "The Jaywalk developers")
set(CPACK_PACKAGE_CONTACT ${JW_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${JW_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${JW_HOMEPAGE})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_BINARY_DIR}/packaging/copyright)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL game data)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_GAME_PACKAGE_NAME jaywalk)
set(CPACK_DEBIAN_DATA_PACKAGE_NAME jaywalk-data)
set(CPACK_DEBIAN_DATA_PACKAGE_ARCHITECTURE all)
# The shared libraries the binary links give the rest of Depends (dpkg-shlibdeps). The font is
# read at run time, and the GL library is opened by SDL and libepoxy (libGL.so.1 under X11), so
# neither shows up there. The data must be of the same version: levels and code change together.
set(CPACK_DEBIAN_GAME_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_GAME_PACKAGE_DEPENDS "jaywalk-data (= ${JW_VERSION}), fonts-dejavu-core, libgl1")
set(CPACK_DEBIAN_GAME_PACKAGE_RECOMMENDS "libgl1-mesa-dri")
# Descriptions as Debian writes them: a summary line, then the long text wrapped under 80 columns.
# Each package has its own summary line, so the project's one-line description must not be put
# before both: CPackDeb leaves the summary out when it is CPack's own default.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${CMAKE_PROJECT_NAME} built using CMake")
string(CONCAT CPACK_DEBIAN_GAME_DESCRIPTION
    "one-finger action game: push a ragdoll across busy streets\n"
    "Push a self-balancing active ragdoll across streets of looping traffic and\n"
    "animated hazards. It walks by itself; you only lean on it, forward or back.\n"
    "Coins and narrow escapes unlock new characters; levels come in countries of\n"
    "five, with a hop level in each.")
string(CONCAT CPACK_DEBIAN_DATA_DESCRIPTION
    "data for the one-finger action game Jaywalk\n"
    "The levels, scenes, meshes, pictures and sounds of Jaywalk, an action game in\n"
    "which you push a self-balancing ragdoll across streets of looping traffic.\n"
    "They are the same on every architecture; the game itself is in jaywalk.")
include(CPack)
