# SPDX-License-Identifier: GPL-3.0-or-later
# The program's icon: one drawn SVG, and the PNG sizes a desktop asks for,
# rendered from it at build time by a small tool on Qt's SVG renderer. The
# window uses the same PNGs, so the taskbar and the menu show the same
# picture at every scale.
set(WIXA_ICON_SOURCE ${CMAKE_CURRENT_LIST_DIR}/icons/wixa.svg)
set(WIXA_ICON_SIZES 16 22 24 32 48 64 128 256)

if(CMAKE_CROSSCOMPILING)
    # The renderer runs on the build machine: a cross build takes one built
    # for it (scripts/windows builds it with the machine's own Qt), and the
    # target's Qt needs no SVG.
    set(WIXA_ICON_RENDERER "" CACHE FILEPATH "wixa-render-icon built for the build machine")
    if(NOT EXISTS "${WIXA_ICON_RENDERER}")
        message(FATAL_ERROR "A cross build needs WIXA_ICON_RENDERER: wixa-render-icon built for this machine")
    endif()
    add_executable(wixa-render-icon IMPORTED)
    set_target_properties(wixa-render-icon PROPERTIES IMPORTED_LOCATION ${WIXA_ICON_RENDERER})
else()
    find_package(Qt6 REQUIRED COMPONENTS Svg)
    add_executable(wixa-render-icon ${CMAKE_CURRENT_LIST_DIR}/render_icon.cpp)
    target_link_libraries(wixa-render-icon PRIVATE Qt6::Svg Qt6::Gui)
    # A build tool, never installed: the sanitizers only slow it down.
    target_compile_options(wixa-render-icon PRIVATE -fno-sanitize=all)
    target_link_options(wixa-render-icon PRIVATE -fno-sanitize=all)
endif()

# Renders every size into OUTPUT_DIR as <size>.png and returns the paths in
# OUT_VAR. The outputs belong to the calling directory, which must use them.
function(wixa_render_icons output_dir out_var)
    set(pngs "")
    foreach(size IN LISTS WIXA_ICON_SIZES)
        list(APPEND pngs ${output_dir}/${size}.png)
    endforeach()
    add_custom_command(
        OUTPUT ${pngs}
        COMMAND wixa-render-icon ${WIXA_ICON_SOURCE} ${output_dir} ${WIXA_ICON_SIZES}
        DEPENDS wixa-render-icon ${WIXA_ICON_SOURCE}
        COMMENT "Rendering the icon at ${WIXA_ICON_SIZES}"
        VERBATIM)
    set(${out_var} ${pngs} PARENT_SCOPE)
endfunction()
