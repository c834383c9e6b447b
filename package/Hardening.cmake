# Debian's hardening flags from dpkg-buildflags, as Debian builds its own packages: stack protector, format checks,
# fortified library calls, read-only relocations bound at start. Fortify needs an optimizing build without the
# sanitizers (their checks replace it), so the sanitized Debug build goes without that one feature.
find_program(ORVEL_DPKG_BUILDFLAGS dpkg-buildflags)
if(ORVEL_DPKG_BUILDFLAGS)
    set(hardening hardening=+all)
    if(ORVEL_SANITIZE OR NOT CMAKE_BUILD_TYPE MATCHES "^(Release|RelWithDebInfo|MinSizeRel)$")
        string(APPEND hardening ",-fortify")
    endif()
    # The build type chooses optimization and debug information; file paths stay as they are for the debugger.
    foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
        execute_process(
            COMMAND ${CMAKE_COMMAND} -E env "DEB_BUILD_MAINT_OPTIONS=${hardening} reproducible=-fixfilepath,-fixdebugpath"
                "DEB_${kind}_MAINT_STRIP=-g -O2" ${ORVEL_DPKG_BUILDFLAGS} --get ${kind}
            OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE
            COMMAND_ERROR_IS_FATAL ANY)
        separate_arguments(flags UNIX_COMMAND "${flags}")
        if(kind STREQUAL "LDFLAGS")
            add_link_options(${flags})
        else()
            add_compile_options(${flags})
        endif()
    endforeach()
endif()
