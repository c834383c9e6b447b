# Installs the editor and, system-wide, the same desktop registration that start-up writes for one user:
# the MIME type, the desktop entry (with the installed executable's path) and the icons.
include(GNUInstallDirs)
if(TARGET orvel-project-editor AND TARGET appshell)
    install(TARGETS orvel-project-editor RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

    add_executable(orvel-desktop-files ${CMAKE_CURRENT_LIST_DIR}/install/DesktopFiles.cpp)
    target_link_libraries(orvel-desktop-files PRIVATE appshell)
    set(ORVEL_DESKTOP_STAGE ${CMAKE_CURRENT_BINARY_DIR}/desktop-files)
    set(ORVEL_DESKTOP_ENTRY ${ORVEL_DESKTOP_STAGE}/applications/orvel-project-editor.desktop)
    add_custom_command(OUTPUT ${ORVEL_DESKTOP_ENTRY}
        COMMAND ${CMAKE_COMMAND} -E rm -rf ${ORVEL_DESKTOP_STAGE}
        COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0
            $<TARGET_FILE:orvel-desktop-files> ${ORVEL_DESKTOP_STAGE}
            ${CMAKE_INSTALL_FULL_BINDIR}/orvel-project-editor
        DEPENDS orvel-desktop-files
        COMMENT "Writing the desktop registration for ${CMAKE_INSTALL_FULL_BINDIR}"
        VERBATIM)
    add_custom_target(desktop-files ALL DEPENDS ${ORVEL_DESKTOP_ENTRY})

    # The desktop entry names the installed executable, and a package installs under another prefix than the one
    # configured (cpack installs into /usr): the files are written again for the prefix of each install.
    install(CODE "
        set(stage \"${ORVEL_DESKTOP_STAGE}-install\")
        file(REMOVE_RECURSE \"\${stage}\")
        execute_process(
            COMMAND \"${CMAKE_COMMAND}\" -E env QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0
                \"$<TARGET_FILE:orvel-desktop-files>\" \"\${stage}\"
                \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/orvel-project-editor\"
            RESULT_VARIABLE written)
        if(NOT written EQUAL 0)
            message(FATAL_ERROR \"cannot write the desktop registration under \${stage}\")
        endif()
        file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}\" TYPE DIRECTORY
            FILES \"\${stage}/applications\" \"\${stage}/icons\")
        file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/mime\" TYPE DIRECTORY
            FILES \"\${stage}/mime/packages\")
    ")
endif()
