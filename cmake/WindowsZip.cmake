# The Windows download, made by CPack in the MinGW-w64 cross build:
#
#   quorvex-pal-<version>-windows-x64.zip
#     quorvex-pal-<version>-windows-x64/
#       quorvex-pal.exe        the editor (when this build has Qt), statically linked
#       qvpal.exe              the command-line program
#       S1.DAT ... S3K.DAT     the label files
#       README.txt             what the programs are and where per-user label files go
#       LICENSE.txt            the project's licence (GPL-3.0-or-later)
#       QT-LICENSE.txt         Qt's licence, and the exact Qt source and options used
#       qt-licenses/           the full texts for Qt and the libraries bundled in it
#
# The files go in through an install component of their own, so that install rules meant for
# other layouts (the Linux one) stay out of the archive. Every text has CR LF line ends, as
# every Windows editor shows them.
if(NOT TARGET qvpal)
  message(STATUS "No qvpal in this build: no Windows ZIP")
  return()
endif()

set(QVP_ZIP_COMPONENT windows_zip)
set(QVP_ZIP_TEXT_DIR ${PROJECT_BINARY_DIR}/windows-zip)

# Writes a text file for the ZIP with CR LF line ends; @VAR@ are replaced when CONFIGURE is given.
function(qvp_zip_text source destination)
  file(READ ${source} text)
  if(ARGN STREQUAL "CONFIGURE")
    string(CONFIGURE "${text}" text @ONLY)
  endif()
  string(REPLACE "\r\n" "\n" text "${text}")
  string(REPLACE "\n" "\r\n" text "${text}")
  file(WRITE ${QVP_ZIP_TEXT_DIR}/${destination} "${text}")
  get_filename_component(folder ${destination} DIRECTORY)
  install(FILES ${QVP_ZIP_TEXT_DIR}/${destination} DESTINATION ./${folder}
          COMPONENT ${QVP_ZIP_COMPONENT})
endfunction()

install(TARGETS qvpal RUNTIME DESTINATION . COMPONENT ${QVP_ZIP_COMPONENT})
install(FILES ${QVP_LABEL_FILES} DESTINATION . COMPONENT ${QVP_ZIP_COMPONENT})

if(TARGET quorvex-pal)
  set(QVP_ZIP_HAS_EDITOR ON)
  install(TARGETS quorvex-pal RUNTIME DESTINATION . COMPONENT ${QVP_ZIP_COMPONENT})
  set(QVP_ZIP_PROGRAMS "quorvex-pal.exe and qvpal.exe")
else()
  set(QVP_ZIP_HAS_EDITOR OFF)
  set(QVP_ZIP_PROGRAMS "qvpal.exe")
endif()

# README.txt: the editor's part only when the editor is in the ZIP.
file(READ ${PROJECT_SOURCE_DIR}/packaging/windows/README.txt readme)
if(QVP_ZIP_HAS_EDITOR)
  string(REGEX REPLACE "<editor>\n?" "" readme "${readme}")
  string(REGEX REPLACE "</editor>\n?" "" readme "${readme}")
else()
  string(REGEX REPLACE "<editor>[^<]*</editor>\n?" "" readme "${readme}")
endif()
file(WRITE ${QVP_ZIP_TEXT_DIR}/README.txt.in "${readme}")
qvp_zip_text(${QVP_ZIP_TEXT_DIR}/README.txt.in README.txt CONFIGURE)
qvp_zip_text(${PROJECT_SOURCE_DIR}/LICENSE LICENSE.txt)

if(QVP_ZIP_HAS_EDITOR)
  # What Qt this is, from the stamp scripts/build-qt-windows.sh leaves in the Qt it built.
  set(qt_stamp ${QVP_QT_WINDOWS_DIR}/quorvex-pal-qt.stamp)
  set(qt_notices ${QVP_QT_WINDOWS_DIR}/share/quorvex-pal-notices)
  if(EXISTS ${qt_stamp})
    file(READ ${qt_stamp} QVP_QT_BUILD)
  else()
    set(QVP_QT_BUILD "Qt ${Qt6_VERSION} from ${QVP_QT_WINDOWS_DIR} (not built by build-qt-windows.sh)\n")
  endif()
  qvp_zip_text(${PROJECT_SOURCE_DIR}/packaging/windows/QT-LICENSE.txt QT-LICENSE.txt CONFIGURE)
  if(IS_DIRECTORY ${qt_notices})
    file(GLOB_RECURSE notice_files RELATIVE ${qt_notices} ${qt_notices}/*)
    foreach(notice IN LISTS notice_files)
      get_filename_component(notice_name ${notice} NAME)
      get_filename_component(notice_dir ${notice} DIRECTORY)
      if(notice_name MATCHES "\\.txt$")
        qvp_zip_text(${qt_notices}/${notice} qt-licenses/${notice})
      else()
        qvp_zip_text(${qt_notices}/${notice} qt-licenses/${notice}.txt)
      endif()
    endforeach()
  else()
    message(WARNING "No Qt licence texts in ${qt_notices}: the ZIP will lack qt-licenses/")
  endif()
endif()

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME quorvex-pal)
set(CPACK_PACKAGE_VENDOR "Quorvex-Pal")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME quorvex-pal-${PROJECT_VERSION}-windows-x64)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL ${QVP_ZIP_COMPONENT})
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_ARCHIVE_FILE_NAME ${CPACK_PACKAGE_FILE_NAME})
set(CPACK_STRIP_FILES ON)
include(CPack)
