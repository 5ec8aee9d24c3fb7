# desktop_exec(OUT PATH): PATH as the program of a desktop entry's Exec key, quoted for any
# path: inside double quotes a backslash goes before \ " ` and $; then, as in every string
# value, each backslash is doubled; and a % is written %% so that it is no field code.
# `cmake -DDESKTOP_EXEC_PATH=PATH -P desktop-exec.cmake` prints it (for the tests).
function(desktop_exec out path)
    string(REPLACE "\\" "\\\\" path "${path}")
    string(REPLACE "\"" "\\\"" path "${path}")
    string(REPLACE "`" "\\`" path "${path}")
    string(REPLACE "$" "\\$" path "${path}")
    string(REPLACE "\\" "\\\\" path "${path}")
    string(REPLACE "%" "%%" path "${path}")
    set(${out} "\"${path}\"" PARENT_SCOPE)
endfunction()

if(DEFINED DESKTOP_EXEC_PATH)
    desktop_exec(value "${DESKTOP_EXEC_PATH}")
    execute_process(COMMAND ${CMAKE_COMMAND} -E echo "${value}")
endif()
