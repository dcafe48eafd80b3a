# The Debian package: `cpack -G DEB` in the build folder (./scripts/package does it all).
# Included from the top folder, after everything that installs, so that it packs all of it.
set(CPACK_PACKAGE_NAME vrk-editor)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The author of the Vorrkan Tournament Editor")
set(CPACK_PACKAGE_CONTACT "Vorrkan Tournament Editor <tournament-editor@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "tournament editor for the robot fighting game Vorrkan")
# Read here: CPack would escape the apostrophes of the file for XML.
file(READ ${CMAKE_CURRENT_LIST_DIR}/description.txt CPACK_PACKAGE_DESCRIPTION)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# Not "games": that section is for games themselves, installed in /usr/games.
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt opens its windows through a plugin, which the libraries' dependencies do not name.
set(CPACK_DEBIAN_PACKAGE_DEPENDS qt6-qpa-plugins)
# The windows are laid out for Arial; Liberation Sans has its measures.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS fonts-liberation2)
# The game's compiler tools are DOS and Windows programs.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "dosbox, wine")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The same folder modes whatever the umask of the one who builds.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(CPack)
