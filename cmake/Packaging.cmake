# The Debian package (cpack -G DEB): the programs and everything data/ installs, with the
# libraries they link computed by dpkg-shlibdeps.
set(CPACK_PACKAGE_NAME kvrplayer)
set(CPACK_PACKAGE_VENDOR "kvrplayer developers")
set(CPACK_PACKAGE_CONTACT "kvrplayer developers <kvrplayer@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Player for Korvander multimedia projects")
set(CPACK_PACKAGE_DESCRIPTION
    "Plays presentations, kiosks and small games made with the Korvander authoring tool: .kvp\n"
    "project documents and Windows standalone executables that carry a project.")
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fluid-soundfont-gm, xdg-desktop-portal | zenity | kdialog")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "wine")
set(CPACK_STRIP_FILES ON)
include(CPack)
