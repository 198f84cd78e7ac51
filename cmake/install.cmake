# Installation and the Debian package (CPack). Included by CMakeLists.txt
# after the programs are defined; installs PADO_INSTALLED_PROGRAMS and
# PADO_MANUAL_PAGES, the desktop entry with its icons, MIME type and
# metainfo, the user's read-me and the licence.
#
#   cmake --install BUILD [--prefix DIR]   the files, under DIR (/usr/local)
#   cpack --config BUILD/CPackConfig.cmake   pado_VERSION_ARCH.deb (tools/package.sh)
include(GNUInstallDirs)

install(TARGETS ${PADO_INSTALLED_PROGRAMS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# Manual pages carry the version, and are installed compressed the way
# Debian keeps them (gzip -9, without a name or time stamp in the header).
find_program(PADO_GZIP gzip)
set(manualpages)
foreach(page ${PADO_MANUAL_PAGES})
    configure_file(${PROJECT_SOURCE_DIR}/doc/${page} ${PROJECT_BINARY_DIR}/doc/${page} @ONLY)
    string(REGEX MATCH "[0-9]+$" section ${page})
    if(PADO_GZIP)
        add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/doc/${page}.gz
            COMMAND ${PADO_GZIP} -9 -n -k -f ${PROJECT_BINARY_DIR}/doc/${page}
            DEPENDS ${PROJECT_BINARY_DIR}/doc/${page}
            VERBATIM)
        set(installed ${PROJECT_BINARY_DIR}/doc/${page}.gz)
    else()
        set(installed ${PROJECT_BINARY_DIR}/doc/${page})
    endif()
    list(APPEND manualpages ${installed})
    install(FILES ${installed} DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
endforeach()
add_custom_target(manualpages ALL DEPENDS ${manualpages})

# The desktop's menu entry, which starts pado with its file dialog or on the
# name file it is given ("Open with"), the type of that file for the
# desktop's file managers, the icons it names (the PNGs kept in res/icons, written by tools/mkicon.sh) and
# the AppStream description that software centres show, all under the one
# name io.github.pado.Pado. The release in the description is the project's
# version on its release date (PADO_RELEASE_DATE), and it tells of the
# spreadsheet files this build's pado-table writes and reads.
set(PADO_DESKTOP_ID io.github.pado.Pado)
if(PADO_WORKBOOK_LIBRARIES)
    set(PADO_TABLE_WRITES "an Excel workbook (.xlsx) or a CSV file")
else()
    set(PADO_TABLE_WRITES "a CSV file")
endif()
if(PADO_SPREADSHEET_LIBRARIES)
    set(PADO_TABLE_READS "what Excel or LibreOffice saves of it (.xlsx, .ods) or a CSV file")
else()
    set(PADO_TABLE_READS "a CSV file")
endif()
configure_file(${PROJECT_SOURCE_DIR}/res/${PADO_DESKTOP_ID}.metainfo.xml.in
    ${PROJECT_BINARY_DIR}/${PADO_DESKTOP_ID}.metainfo.xml @ONLY)
install(FILES ${PROJECT_SOURCE_DIR}/res/${PADO_DESKTOP_ID}.desktop
    DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_BINARY_DIR}/${PADO_DESKTOP_ID}.metainfo.xml
    DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
# The desktop's own triggers (shared-mime-info's, desktop-file-utils') take
# the type and the entry in as the package installs them.
install(FILES ${PROJECT_SOURCE_DIR}/res/${PADO_DESKTOP_ID}.mime.xml
    DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages RENAME ${PADO_DESKTOP_ID}.xml)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/res/icons/ DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)

# The user's read-me: starting, the editor, keys, saves; building and the
# clone's set-up stay in the repository's README.
install(FILES ${PROJECT_SOURCE_DIR}/doc/pado-readme.md DESTINATION ${CMAKE_INSTALL_DOCDIR}
    RENAME README.md)
# A plain install carries LICENSE as it is; the Debian package carries the
# same terms as its machine-readable copyright file instead (component
# "debian", left out of a plain install).
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR}
    COMPONENT licence)

set(PADO_MAINTAINER "the pado developers <pado@example.org>"
    CACHE STRING "Maintainer of the Debian package: name <address>")

# A Debian package whose version has no Debian revision carries its own
# changelog; one entry for the version being built, dated by its release.
include(${CMAKE_CURRENT_LIST_DIR}/releasedate.cmake)
debianchangelogdate(PADO_CHANGELOG_DATE ${PADO_RELEASE_DATE})
configure_file(${PROJECT_SOURCE_DIR}/cmake/changelog.in ${PROJECT_BINARY_DIR}/changelog @ONLY)
if(PADO_GZIP)
    add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/changelog.gz
        COMMAND ${PADO_GZIP} -9 -n -k -f ${PROJECT_BINARY_DIR}/changelog
        DEPENDS ${PROJECT_BINARY_DIR}/changelog
        VERBATIM)
    add_custom_target(debianchangelog ALL DEPENDS ${PROJECT_BINARY_DIR}/changelog.gz)
    install(FILES ${PROJECT_BINARY_DIR}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR}
        COMPONENT debian EXCLUDE_FROM_ALL)
endif()

# The copyright file in Debian's format, written from LICENSE: its holder
# line and its terms, which Debian calls the Expat licence.
file(READ ${PROJECT_SOURCE_DIR}/LICENSE licence)
if(NOT licence MATCHES "Copyright \\(c\\) ([^\n]+)\n\n(.+)$")
    message(FATAL_ERROR "LICENSE: no \"Copyright (c)\" line followed by the terms")
endif()
set(PADO_COPYRIGHT "${CMAKE_MATCH_1}")
string(STRIP "${CMAKE_MATCH_2}" terms)
string(REPLACE "\n\n" "\n.\n" terms "${terms}")
string(REPLACE "\n" "\n " PADO_LICENCE_TERMS " ${terms}")
configure_file(${PROJECT_SOURCE_DIR}/cmake/copyright.in ${PROJECT_BINARY_DIR}/copyright @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR}
    COMPONENT debian EXCLUDE_FROM_ALL)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "the pado developers")
set(CPACK_PACKAGE_CONTACT ${PADO_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_DESCRIPTION
    "pado edits the team and driver data of the 1992 DOS racing game Formula One
Grand Prix in the game's executable, gp.exe: for each team its two driver
numbers, its performance value and the sixteen colours of its car livery,
and for each driver number a Q and an R rating. It keeps the whole team
table, with team and driver names, in its own settings file pado.dta.

pado is driven with the mouse on a 320 x 200, 256-colour screen shown in a
resizable window. pado-table, beside it, exports the team table as an Excel
workbook or as CSV, and imports it again from either or from a LibreOffice
spreadsheet, saving as the editor does. The game itself is not included.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# Everything but the plain LICENSE, in one package.
set(CPACK_COMPONENTS_ALL Unspecified debian)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${PADO_MAINTAINER})
# "games" is for the games themselves, installed in /usr/games.
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# A desktop start shows its message boxes with zenity or kdialog (else
# SDL's plainer box), and asks for the name file through them where no
# desktop portal runs. xdg-open, outside GNOME and KDE, knows a name
# file by shared-mime-info's types only through mimetype (of
# libfile-mimeinfo-perl); without it a name file is mere bytes to it, and
# goes to the web browser.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "zenity | kdialog, libfile-mimeinfo-perl")
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)

include(CPack)
