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

# Reads packaging/changelog into JW_VERSION (the newest entry) and JW_RELEASES_XML (every entry
# as an AppStream <release>, newest first). A changelog that does not parse stops the configure.
function(jw_read_changelog path)
  file(READ "${path}" text)
  string(REPLACE ";" "\\;" text "${text}")
  string(REPLACE "\n" ";" lines "${text}")
  set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
  set(version "")
  set(xml "")
  set(items "")
  set(item "")
  set(n 0)
  foreach(line IN LISTS lines)
    math(EXPR n "${n} + 1")
    if(line MATCHES "^jaywalk \\(([0-9][0-9A-Za-z.+~-]*)\\) [a-z-]+\\; urgency=[a-z]+$")
      set(entry "${CMAKE_MATCH_1}")
      if(NOT version)
        set(version "${entry}")
      endif()
      set(items "")
      set(item "")
    elseif(line MATCHES "^  \\* (.+)$")
      if(item)
        list(APPEND items "${item}")
      endif()
      set(item "${CMAKE_MATCH_1}")
    elseif(line MATCHES "^    (.+)$" AND item)
      string(APPEND item " ${CMAKE_MATCH_1}")
    elseif(line MATCHES "^ -- [^<>]+ <[^<>]+>  [A-Z][a-z][a-z], ([0-9]+) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) [0-9:]+ [+-][0-9]+$")
      set(day "${CMAKE_MATCH_1}")
      set(year "${CMAKE_MATCH_3}")
      list(FIND months "${CMAKE_MATCH_2}" month)
      if(month LESS 0 OR NOT entry)
        message(FATAL_ERROR "${path}:${n}: no entry heading, or an unknown month, before this line")
      endif()
      math(EXPR month "${month} + 1")
      string(LENGTH "${day}" len)
      if(len EQUAL 1)
        set(day "0${day}")
      endif()
      if(month LESS 10)
        set(month "0${month}")
      endif()
      if(item)
        list(APPEND items "${item}")
      endif()
      string(APPEND xml "    <release version=\"${entry}\" date=\"${year}-${month}-${day}\">\n"
             "      <description>\n        <ul>\n")
      foreach(i IN LISTS items)
        string(REPLACE "&" "&amp;" i "${i}")
        string(REPLACE "<" "&lt;" i "${i}")
        string(REPLACE ">" "&gt;" i "${i}")
        string(APPEND xml "          <li>${i}</li>\n")
      endforeach()
      string(APPEND xml "        </ul>\n      </description>\n    </release>\n")
      set(entry "")
      set(items "")
      set(item "")
    elseif(NOT line STREQUAL "")
      message(FATAL_ERROR "${path}:${n}: not a line of a Debian changelog: '${line}'")
    endif()
  endforeach()
  if(NOT version OR NOT xml)
    message(FATAL_ERROR "${path}: no complete entry (heading, '  * ' items and ' -- ' trailer)")
  endif()
  string(REGEX REPLACE "\n$" "" xml "${xml}")
  set(JW_VERSION "${version}" PARENT_SCOPE)
  set(JW_RELEASES_XML "${xml}" PARENT_SCOPE)
endfunction()

set(JW_CHANGELOG "${CMAKE_CURRENT_LIST_DIR}/changelog")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${JW_CHANGELOG}")
jw_read_changelog("${JW_CHANGELOG}")
