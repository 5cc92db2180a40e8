# What makes an installed Tessavo a desktop program: the menu entry, the icon, the AppStream data,
# the manual pages and the shell completion; then the Debian package (cpack -G DEB, made by
# scripts/package). The programs, langs.ini and the user guide are installed by src/app, where
# their targets are defined.
#
# The layout under the prefix is fixed: bin/ for the programs and share/ beside it, because the
# programs find their data from their own folder (platform/StandardPaths.cpp: bin/../share/tessavo;
# forms/Main.cpp: bin/../share/doc/tessavo).

set(TESSAVO_RELEASE_DATE "2026-12-12")
set(TESSAVO_APP_ID "io.github.tessavo.Tessavo")
set(TESSAVO_HOMEPAGE "https://tessavo.github.io" CACHE STRING
    "The project's web site, named in the package and the AppStream data; the pictures of docs/screenshots are published under screenshots/ there")

set(packaging ${PROJECT_SOURCE_DIR}/packaging)
set(generated ${PROJECT_BINARY_DIR}/packaging)

# The command line program: its manual page and its bash completion.
configure_file(${PROJECT_SOURCE_DIR}/docs/man/tessavo-cli.1.in ${generated}/tessavo-cli.1 @ONLY)
install(FILES ${generated}/tessavo-cli.1 DESTINATION share/man/man1)
install(FILES ${packaging}/tessavo-cli.bash-completion
        DESTINATION share/bash-completion/completions RENAME tessavo-cli)

# The desktop program: its menu entry, icon, AppStream data and manual page.
if(TESSAVO_BUILD_GUI)
  configure_file(${PROJECT_SOURCE_DIR}/docs/man/tessavo.1.in ${generated}/tessavo.1 @ONLY)
  configure_file(${packaging}/${TESSAVO_APP_ID}.metainfo.xml.in
                 ${generated}/${TESSAVO_APP_ID}.metainfo.xml @ONLY)
  install(FILES ${generated}/tessavo.1 DESTINATION share/man/man1)
  install(FILES ${packaging}/tessavo.desktop DESTINATION share/applications)
  install(FILES ${packaging}/tessavo.svg DESTINATION share/icons/hicolor/scalable/apps)
  install(FILES ${generated}/${TESSAVO_APP_ID}.metainfo.xml DESTINATION share/metainfo)
endif()

# The Debian package. Its dependencies are found from the shared libraries the programs link
# (dpkg-shlibdeps), plus Qt's platform plugins, which the desktop program loads at run time.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tessavo)
set(CPACK_PACKAGE_VENDOR Tessavo)
set(CPACK_PACKAGE_CONTACT "Tessavo developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "sort photos and videos into folders by the day they were taken")
# The summary is the Description's first line; this is the long text below it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Tessavo dates every photo and video by the capture time its metadata records
(Exif, XMP, IPTC), else by a date in its content, its name or its file times,
drops byte-identical duplicates and copies each file into a folder tree
described with placeholders. The package holds the desktop program (tessavo)
and the command-line program (tessavo-cli).")
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${TESSAVO_HOMEPAGE})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
if(TESSAVO_BUILD_GUI)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS qt6-qpa-plugins)
endif()
include(CPack)
