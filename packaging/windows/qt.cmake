# The Qt that wixa for Windows ships: Debian's qt6-base source, cross-built
# as shared libraries at Qt's own release optimisation, with only what the
# game uses. Read by scripts/windows as CMake's initial cache; the built Qt
# is kept under a key made of the source's version and this file, so a
# change here builds a Qt of its own.
set(CMAKE_BUILD_TYPE Release CACHE STRING "")
set(BUILD_SHARED_LIBS ON CACHE BOOL "")
set(QT_QMAKE_TARGET_MKSPEC win32-g++ CACHE STRING "")
set(QT_BUILD_EXAMPLES OFF CACHE BOOL "")
set(QT_BUILD_TESTS OFF CACHE BOOL "")
set(QT_BUILD_TOOLS_WHEN_CROSSCOMPILING OFF CACHE BOOL "")
set(QT_GENERATE_SBOM OFF CACHE BOOL "")

# No OpenGL at all, as configure's -no-opengl: turning the feature off
# alone leaves Windows' dynamic OpenGL on, which needs it.
set(INPUT_opengl no CACHE STRING "")

# Modules the game does not use.
foreach(module concurrent dbus network opengl printsupport sql testlib xml)
    set(FEATURE_${module} OFF CACHE BOOL "")
endforeach()

# Windows draws text with DirectWrite and GDI, and the game reads no image
# files but Qt's PNG: no FreeType, no GIF, JPEG or ICO plugins. Debian's
# source has no Wintab (tablets), and Direct2D is a second platform plugin;
# Qt 6.4 builds its optional DirectWrite font database only with Direct2D,
# while the platform plugin asks for it whenever DirectWrite 3 is there: the
# fonts come from GDI's database, Qt's default.
foreach(feature freetype gif jpeg ico tabletevent direct2d directwrite3 vulkan
        textodfwriter textmarkdownreader textmarkdownwriter sessionmanager)
    set(FEATURE_${feature} OFF CACHE BOOL "")
endforeach()
