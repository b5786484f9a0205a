# SPDX-License-Identifier: GPL-3.0-or-later
# The program's icon: one drawn SVG, and the PNG sizes a desktop asks for,
# rendered from it at build time. The window uses the same PNGs, so the
# taskbar and the menu show the same picture at every scale.
find_program(RSVG_CONVERT rsvg-convert REQUIRED)

set(WIXA_ICON_SOURCE ${CMAKE_CURRENT_LIST_DIR}/icons/wixa.svg)
set(WIXA_ICON_SIZES 16 22 24 32 48 64 128 256)

# Renders every size into OUTPUT_DIR as <size>.png and returns the paths in
# OUT_VAR. The outputs belong to the calling directory, which must use them.
function(wixa_render_icons output_dir out_var)
    set(pngs "")
    foreach(size IN LISTS WIXA_ICON_SIZES)
        set(png ${output_dir}/${size}.png)
        add_custom_command(
            OUTPUT ${png}
            COMMAND ${CMAKE_COMMAND} -E make_directory ${output_dir}
            COMMAND ${RSVG_CONVERT} --width=${size} --height=${size} --output=${png} ${WIXA_ICON_SOURCE}
            DEPENDS ${WIXA_ICON_SOURCE}
            COMMENT "Rendering the ${size} x ${size} icon"
            VERBATIM)
        list(APPEND pngs ${png})
    endforeach()
    set(${out_var} ${pngs} PARENT_SCOPE)
endfunction()
