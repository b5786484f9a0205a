# Read by CPack for each generator: the installer is named as Windows
# programs' installers are, the zip after the folder it holds.
if(CPACK_GENERATOR STREQUAL "NSIS")
    set(CPACK_PACKAGE_FILE_NAME "${CPACK_PACKAGE_FILE_NAME}-setup")
endif()
