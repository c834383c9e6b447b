# The Debian package: 'cpack -G DEB' in the build folder. It holds the editor, orvel-kb, the desktop
# registration (desktop entry, MIME type, hicolor icons), the AppStream metainfo and the man pages; its
# dependencies come from dpkg-shlibdeps. The desktop databases are refreshed by dpkg's triggers on those folders.
include(GNUInstallDirs)

find_program(ORVEL_GZIP gzip REQUIRED)
set(ORVEL_PACKAGE_DIR ${CMAKE_CURRENT_LIST_DIR})
set(ORVEL_MAN_PAGES)
foreach(page orvel-kb orvel-project-editor)
    if(page STREQUAL "orvel-project-editor" AND NOT TARGET orvel-project-editor)
        continue()
    endif()
    set(gz ${CMAKE_BINARY_DIR}/man/${page}.1.gz)
    # -n keeps the build time out of the file, so two builds give the same package.
    add_custom_command(OUTPUT ${gz}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
        COMMAND ${ORVEL_GZIP} -9 -n -c ${ORVEL_PACKAGE_DIR}/${page}.1 > ${gz}
        DEPENDS ${ORVEL_PACKAGE_DIR}/${page}.1
        COMMENT "Compressing the man page ${page}(1)")
    list(APPEND ORVEL_MAN_PAGES ${gz})
endforeach()
add_custom_target(man-pages ALL DEPENDS ${ORVEL_MAN_PAGES})
install(FILES ${ORVEL_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(ORVEL_METAINFO example.fasko_lab.OrvelProjectEditor.metainfo.xml)
if(TARGET orvel-project-editor)
    install(FILES ${ORVEL_PACKAGE_DIR}/${ORVEL_METAINFO} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
endif()
install(FILES ${ORVEL_PACKAGE_DIR}/copyright DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/orvel-project-editor)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME orvel-project-editor)
set(CPACK_PACKAGE_VENDOR "Fasko lab")
set(CPACK_PACKAGE_CONTACT "Fasko lab <orvel@fasko-lab.example>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "editor for the knowledge bases of the orvel chat bot")
# The long description after the summary line; cpack indents its lines and marks the empty one.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "A desktop editor for the project files (.op) of a rule-based chat bot: lists,
edits, searches and merges their entries, and imports and exports JSON and CSV.

The command-line tool orvel-kb prints, compares, merges and converts project
files, and serves git as a diff filter and a three-way merge driver.")
set(CPACK_DEBIAN_PACKAGE_SECTION editors)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://fasko-lab.example/orvel")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# Installed as the system's own packages are, under /usr whatever the build's install prefix; with DESTDIR
# the install rules see that prefix, so the desktop entry names /usr/bin/orvel-project-editor.
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_SET_DESTDIR ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
