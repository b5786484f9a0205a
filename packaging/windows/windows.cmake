# SPDX-License-Identifier: GPL-3.0-or-later
# wixa for 64-bit Windows: the program with its icon and version resources
# and no console, the Qt and MinGW libraries it runs with beside it, and an
# installer (NSIS) and a portable zip of the same files. Included by
# packaging/CMakeLists.txt in a Windows build (scripts/windows), after ui/,
# which defines the `wixa` target and renders the icons.

# No console window. Qt's entry point then wraps main(), which the
# library's precompiled headers were not built for: main.cpp goes without.
set_target_properties(wixa PROPERTIES WIN32_EXECUTABLE ON DISABLE_PRECOMPILE_HEADERS ON)

# The icon: a 32 x 32 picture in 16 colours, as the game's icon was first
# drawn, and the sizes Windows shows today, 256 stored as PNG.
set(icons ${CMAKE_CURRENT_BINARY_DIR}/windows-icons)
set(WIXA_ICO ${CMAKE_CURRENT_BINARY_DIR}/wixa.ico)
set(classic ${CMAKE_CURRENT_SOURCE_DIR}/icons/wixa-16colours.svg)
add_custom_command(
    OUTPUT ${icons}/32-16colours.png
    COMMAND wixa-render-icon ${classic} ${icons} 32/16
    DEPENDS wixa-render-icon ${classic}
    VERBATIM)
find_program(ICOTOOL icotool REQUIRED)
list(GET WIXA_ICON_PNGS 0 any)
get_filename_component(rendered ${any} DIRECTORY)
add_custom_command(
    OUTPUT ${WIXA_ICO}
    COMMAND ${ICOTOOL} -c -o ${WIXA_ICO} -b 4 ${icons}/32-16colours.png -b 32 ${rendered}/16.png ${rendered}/24.png
        ${rendered}/32.png ${rendered}/48.png -r ${rendered}/256.png
    DEPENDS ${icons}/32-16colours.png ${WIXA_ICON_PNGS}
    COMMENT "Making the Windows icon"
    VERBATIM)

# The version resource names the release's date, from the changelog.
file(STRINGS ${CMAKE_CURRENT_SOURCE_DIR}/changelog signature REGEX "^ -- " LIMIT_COUNT 1)
string(REGEX MATCH "[0-9]+ [A-Z][a-z]+ [0-9][0-9][0-9][0-9]" WIXA_RELEASE_DATE "${signature}")
configure_file(${CMAKE_CURRENT_LIST_DIR}/wixa.rc.in ${CMAKE_CURRENT_BINARY_DIR}/wixa.rc @ONLY)
target_sources(wixa PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/wixa.rc)
add_custom_target(wixa_windows_icon DEPENDS ${WIXA_ICO})
add_dependencies(wixa wixa_windows_icon)
set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/wixa.rc TARGET_DIRECTORY wixa PROPERTIES OBJECT_DEPENDS ${WIXA_ICO})

# --- What is installed: one folder, the program at its top ---------------------
install(TARGETS wixa RUNTIME DESTINATION .)
get_target_property(qt_core Qt6::Core IMPORTED_LOCATION_RELEASE)
get_filename_component(qt_bin ${qt_core} DIRECTORY)
get_filename_component(qt_prefix ${qt_bin} DIRECTORY)
install(FILES ${qt_bin}/Qt6Core.dll ${qt_bin}/Qt6Gui.dll ${qt_bin}/Qt6Widgets.dll DESTINATION .)
# Qt looks for its plugins beside the program: the Windows platform and the
# native (Vista) style.
install(FILES ${qt_prefix}/plugins/platforms/qwindows.dll DESTINATION platforms)
install(FILES ${qt_prefix}/plugins/styles/qwindowsvistastyle.dll DESTINATION styles)
# MinGW's C++ runtime, as the compiler that built the program has it.
foreach(runtime libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${runtime}
                    OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT IS_ABSOLUTE "${path}")
        # winpthread lives in the MinGW root, which the compiler does not search for DLLs.
        set(path ${CMAKE_FIND_ROOT_PATH}/lib/${runtime})
    endif()
    if(NOT EXISTS "${path}")
        message(FATAL_ERROR "MinGW's ${runtime} not found")
    endif()
    install(FILES ${path} DESTINATION .)
endforeach()
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/copyright DESTINATION . RENAME COPYRIGHT.txt)
# The libraries as installed, without the symbols and debugging sections
# they come with (MinGW's C++ runtime is 23 MB with them, 2 without);
# Windows reads what a DLL offers from its export table alone.
install(CODE "
    file(GLOB_RECURSE libraries \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/*.dll\")
    execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-unneeded \${libraries} COMMAND_ERROR_IS_FATAL ANY)
")

# --- The installer and the zip -------------------------------------------------
set(CPACK_GENERATOR NSIS ZIP)
set(CPACK_PACKAGE_NAME wixa)
set(CPACK_PACKAGE_VENDOR "The wixa developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Reversi for two players at one window")
set(CPACK_PACKAGE_INSTALL_DIRECTORY WIXA)
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY WIXA)
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_CURRENT_SOURCE_DIR}/copyright)
# The Start menu's entry: the program and its name there.
set(CPACK_PACKAGE_EXECUTABLES wixa WIXA)
set(CPACK_NSIS_PACKAGE_NAME WIXA)
set(CPACK_NSIS_DISPLAY_NAME WIXA)
# A 64-bit installer, for a 64-bit program: it installs into the 64-bit
# Program Files and registers it in the 64-bit registry, and runs where
# 32-bit programs do not (a Wine without its 32-bit half).
set(CPACK_NSIS_DEFINES "Target amd64-unicode")
set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
set(CPACK_NSIS_MUI_ICON ${WIXA_ICO})
set(CPACK_NSIS_MUI_UNIICON ${WIXA_ICO})
set(CPACK_NSIS_INSTALLED_ICON_NAME wixa.exe)
set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
set(CPACK_NSIS_MANIFEST_DPI_AWARE ON)
set(CPACK_NSIS_CONTACT "wixa@users.noreply.github.com")
set(CPACK_NSIS_URL_INFO_ABOUT https://github.com/wixa/wixa)
# wixa-1.0-win64-setup.exe and wixa-1.0-win64.zip.
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/cpack-names.cmake)
set(CPACK_PACKAGE_FILE_NAME wixa-${PROJECT_VERSION}-win64)
set(CPACK_STRIP_FILES ON)
set(CPACK_VERBATIM_VARIABLES ON)
include(CPack)
