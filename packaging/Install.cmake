# What `cmake --install` puts under the prefix, in Debian's layout for games, and the .deb that
# `cpack -G DEB` (./dev package) makes of it. Every path is relative to the prefix, so any prefix
# works: the executable finds its data as ../share/games/jaywalk (platform/assets/AssetDir.h).

set(JW_APP_ID org.jaywalk.Jaywalk)
set(JW_DATA_DIR share/games/jaywalk)

# `install` and cpack install what has been built; they do not build the tests first.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

install(TARGETS jaywalk RUNTIME DESTINATION games)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/assets/ DESTINATION ${JW_DATA_DIR})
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
")
install(FILES ${CMAKE_SOURCE_DIR}/packaging/${JW_APP_ID}.metainfo.xml DESTINATION share/metainfo)
foreach(px 64 128 256 512)
  install(FILES ${CMAKE_SOURCE_DIR}/assets/icons/jaywalk_${px}.png
          DESTINATION share/icons/hicolor/${px}x${px}/apps RENAME ${JW_APP_ID}.png)
endforeach()
# Manual pages go in compressed, as man and Debian's policy expect: -n keeps the name and time
# out of the header, so the same page always makes the same package.
install(CODE "
  set(dest \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/share/man/man6\")
  message(STATUS \"Installing: \${dest}/jaywalk.6.gz\")
  file(MAKE_DIRECTORY \"\${dest}\")
  execute_process(COMMAND gzip -9n -c \"${CMAKE_SOURCE_DIR}/packaging/jaywalk.6\"
                  OUTPUT_FILE \"\${dest}/jaywalk.6.gz\" RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR \"gzip could not compress the manual page\")
  endif()
")
install(FILES ${CMAKE_SOURCE_DIR}/packaging/copyright DESTINATION share/doc/jaywalk)

set(CPACK_PACKAGE_NAME jaywalk)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Jaywalk developers")
set(CPACK_PACKAGE_CONTACT "The Jaywalk developers <jaywalk@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "one-finger action game: a ragdoll crosses busy streets")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "Push a self-balancing active ragdoll across streets of looping traffic and animated hazards.\n"
    "Coins and narrow escapes unlock new characters; levels come in countries of five.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/packaging/copyright)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The shared libraries the binary links give the rest of Depends (dpkg-shlibdeps); the font is
# read at run time and the GL drivers are opened by libepoxy, so neither shows up there.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libgl1-mesa-dri")
include(CPack)
