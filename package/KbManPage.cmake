# Writes the man page orvel-kb(1) from the tool's own help, so that the two cannot drift: help2man makes the page
# of 'orvel-kb --help' and '--version', and each command's '--help' becomes its part of COMMANDS.
# cmake -DTOOL=orvel-kb -DHELP2MAN=help2man -DINCLUDE=orvel-kb.h2m -DEPOCH=seconds -DOUT=orvel-kb.1 -P KbManPage.cmake

function(run_tool out)
    execute_process(COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0 ${TOOL} ${ARGN}
        OUTPUT_VARIABLE text RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "${TOOL} ${ARGN} ended with ${status}")
    endif()
    set(${out} "${text}" PARENT_SCOPE)
endfunction()

# Plain text as roff that is shown line for line, as the help shows it in a terminal: backslashes escaped, hyphens
# as minus signs (so that options can be copied from the page), a line that begins with a dot or a quote kept from
# being read as a request.
function(as_roff out text)
    string(REPLACE "\\" "\\e" text "${text}")
    string(REPLACE "-" "\\-" text "${text}")
    string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" text "${text}")
    set(${out} "${text}" PARENT_SCOPE)
endfunction()

# The commands are the lines of the tool's help under "Commands:", each beginning with two blanks and the name.
run_tool(help --help)
string(REGEX MATCH "\nCommands:\n(  [^\n]*\n)+" listed "${help}")
string(REGEX MATCHALL "\n  [a-z0-9]+" names "${listed}")
if(NOT names)
    message(FATAL_ERROR "${TOOL} --help lists no commands")
endif()

set(commands "[COMMANDS]\nEach command's own help, as 'orvel\\-kb COMMAND \\-\\-help' prints it.\n")
foreach(name IN LISTS names)
    string(STRIP "${name}" name)
    run_tool(text ${name} --help)
    as_roff(text "${text}")
    string(APPEND commands ".SS ${name}\n.nf\n${text}.fi\n")
endforeach()
get_filename_component(folder "${OUT}" DIRECTORY)
set(commandsFile "${folder}/orvel-kb-commands.h2m")
file(WRITE "${commandsFile}" "${commands}")

# The page's date is the release's, not the build's, so two builds give the same page.
execute_process(
    COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${EPOCH} LC_ALL=C.UTF-8 ASAN_OPTIONS=detect_leaks=0
        ${HELP2MAN} --no-info --section=1 --include=${commandsFile} --include=${INCLUDE} --output=${OUT} ${TOOL}
    RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "help2man could not write ${OUT}")
endif()
