# The Debian package: `cpack -G DEB` in the build folder (scripts/package.sh does the whole
# build). Included by the top-level CMakeLists, where CPack has to be.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME bildsiegel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${BILDSIEGEL_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "put a watermark on many photos at once")

# CPack puts the summary in front as the synopsis line.
set(CPACK_PACKAGE_DESCRIPTION
    "Bildsiegel lays one picture, the watermark, onto many photographs at once:\nchoose the photos in a folder tree and thumbnail grid, choose a watermark,\nset its place, visibility, size and shadow, compare before and after, and\nwrite every photo into an output folder without ever overwriting a file.\nThe command-line tool bildsiegel-cli does the same for scripts.")
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded at run time, so dpkg-shlibdeps cannot see them: the X11/Wayland platform plugins,
# and the TIFF and WebP readers and writers.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, qt6-image-formats-plugins")
# Qt's own dialogs in the user's language, and a font with the emoji a text mark may hold
# (without one they come out as empty boxes): text marks are drawn as outlines, which
# Symbola has; a colour emoji font gives the window's own fields their emoji.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n, fonts-symbola, fonts-noto-color-emoji")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(CPack)
