# What a desktop expects beside the program: the menu entry, the icons, the AppStream metainfo, the
# manual page, and Debian's copyright and changelog files. packaging/changelog is the release
# history: its newest entry must be this project's version, and gives the metainfo its release.
include(GNUInstallDirs)

# The example.org names are placeholders until the game has an address of its own; change the
# id and the page together with the package's contact.
set(SHOPGAME_APP_ID "org.example.shopgame")
set(SHOPGAME_HOMEPAGE "https://shopgame.example.org")

file(STRINGS packaging/changelog _changelog)
list(GET _changelog 0 _newest)
if(NOT _newest MATCHES "^shopgame \\(([^)]+)\\)")
  message(FATAL_ERROR "packaging/changelog: the first line is not 'shopgame (VERSION) ...'")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "packaging/changelog: the newest entry is ${CMAKE_MATCH_1}, the project is "
                      "${PROJECT_VERSION}: add an entry for the new version")
endif()
# The newest entry's trailer: " -- Name <address>  Sun, 03 Jan 2027 09:00:00 +0000".
foreach(_line IN LISTS _changelog)
  if(_line MATCHES "^ -- .*>  [A-Z][a-z][a-z], ([0-9]?[0-9]) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) ")
    set(_day "${CMAKE_MATCH_1}")
    set(_month_name "${CMAKE_MATCH_2}")
    set(_year "${CMAKE_MATCH_3}")
    break()
  endif()
endforeach()
set(_months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
list(FIND _months "${_month_name}" _month)
if(NOT DEFINED _year OR _month LESS 0)
  message(FATAL_ERROR "packaging/changelog: the newest entry has no ' -- Name <address>  Day, DD Mon YYYY ...' line")
endif()
math(EXPR _month "${_month} + 1" OUTPUT_FORMAT DECIMAL)
foreach(_part _day _month)
  string(LENGTH "${${_part}}" _length)
  if(_length EQUAL 1)
    set(${_part} "0${${_part}}")
  endif()
endforeach()
set(SHOPGAME_RELEASE_DATE "${_year}-${_month}-${_day}")

set(_out "${CMAKE_CURRENT_BINARY_DIR}/packaging")
configure_file(packaging/shopgame.metainfo.xml.in "${_out}/${SHOPGAME_APP_ID}.metainfo.xml" @ONLY)

# Debian wants the changelog and manual page compressed, without a timestamp in the gzip header.
find_program(SHOPGAME_GZIP gzip REQUIRED)
add_custom_command(OUTPUT "${_out}/changelog.gz"
  COMMAND "${SHOPGAME_GZIP}" -9nc "${CMAKE_CURRENT_SOURCE_DIR}/packaging/changelog" > "${_out}/changelog.gz"
  DEPENDS packaging/changelog VERBATIM)
set(_generated "${_out}/changelog.gz")

# The manual page is the program's own --help, made when the program is: it cannot fall behind
# the flags. Without help2man (scripts/install-deps.sh installs it) there is no page.
find_program(SHOPGAME_HELP2MAN help2man)
if(SHOPGAME_HELP2MAN AND NOT CMAKE_CROSSCOMPILING)
  add_custom_command(OUTPUT "${_out}/shopgame.6.gz"
    COMMAND "${SHOPGAME_HELP2MAN}" --no-info --section=6 --version-string=${PROJECT_VERSION}
            "--name=a 3D idle shop game" --include=${CMAKE_CURRENT_SOURCE_DIR}/packaging/shopgame.h2m
            --output=${_out}/shopgame.6 $<TARGET_FILE:shopgame>
    COMMAND "${SHOPGAME_GZIP}" -9nf "${_out}/shopgame.6"
    DEPENDS shopgame packaging/shopgame.h2m VERBATIM)
  list(APPEND _generated "${_out}/shopgame.6.gz")
  install(FILES "${_out}/shopgame.6.gz" DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
else()
  message(STATUS "help2man not found: no manual page (scripts/install-deps.sh installs it)")
endif()
add_custom_target(shopgame_packaging ALL DEPENDS ${_generated})

install(FILES packaging/shopgame.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications
        RENAME ${SHOPGAME_APP_ID}.desktop)
install(DIRECTORY packaging/icons/hicolor/ DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor)
install(FILES "${_out}/${SHOPGAME_APP_ID}.metainfo.xml" DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES packaging/copyright "${_out}/changelog.gz" README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
