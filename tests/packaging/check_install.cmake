# Installs the build into a fresh folder and checks that everything a desktop needs is there.
# -DBUILD=<build folder> -DPREFIX=<scratch folder> -DEXPECTED=<paths relative to the prefix,
# separated by |>
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD}" --prefix "${PREFIX}"
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "cmake --install failed:\n${output}")
endif()
string(REPLACE "|" ";" expected "${EXPECTED}")
set(missing "")
foreach(path IN LISTS expected)
    if(NOT EXISTS "${PREFIX}/${path}")
        list(APPEND missing "${path}")
    endif()
endforeach()
file(REMOVE_RECURSE "${PREFIX}")
if(missing)
    message(FATAL_ERROR "Not installed: ${missing}")
endif()
