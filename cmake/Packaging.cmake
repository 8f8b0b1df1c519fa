# The Debian package: `cpack -G DEB` in the build folder (scripts/package.sh).
# It installs the packaged programs (cmake/Programs.cmake) and the bundled
# ffmpeg, unpacked, in KV3_TOOL_INSTALL_DIR. dpkg-shlibdeps forms the
# library dependencies of both, the codec libraries ffmpeg links included;
# the package itself holds the FFmpeg libraries that ffmpeg finds there.
# The tools' folder as the copyright file names the package's files.
string(REGEX REPLACE "^/" "" KV3_TOOL_PACKAGE_FILES ${KV3_TOOL_PACKAGE_PATH})

foreach(_fact KV3_FFMPEG_LIBRARY_LIST KV3_FFMPEG_DEB_VERSION KV3_FFMPEG_DEB_VERSION_NO_EPOCH)
  get_property(${_fact} GLOBAL PROPERTY ${_fact})
endforeach()
configure_file(${CMAKE_SOURCE_DIR}/packaging/copyright.in ${CMAKE_BINARY_DIR}/packaging/copyright @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/packaging/copyright
  DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${KV3_PACKAGE_NAME})

# The libraries the programs open themselves when they first need them:
# dpkg-shlibdeps sees only what is linked.
get_property(_kv3_late_packages GLOBAL PROPERTY KV3_LATE_LIBRARY_PACKAGES)
list(REMOVE_DUPLICATES _kv3_late_packages)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${KV3_PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "KV3 Schedule Editor developers")
set(CPACK_PACKAGE_CONTACT "KV3 Schedule Editor developers <kv3-editor@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Editor for the memory cards of the KV3 school bell controller")
set(CPACK_PACKAGE_DESCRIPTION
  "Edits the bell schedule of every weekday and zone, the device settings and the music list of a KV3 controller's memory card, and cuts bell jingles out of longer recordings. Includes the kv3card command-line tool.")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX ${KV3_PACKAGE_PREFIX})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION education)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# ffmpeg's FFmpeg libraries come with the package, not from a dependency.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${KV3_TOOL_PACKAGE_PATH})
# Debug information stays in the build folder; the package carries the programs only.
set(CPACK_STRIP_FILES ON)
string(REPLACE ";" ", " CPACK_DEBIAN_PACKAGE_DEPENDS "${_kv3_late_packages}")
# Wayland sessions (Debian's GNOME) and Qt's Russian standard texts.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland, qt6-translations-l10n, pulseaudio | pipewire-pulse")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION_SUMMARY}\n ${CPACK_PACKAGE_DESCRIPTION}")
include(CPack)
