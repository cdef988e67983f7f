# Installing and packaging, for every program the build makes: the editor (ui/) and any other
# target that brings its own install(TARGETS ...) rule lands in the same package. Included
# last from the top-level CMakeLists.txt, after every target exists.
#
# Layouts:
#   Linux (cmake --install, and the Debian package under /usr):
#     bin/quorvex-pal                          the editor
#     share/quorvex-pal/*.DAT                  its label files, found relative to the program
#                                              (rom/label_file.h: StandardLabelDirs)
#     share/applications/, share/metainfo/,    desktop entry, AppStream data, icon theme,
#     share/icons/hicolor/, share/man/man1/,   man page, copyright and changelog
#     share/doc/quorvex-pal/
#   Windows (a portable folder): the programs with their label files beside them.

include(GNUInstallDirs)
# Directories made by the install step are 0755 whatever the umask, as packages expect.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(QVP_PACKAGING_DIR ${PROJECT_SOURCE_DIR}/packaging)

if(WIN32)
  # ---- Windows: a portable folder, packed as a ZIP --------------------------------------
  # The program finds its label files in its own folder (applicationDirPath). The Qt
  # libraries and plugins still have to be put beside it (windeployqt) for a cross build.
  if(TARGET quorvex-pal)
    install(TARGETS quorvex-pal RUNTIME DESTINATION .)
    install(FILES ${QVP_LABEL_FILES} DESTINATION .)
  endif()
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_NAME quorvex-pal)
  set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
  include(CPack)
  return()
endif()

# ---- Linux: an FHS layout and a Debian package --------------------------------------------
if(TARGET quorvex-pal)
  install(TARGETS quorvex-pal RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${QVP_LABEL_FILES} DESTINATION ${CMAKE_INSTALL_DATADIR}/quorvex-pal)
  install(FILES ${QVP_PACKAGING_DIR}/quorvex-pal.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${QVP_PACKAGING_DIR}/io.github.quorvex_pal.QuorvexPal.metainfo.xml
          DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
  if(QVP_ICON_DIR)
    install(DIRECTORY ${QVP_ICON_DIR}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor)
  endif()

  # The man page and the changelog, compressed as Debian wants them: gzip -9, no name or time
  # inside, so that two builds give the same bytes.
  find_program(QVP_GZIP gzip)
  if(QVP_GZIP)
    set(compressed ${PROJECT_BINARY_DIR}/packaging)
    file(MAKE_DIRECTORY ${compressed})
    set(pages "quorvex-pal.1|quorvex-pal.1.gz" "changelog|changelog.gz")
    if(TARGET qvpal)
      list(APPEND pages "qvpal.1|qvpal.1.gz")
    endif()
    foreach(pair ${pages})
      string(REPLACE "|" ";" pair ${pair})
      list(GET pair 0 source)
      list(GET pair 1 target)
      add_custom_command(OUTPUT ${compressed}/${target}
        COMMAND ${QVP_GZIP} -9 -n -c ${QVP_PACKAGING_DIR}/${source} > ${compressed}/${target}
        DEPENDS ${QVP_PACKAGING_DIR}/${source}
        VERBATIM)
      list(APPEND compressed_files ${compressed}/${target})
    endforeach()
    add_custom_target(quorvex-pal-docs ALL DEPENDS ${compressed_files})
    install(FILES ${compressed}/quorvex-pal.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
    if(TARGET qvpal)
      install(FILES ${compressed}/qvpal.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
    endif()
    install(FILES ${compressed}/changelog.gz DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/quorvex-pal)
  endif()
  install(FILES ${QVP_PACKAGING_DIR}/copyright DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/quorvex-pal)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quorvex-pal)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Quorvex-Pal developers <quorvex-pal@users.noreply.invalid>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "palette editor for Mega Drive Sonic ROM images
Quorvex-Pal edits the color palettes of six Mega Drive Sonic games directly
in a cartridge ROM image. It recognises the game from the cartridge header,
reads the game's palette table and shows every palette as up to four rows of
sixteen swatches.

Colors are composed at the console's own precision of eight levels per
channel, whole palettes can be copied and pasted as short texts, and saving
writes only the palette bytes back into the image, keeping a valid header
checksum valid.")
if(TARGET qvpal)
  string(APPEND CPACK_DEBIAN_PACKAGE_DESCRIPTION "

The package also holds qvpal, the editor's command-line companion.")
endif()
# The libraries the programs link, found by dpkg-shlibdeps; nothing written by hand.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The desktop's own file dialog and look come with the platform-theme plugins.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
