# Empties each test's home folder and recreates its runtime folder, owner-only as the XDG rules ask.
file(GLOB homes LIST_DIRECTORIES true "${ROOT}/home-*" "${ROOT}/*/home-*")
foreach(home ${homes})
    if(IS_DIRECTORY ${home})
        file(REMOVE_RECURSE ${home})
        file(MAKE_DIRECTORY ${home}/run)
        file(CHMOD ${home}/run DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
    endif()
endforeach()
