# Makes one manual page from a program's --help and --version, gzipped as Debian wants it.
# -DHELP2MAN= -DGZIP= -DPROGRAM=<program to ask> -DNAME=<one-line description>
# -DINCLUDES=<help2man include files, separated by |> -DVERSION=<version, if the program cannot
# tell>
# -DDATE=<the page's date, YYYY-MM-DD> -DOUTPUT=<page.1.gz>
# The programs must answer without a display.
set(ENV{QT_QPA_PLATFORM} offscreen)
# The release date, not the build date, so that every build makes the same page.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
    execute_process(COMMAND date -u -d "${DATE}" +%s OUTPUT_VARIABLE epoch
                    OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE result)
    if(result EQUAL 0)
        set(ENV{SOURCE_DATE_EPOCH} "${epoch}")
    endif()
endif()

set(version_option "")
execute_process(COMMAND "${PROGRAM}" --version RESULT_VARIABLE result OUTPUT_QUIET ERROR_QUIET)
if(NOT result EQUAL 0)
    # A program without --version still gets its page.
    set(version_option "--version-string=${VERSION}")
endif()

# An include file whose section the --help text has already (a line "Environment:" for
# [ENVIRONMENT]) is left out, so that the page does not say it twice.
execute_process(COMMAND "${PROGRAM}" --help OUTPUT_VARIABLE help RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "${PROGRAM} --help failed")
endif()
string(TOLOWER "${help}" help)
string(REPLACE "|" ";" includes "${INCLUDES}")
set(include_options "")
foreach(include IN LISTS includes)
    file(STRINGS "${include}" heading LIMIT_COUNT 1)
    string(TOLOWER "${heading}" heading)
    if(heading MATCHES "^\\[([a-z ]+)\\]$")
        if(help MATCHES "(^|\n)${CMAKE_MATCH_1}:[ \t]*\n")
            continue()
        endif()
    endif()
    list(APPEND include_options "--include=${include}")
endforeach()

get_filename_component(page "${OUTPUT}" NAME_WLE)
set(plain "${OUTPUT}.tmp/${page}")
file(MAKE_DIRECTORY "${OUTPUT}.tmp")
execute_process(
    COMMAND "${HELP2MAN}" --no-info --section=1 "--name=${NAME}" ${include_options}
            ${version_option} "--output=${plain}" "${PROGRAM}"
    RESULT_VARIABLE result ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "help2man failed on ${PROGRAM}:\n${errors}")
endif()
# help2man makes sections of a few headings only; the --help text's "Exit status:" becomes the
# page's EXIT STATUS, where it stands: after the options, as manual pages have it.
file(READ "${plain}" text)
string(REPLACE ".SS \"Exit status:\"" ".SH \"EXIT STATUS\"" text "${text}")
file(WRITE "${plain}" "${text}")
execute_process(COMMAND "${GZIP}" -9n -f "${plain}" RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "gzip failed on ${plain}")
endif()
file(RENAME "${plain}.gz" "${OUTPUT}")
file(REMOVE_RECURSE "${OUTPUT}.tmp")
