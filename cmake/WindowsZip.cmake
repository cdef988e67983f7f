# The Windows download of qvpal, made by CPack in the MinGW-w64 cross build:
#
#   qvpal-<version>-windows-x64.zip
#     qvpal-<version>-windows-x64/qvpal.exe, S1.DAT ... S3K.DAT, README.txt
#
# The files go in through an install component of their own, so that install rules meant for
# other layouts (the Linux one) stay out of the archive.
if(NOT TARGET qvpal)
  message(STATUS "No qvpal in this build: no Windows ZIP")
  return()
endif()

set(QVP_ZIP_COMPONENT windows_zip)
install(TARGETS qvpal RUNTIME DESTINATION . COMPONENT ${QVP_ZIP_COMPONENT})
install(FILES ${QVP_LABEL_FILES} DESTINATION . COMPONENT ${QVP_ZIP_COMPONENT})

# The text with CR LF line ends, as every Windows editor shows them.
file(READ ${PROJECT_SOURCE_DIR}/packaging/windows/README.txt QVP_ZIP_README)
string(CONFIGURE "${QVP_ZIP_README}" QVP_ZIP_README @ONLY)
string(REPLACE "\n" "\r\n" QVP_ZIP_README "${QVP_ZIP_README}")
file(WRITE ${PROJECT_BINARY_DIR}/windows-zip/README.txt "${QVP_ZIP_README}")
install(FILES ${PROJECT_BINARY_DIR}/windows-zip/README.txt DESTINATION .
        COMPONENT ${QVP_ZIP_COMPONENT})

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME qvpal)
set(CPACK_PACKAGE_VENDOR "Quorvex-Pal")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME qvpal-${PROJECT_VERSION}-windows-x64)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL ${QVP_ZIP_COMPONENT})
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_ARCHIVE_FILE_NAME ${CPACK_PACKAGE_FILE_NAME})
set(CPACK_STRIP_FILES ON)
include(CPack)
