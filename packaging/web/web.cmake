# SPDX-License-Identifier: GPL-3.0-or-later
# wixa in the browser: the font the page draws with, and the site. Included
# by packaging/ for a WebAssembly build (scripts/web makes one), after ui/
# has defined the `wixa` target.
set(WIXA_WEB_DIR ${CMAKE_CURRENT_LIST_DIR})
find_package(Python3 REQUIRED COMPONENTS Interpreter)
find_program(BROTLI brotli REQUIRED)

# A browser has none of the desktop's fonts, and may have no Japanese face
# at all: the program brings its own, IPA's proportional Gothic (one of the
# faces ui/texts/fonts.h asks for), cut to the characters the program shows
# and those a player may type, and built into the program, which registers
# it before its window (ui/texts/embedded_fonts.h).
set(WIXA_WEB_FONT /usr/share/fonts/opentype/ipafont-gothic/ipagp.ttf CACHE FILEPATH
    "The TrueType face the web build cuts its font from")
file(GLOB_RECURSE text_sources CONFIGURE_DEPENDS
    ${PROJECT_SOURCE_DIR}/ui/*.h ${PROJECT_SOURCE_DIR}/ui/*.cpp)
set(font_dir ${CMAKE_CURRENT_BINARY_DIR}/web-font)
add_custom_command(
    OUTPUT ${font_dir}/chars.txt
    COMMAND ${CMAKE_COMMAND} -E make_directory ${font_dir}
    COMMAND Python3::Interpreter ${WIXA_WEB_DIR}/font_chars.py ${font_dir}/chars.txt ${text_sources}
    DEPENDS ${WIXA_WEB_DIR}/font_chars.py ${text_sources}
    COMMENT "Listing the characters of the program's texts"
    VERBATIM)
# No hinting: the program draws its texts unhinted (fonts.h), and the
# hinting programs are a third of the face. The .notdef glyph keeps its
# outline, so a character outside the cut shows as a box, never as nothing.
add_custom_command(
    OUTPUT ${font_dir}/IPAPGothic.ttf
    COMMAND Python3::Interpreter -m fontTools.subset ${WIXA_WEB_FONT}
        --unicodes-file=${font_dir}/chars.txt --output-file=${font_dir}/IPAPGothic.ttf
        --no-hinting --notdef-outline
    DEPENDS ${font_dir}/chars.txt ${WIXA_WEB_FONT}
    COMMENT "Cutting the page's font to those characters"
    VERBATIM)
qt_add_resources(wixa "webfont" PREFIX "/wixa-fonts" BASE ${font_dir} FILES ${font_dir}/IPAPGothic.ttf)

# The program's link, after Qt's own options (emscripten takes the last of
# a setting given twice):
# - the memory a page gives it: it starts with what a game needs (most of
#   it Qt's start-up; Qt's default is 50 MB) and may grow;
# - -Oz for binaryen's optimiser over the whole program, the smallest
#   download (the game's own code is compiled -Oz too).
# No link-time optimisation: measured with a Qt built as bitcode, it took
# 33 KB (1.5 %) off the brotli download and added a minute to every link;
# ThinLTO's link left virtual calls in Qt's platform code pointing nowhere.
target_link_options(wixa PRIVATE "SHELL:-s INITIAL_MEMORY=32MB" "SHELL:-s MAXIMUM_MEMORY=256MB" -Oz)
# No code made from strings at run time: embind's calls into the page are
# then closures, not functions built with new Function, so the page's
# Content-Security-Policy needs no 'unsafe-eval' (web_app.py).
target_link_options(wixa PRIVATE "SHELL:-s DYNAMIC_EXECUTION=0")
foreach(target wixa wixa_ui wixa_core)
    target_compile_options(${target} PRIVATE -Oz)
endforeach()

# The page's icons, from the program's own: the tab's, and the one a phone
# puts on its home screen.
set(web_icon_dir ${CMAKE_CURRENT_BINARY_DIR}/web-icons)
set(web_icon_sizes 32 192 512)
set(web_icons "")
foreach(size IN LISTS web_icon_sizes)
    list(APPEND web_icons ${web_icon_dir}/${size}.png)
endforeach()
add_custom_command(
    OUTPUT ${web_icons}
    COMMAND wixa-render-icon ${WIXA_ICON_SOURCE} ${web_icon_dir} ${web_icon_sizes}
    DEPENDS wixa-render-icon ${WIXA_ICON_SOURCE}
    COMMENT "Rendering the page's icons"
    VERBATIM)
# The installed app's icons for a launcher that cuts them to a shape of its
# own, and for the home screen of iPad and iPhone (web_app.py).
set(maskable_icon_dir ${CMAKE_CURRENT_BINARY_DIR}/web-icons-maskable)
set(maskable_icons ${maskable_icon_dir}/180.png ${maskable_icon_dir}/192.png ${maskable_icon_dir}/512.png)
add_custom_command(
    OUTPUT ${maskable_icons}
    COMMAND wixa-render-icon ${WIXA_WEB_DIR}/icon-maskable.svg ${maskable_icon_dir} 180 192 512
    DEPENDS wixa-render-icon ${WIXA_WEB_DIR}/icon-maskable.svg
    COMMENT "Rendering the installed app's icons"
    VERBATIM)

# The site: our page around Qt's loader, the program, the icons, each large
# file with a brotli and a gzip copy beside it for hosts that serve them.
set(site_dir ${CMAKE_BINARY_DIR}/site)
set(site_inputs
    ${WIXA_WEB_DIR}/index.html ${WIXA_WEB_DIR}/make_site.py ${web_icons}
    ${WIXA_WEB_DIR}/web_app.py ${WIXA_WEB_DIR}/app.js ${WIXA_WEB_DIR}/sw.js ${maskable_icons}
    ${PROJECT_SOURCE_DIR}/ui/texts/texts.h)
add_custom_command(
    OUTPUT ${site_dir}/index.html
    COMMAND Python3::Interpreter ${WIXA_WEB_DIR}/make_site.py
        --out ${site_dir} --page ${WIXA_WEB_DIR}/index.html --brotli ${BROTLI}
        --program $<TARGET_FILE_DIR:wixa>/wixa.js $<TARGET_FILE_DIR:wixa>/wixa.wasm
        --loader $<TARGET_FILE_DIR:wixa>/qtloader.js
        --icons ${web_icons}
        --maskable-icons ${maskable_icons}
    DEPENDS wixa ${site_inputs}
    COMMENT "Making the site"
    VERBATIM)
add_custom_target(wixa_site ALL DEPENDS ${site_dir}/index.html)
