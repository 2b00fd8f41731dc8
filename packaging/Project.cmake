# Who makes the game, where it lives and which version it is, each said once.
#
# The version is the newest entry of packaging/changelog (Debian's format): the project, the
# packages' Version, the binary's --version and the metainfo's releases all come from there, so
# a release is made by writing its entry and nothing else. Included before project().

# The Maintainer of both packages. A packager sets their own at configure time
# (-DJW_MAINTAINER="Name <address>"); the default is a well-formed address on the project's
# placeholder domain until the game has a site of its own.
set(JW_MAINTAINER "The Jaywalk developers <jaywalk@example.org>" CACHE STRING
    "Maintainer of the Debian packages, as 'Name <address>'")
if(NOT JW_MAINTAINER MATCHES "^[^<>]+ <[^<>@ ]+@[^<>@ ]+\\.[^<>@ ]+>$")
  message(FATAL_ERROR "JW_MAINTAINER='${JW_MAINTAINER}': expected 'Name <user@host.domain>'")
endif()
# The web pages the metainfo and the packages point at: placeholders until there is a site.
set(JW_HOMEPAGE "https://jaywalk.example.org/" CACHE STRING "The game's home page")
set(JW_BUGTRACKER "https://jaywalk.example.org/issues" CACHE STRING "Where players report bugs")
# The README's pictures (docs/*.png), as the metainfo names them: the folder they are served from.
set(JW_SCREENSHOTS_URL "https://jaywalk.example.org/screenshots" CACHE STRING
    "The web folder that holds docs/*.png")

include(${CMAKE_CURRENT_LIST_DIR}/Changelog.cmake)
set(JW_CHANGELOG "${CMAKE_CURRENT_LIST_DIR}/changelog")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${JW_CHANGELOG}")
jw_read_changelog("${JW_CHANGELOG}")
