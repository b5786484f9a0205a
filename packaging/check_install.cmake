# Runs `cmake --install` into a fresh prefix and checks what lands there.
# Called by the install_layout test with BUILD_DIR, PREFIX and the installed
# paths relative to the prefix (PROGRAM, DESKTOP_ENTRY, ICON), plus the sources
# of the entry and the icon to compare against.
foreach(var BUILD_DIR PREFIX PROGRAM DESKTOP_ENTRY DESKTOP_ENTRY_SOURCE ICON ICON_SOURCE)
    if(NOT DEFINED ${var})
        message(FATAL_ERROR "check_install.cmake needs -D${var}=...")
    endif()
endforeach()

# Left-overs of an earlier run must not make a broken install look complete.
file(REMOVE_RECURSE ${PREFIX})

execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "cmake --install failed: ${status}")
endif()

set(problems "")
foreach(path PROGRAM DESKTOP_ENTRY ICON)
    if(NOT EXISTS ${PREFIX}/${${path}} OR IS_DIRECTORY ${PREFIX}/${${path}})
        string(APPEND problems "  missing: ${${path}}\n")
    endif()
endforeach()

# The program must be runnable by everyone; the data files are copied as they are.
if(EXISTS ${PREFIX}/${PROGRAM})
    execute_process(COMMAND test -x ${PREFIX}/${PROGRAM} RESULT_VARIABLE not_executable)
    if(NOT not_executable EQUAL 0)
        string(APPEND problems "  not executable: ${PROGRAM}\n")
    endif()
endif()
foreach(pair "DESKTOP_ENTRY;DESKTOP_ENTRY_SOURCE" "ICON;ICON_SOURCE")
    list(GET pair 0 installed)
    list(GET pair 1 source)
    if(EXISTS ${PREFIX}/${${installed}})
        file(SHA256 ${PREFIX}/${${installed}} got)
        file(SHA256 ${${source}} want)
        if(NOT got STREQUAL want)
            string(APPEND problems "  differs from its source: ${${installed}}\n")
        endif()
    endif()
endforeach()

if(problems)
    message(FATAL_ERROR "install into ${PREFIX} is incomplete:\n${problems}")
endif()
message(STATUS "installed into ${PREFIX}: ${PROGRAM}, ${DESKTOP_ENTRY}, ${ICON}")
