# The Qt that wixa for the browser links: Debian's qt6-base source, built
# for WebAssembly with Debian's emscripten as static libraries, optimised
# for size, with only what the game uses. Read by scripts/web as CMake's
# initial cache; the built Qt is kept under a key made of the source's
# version, emscripten's and this folder's Qt settings and patches, so a
# change here builds a Qt of its own.
set(CMAKE_BUILD_TYPE Release CACHE STRING "")
set(QT_QMAKE_TARGET_MKSPEC wasm-emscripten CACHE STRING "")
set(BUILD_SHARED_LIBS OFF CACHE BOOL "")
set(QT_BUILD_EXAMPLES OFF CACHE BOOL "")
set(QT_BUILD_TESTS OFF CACHE BOOL "")
set(QT_BUILD_TOOLS_WHEN_CROSSCOMPILING OFF CACHE BOOL "")
set(QT_GENERATE_SBOM OFF CACHE BOOL "")

# Features are named here as Qt's configure names them; their CMake
# variables have underscores for the hyphens.

# Every byte of the program crosses the network on a first visit, and the
# game does nothing a faster Qt would show: -Oz over Qt's own -O2.
set(FEATURE_optimize_size ON CACHE BOOL "")

# Modules the game does not use. OpenGL stays: Qt 6.8's wasm platform
# builds its backing store, which every raster window draws through, only
# with it.
foreach(module concurrent dbus network printsupport sql testlib xml)
    set(FEATURE_${module} OFF CACHE BOOL "")
endforeach()

# The game reads no image files but the PNG icons built into it: no GIF,
# JPEG, ICO, BMP, PPM or XBM readers (XPM stays, the styles draw their
# standard pixmaps from it), and no animated images.
foreach(feature gif jpeg ico imageformat_bmp imageformat_ppm imageformat_xbm movie)
    string(REPLACE "-" "_" feature ${feature})
    set(FEATURE_${feature} OFF CACHE BOOL "")
endforeach()

# Text the game never reads or writes: Markdown, ODF, PDF.
foreach(feature textmarkdownreader textmarkdownwriter textodfwriter pdf)
    string(REPLACE "-" "_" feature ${feature})
    set(FEATURE_${feature} OFF CACHE BOOL "")
endforeach()

# Widgets the form and its message boxes never show, and style sheets,
# which the game does not set. Each would be linked even so: the
# accessibility factory names every widget class that Qt builds, the line
# edit reaches the item views through its completer, and the style draws
# every control it knows.
foreach(feature style-stylesheet calendarwidget colordialog filedialog fontdialog fontcombobox
        wizard mdiarea dockwidget columnview datawidgetmapper undoview keysequenceedit lcdnumber
        dial splashscreen commandlinkbutton datetimeedit toolbox syntaxhighlighter graphicsview
        graphicseffect treewidget tablewidget textbrowser progressdialog inputdialog errormessage
        sizegrip whatsthis undocommand undostack undogroup filesystemmodel fscompleter
        desktopservices systemtrayicon sessionmanager
        itemviews listview tableview treeview listwidget completer combobox
        mainwindow menubar toolbar tabwidget tabbar statusbar splitter groupbox radiobutton spinbox
        progressbar rubberband scroller formlayout stackedwidget statustip)
    string(REPLACE "-" "_" feature ${feature})
    set(FEATURE_${feature} OFF CACHE BOOL "")
endforeach()

# The game draws no named colours, no pictures, no image's text, and opens
# no files whose type Qt's MIME database would tell. (Regular expressions
# stay: Qt 6.8's core always asks for PCRE2, and builds its own copy only
# for them; so does drag and drop, which the wasm platform always builds.)
foreach(feature colornames picture image_text image_heuristic_mask mimetype-database gestures)
    string(REPLACE "-" "_" feature ${feature})
    set(FEATURE_${feature} OFF CACHE BOOL "")
endforeach()

# Rich text: the form's labels and fields, and the message boxes, show
# plain text only; no style sheets, no text editor, no menus (the fields'
# right-click menu is all they would bring), and no QSettings (the game
# keeps nothing). The MIME database goes with the XML reader it needs.
# (The Windows style stays: every widget includes the style-sheet style's
# header, which needs it, even where style sheets are off.)
foreach(feature texthtmlparser cssparser textedit menu contextmenu settings mimetype
        xmlstream xmlstreamreader xmlstreamwriter)
    string(REPLACE "-" "_" feature ${feature})
    set(FEATURE_${feature} OFF CACHE BOOL "")
endforeach()

# Core services a page has no use for: processes, shared memory and
# semaphores, plug-in libraries, other calendars, watching files.
foreach(feature process sharedmemory systemsemaphore library jalalicalendar islamiccivilcalendar
        hijricalendar filesystemwatcher permissions)
    string(REPLACE "-" "_" feature ${feature})
    set(FEATURE_${feature} OFF CACHE BOOL "")
endforeach()
