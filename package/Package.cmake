# The Debian package: 'cpack -G DEB' in the build folder. It holds the editor, orvel-kb, the desktop
# registration (desktop entry, MIME type, hicolor icons), the AppStream metainfo and the man pages; its
# dependencies come from dpkg-shlibdeps. The desktop databases are refreshed by dpkg's triggers on those folders.
include(GNUInstallDirs)

find_program(ORVEL_GZIP gzip REQUIRED)
find_program(ORVEL_HELP2MAN help2man REQUIRED)
set(ORVEL_PACKAGE_DIR ${CMAKE_CURRENT_LIST_DIR})
set(CPACK_PACKAGE_CONTACT "Fasko lab <orvel@fasko-lab.example>")

# The release date in the forms its users want: seconds for help2man, "December 2026" for a man page's footer,
# RFC 2822 for the Debian changelog.
foreach(form "EPOCH;+%s" "MONTH;+%B %Y" "RFC2822;-R")
    list(GET form 0 name)
    list(GET form 1 format)
    execute_process(COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C date -u -d ${ORVEL_RELEASE_DATE} ${format}
        OUTPUT_VARIABLE ORVEL_RELEASE_${name} OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
endforeach()
set(ORVEL_RELEASE_DATE_RFC2822 ${ORVEL_RELEASE_RFC2822})

# The man pages: orvel-kb(1) is made of the tool's own help by help2man; the editor's is written by hand, with the
# version and date filled in. -n keeps the build time out of the compressed files, so two builds give one package.
set(ORVEL_MAN_DIR ${CMAKE_BINARY_DIR}/man)
add_custom_command(OUTPUT ${ORVEL_MAN_DIR}/orvel-kb.1
    COMMAND ${CMAKE_COMMAND} -E make_directory ${ORVEL_MAN_DIR}
    COMMAND ${CMAKE_COMMAND} -DTOOL=$<TARGET_FILE:orvel-kb> -DHELP2MAN=${ORVEL_HELP2MAN}
        -DINCLUDE=${ORVEL_PACKAGE_DIR}/orvel-kb.h2m -DEPOCH=${ORVEL_RELEASE_EPOCH} -DOUT=${ORVEL_MAN_DIR}/orvel-kb.1
        -P ${ORVEL_PACKAGE_DIR}/KbManPage.cmake
    DEPENDS orvel-kb ${ORVEL_PACKAGE_DIR}/orvel-kb.h2m ${ORVEL_PACKAGE_DIR}/KbManPage.cmake
    COMMENT "Writing the man page orvel-kb(1) from its --help"
    VERBATIM)
set(ORVEL_MAN_PAGES)
foreach(page orvel-kb orvel-project-editor)
    if(page STREQUAL "orvel-project-editor")
        if(NOT TARGET orvel-project-editor)
            continue()
        endif()
        configure_file(${ORVEL_PACKAGE_DIR}/${page}.1.in ${ORVEL_MAN_DIR}/${page}.1 @ONLY)
    endif()
    set(gz ${ORVEL_MAN_DIR}/${page}.1.gz)
    add_custom_command(OUTPUT ${gz}
        COMMAND ${ORVEL_GZIP} -9 -n -c ${ORVEL_MAN_DIR}/${page}.1 > ${gz}
        DEPENDS ${ORVEL_MAN_DIR}/${page}.1
        COMMENT "Compressing the man page ${page}(1)")
    list(APPEND ORVEL_MAN_PAGES ${gz})
endforeach()
add_custom_target(man-pages ALL DEPENDS ${ORVEL_MAN_PAGES})
install(FILES ${ORVEL_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(ORVEL_METAINFO example.fasko_lab.orvel_project_editor.metainfo.xml)
if(TARGET orvel-project-editor)
    configure_file(${ORVEL_PACKAGE_DIR}/${ORVEL_METAINFO}.in ${CMAKE_BINARY_DIR}/${ORVEL_METAINFO} @ONLY)
    install(FILES ${CMAKE_BINARY_DIR}/${ORVEL_METAINFO} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
endif()

# The documentation folder of a Debian package: the copyright and the changelog (of a native package).
set(ORVEL_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/orvel-project-editor)
configure_file(${ORVEL_PACKAGE_DIR}/changelog.in ${CMAKE_BINARY_DIR}/changelog @ONLY)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/changelog.gz
    COMMAND ${ORVEL_GZIP} -9 -n -c ${CMAKE_BINARY_DIR}/changelog > ${CMAKE_BINARY_DIR}/changelog.gz
    DEPENDS ${CMAKE_BINARY_DIR}/changelog
    COMMENT "Compressing the Debian changelog")
add_custom_target(debian-changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/changelog.gz)
install(FILES ${ORVEL_PACKAGE_DIR}/copyright ${CMAKE_BINARY_DIR}/changelog.gz DESTINATION ${ORVEL_DOC_DIR})

# Stripped as dh_strip strips a Debian package's programs: the symbols, and the compiler's notes in .comment.
find_program(ORVEL_STRIP strip REQUIRED)
foreach(program orvel-kb orvel-project-editor)
    if(TARGET ${program})
        install(CODE "
            if(CMAKE_INSTALL_DO_STRIP)
                execute_process(COMMAND \"${ORVEL_STRIP}\" --remove-section=.comment --remove-section=.note
                    \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/${program}\"
                    COMMAND_ERROR_IS_FATAL ANY)
            endif()
        ")
    endif()
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME orvel-project-editor)
set(CPACK_PACKAGE_VENDOR "Fasko lab")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "editor for the knowledge bases of the orvel chat bot")
# The long description after the summary line; cpack indents its lines and marks the empty one.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "A desktop editor for the project files (.op) of a rule-based chat bot: lists,
edits, searches and merges their entries, and imports and exports JSON and CSV.

The command-line tool orvel-kb prints, compares, merges and converts project
files, and serves git as a diff filter and a three-way merge driver.")
set(CPACK_DEBIAN_PACKAGE_SECTION editors)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt's own texts (buttons, file dialogs, edit menus) in the system's language; the libraries come from shlibdeps.
set(CPACK_DEBIAN_PACKAGE_DEPENDS qt6-translations-l10n)
# The spelling check's library comes from shlibdeps; without a dictionary the check is off, so they are advised.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "hunspell-ru, hunspell-en-us")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# Installed as the system's own packages are, under /usr whatever the build's install prefix; with DESTDIR
# the install rules see that prefix, so the desktop entry names /usr/bin/orvel-project-editor.
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_SET_DESTDIR ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
