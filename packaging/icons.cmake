# SPDX-License-Identifier: GPL-3.0-or-later
# The program's icon: one drawn SVG, and the PNG sizes a desktop asks for,
# rendered from it at build time by a small tool on Qt's SVG renderer. The
# window uses the same PNGs, so the taskbar and the menu show the same
# picture at every scale.
find_package(Qt6 REQUIRED COMPONENTS Svg)

set(WIXA_ICON_SOURCE ${CMAKE_CURRENT_LIST_DIR}/icons/wixa.svg)
set(WIXA_ICON_SIZES 16 22 24 32 48 64 128 256)

add_executable(wixa-render-icon ${CMAKE_CURRENT_LIST_DIR}/render_icon.cpp)
target_link_libraries(wixa-render-icon PRIVATE Qt6::Svg Qt6::Gui)
# A build tool, never installed: the sanitizers only slow it down.
target_compile_options(wixa-render-icon PRIVATE -fno-sanitize=all)
target_link_options(wixa-render-icon PRIVATE -fno-sanitize=all)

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
