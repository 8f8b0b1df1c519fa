# The Debian package: `cpack -G DEB` in the build folder (scripts/package.sh).
# Its library dependencies come from dpkg-shlibdeps; the codec libraries the
# bundled ffmpeg loads are added by name, since the package builder cannot
# see into the archive embedded in the program.
get_property(_kv3_runtime_packages GLOBAL PROPERTY KV3_FFMPEG_RUNTIME_PACKAGES)
# And the libraries the program opens itself when it first needs them.
get_property(_kv3_late_packages GLOBAL PROPERTY KV3_LATE_LIBRARY_PACKAGES)
list(APPEND _kv3_runtime_packages ${_kv3_late_packages})
# ffmpeg's own libraries may need the same ones (libpulse0).
list(REMOVE_DUPLICATES _kv3_runtime_packages)
foreach(_fact KV3_FFMPEG_LIBRARY_LIST KV3_FFMPEG_DEB_VERSION KV3_FFMPEG_DEB_VERSION_NO_EPOCH)
  get_property(${_fact} GLOBAL PROPERTY ${_fact})
endforeach()

set(KV3_PACKAGE_NAME kv3-schedule-editor)
configure_file(${CMAKE_SOURCE_DIR}/packaging/copyright.in ${CMAKE_BINARY_DIR}/packaging/copyright @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/packaging/copyright
  DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${KV3_PACKAGE_NAME})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${KV3_PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "KV3 Schedule Editor developers")
set(CPACK_PACKAGE_CONTACT "KV3 Schedule Editor developers <kv3-editor@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Editor for the memory cards of the KV3 school bell controller")
set(CPACK_PACKAGE_DESCRIPTION
  "Edits the bell schedule of every weekday and zone, the device settings and the music list of a KV3 controller's memory card, and cuts bell jingles out of longer recordings. Includes the kv3card command-line tool.")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION education)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Debug information stays in the build folder; the package carries the programs only.
set(CPACK_STRIP_FILES ON)
string(REPLACE ";" ", " CPACK_DEBIAN_PACKAGE_DEPENDS "${_kv3_runtime_packages}")
# Wayland sessions (Debian's GNOME) and Qt's Russian standard texts.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland, qt6-translations-l10n, pulseaudio | pipewire-pulse")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION_SUMMARY}\n ${CPACK_PACKAGE_DESCRIPTION}")
include(CPack)
