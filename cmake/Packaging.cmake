# The Debian package: `cpack -G DEB` in the build folder (scripts/package.sh).
# It installs the packaged programs (cmake/Programs.cmake) and the bundled
# ffmpeg, unpacked, in KV3_TOOL_INSTALL_DIR. dpkg-shlibdeps forms the
# library dependencies of both, the codec libraries ffmpeg links included;
# the package itself holds the FFmpeg libraries that ffmpeg finds there.
set(KV3_PACKAGE_MAINTAINER "KV3 Schedule Editor developers <kv3-schedule-editor@kv3.org>")
# Counts packagings of one version of the program: back to 1 with every new
# project() version.
set(KV3_DEBIAN_REVISION 1)
set(_kv3_doc_dir ${CMAKE_INSTALL_DATADIR}/doc/${KV3_PACKAGE_NAME})
# The tools' folder as the copyright file names the package's files.
string(REGEX REPLACE "^/" "" KV3_TOOL_PACKAGE_FILES ${KV3_TOOL_PACKAGE_PATH})

foreach(_fact KV3_FFMPEG_LIBRARY_LIST KV3_FFMPEG_DEB_VERSION KV3_FFMPEG_DEB_VERSION_NO_EPOCH)
  get_property(${_fact} GLOBAL PROPERTY ${_fact})
endforeach()
configure_file(${CMAKE_SOURCE_DIR}/packaging/copyright.in ${CMAKE_BINARY_DIR}/packaging/copyright @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/packaging/copyright DESTINATION ${_kv3_doc_dir})

# The changelog is written by hand, one entry per packaged version; its
# latest entry must be this version's, by this maintainer, of the release
# date.
set(_kv3_changelog ${CMAKE_SOURCE_DIR}/packaging/changelog.Debian)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_kv3_changelog})
foreach(_field Version Maintainer Timestamp)
  execute_process(COMMAND dpkg-parsechangelog -l ${_kv3_changelog} -S ${_field}
    OUTPUT_VARIABLE _kv3_changelog_${_field} OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
endforeach()
execute_process(COMMAND date -u -d @${_kv3_changelog_Timestamp} +%F
  OUTPUT_VARIABLE _kv3_changelog_date OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
if(NOT _kv3_changelog_Version STREQUAL "${PROJECT_VERSION}-${KV3_DEBIAN_REVISION}"
   OR NOT _kv3_changelog_Maintainer STREQUAL KV3_PACKAGE_MAINTAINER
   OR NOT _kv3_changelog_date STREQUAL KV3_RELEASE_DATE)
  message(FATAL_ERROR "packaging/changelog.Debian begins with ${_kv3_changelog_Version} by "
    "${_kv3_changelog_Maintainer} on ${_kv3_changelog_date}; this package is "
    "${PROJECT_VERSION}-${KV3_DEBIAN_REVISION} by ${KV3_PACKAGE_MAINTAINER} on ${KV3_RELEASE_DATE}: "
    "add an entry for it.")
endif()

# Manual pages in English and Russian, and the changelog, compressed as
# Debian wants them: gzip at its best, without a name or time stamp.
set(_kv3_compressed)
function(kv3_compressed_doc source destination)
  get_filename_component(_name ${source} NAME)
  set(_out ${CMAKE_BINARY_DIR}/packaging/${destination}/${_name}.gz)
  add_custom_command(OUTPUT ${_out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/packaging/${destination}
    COMMAND sh -c "gzip -9nc \"$0\" > \"$1\"" ${source} ${_out}
    DEPENDS ${source}
    VERBATIM)
  install(FILES ${_out} DESTINATION ${destination})
  set(_kv3_compressed ${_kv3_compressed} ${_out} PARENT_SCOPE)
endfunction()

kv3_compressed_doc(${_kv3_changelog} ${_kv3_doc_dir})
foreach(_page Kv3ScheduleEditor.1 kv3card.1 ru/Kv3ScheduleEditor.1 ru/kv3card.1)
  get_filename_component(_language ${_page} DIRECTORY)
  configure_file(${CMAKE_SOURCE_DIR}/packaging/man/${_page}.in ${CMAKE_BINARY_DIR}/packaging/man/${_page} @ONLY)
  kv3_compressed_doc(${CMAKE_BINARY_DIR}/packaging/man/${_page} ${CMAKE_INSTALL_MANDIR}/${_language}/man1)
endforeach()
add_custom_target(package_docs ALL DEPENDS ${_kv3_compressed})

install(FILES ${CMAKE_SOURCE_DIR}/packaging/lintian-overrides
  DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME ${KV3_PACKAGE_NAME})

# The libraries the programs open themselves when they first need them:
# dpkg-shlibdeps sees only what is linked.
get_property(_kv3_late_packages GLOBAL PROPERTY KV3_LATE_LIBRARY_PACKAGES)
list(REMOVE_DUPLICATES _kv3_late_packages)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${KV3_PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_DEBIAN_PACKAGE_RELEASE ${KV3_DEBIAN_REVISION})
set(CPACK_PACKAGE_VENDOR "KV3 Schedule Editor developers")
set(CPACK_PACKAGE_CONTACT ${KV3_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "editor for the memory cards of KV3 school bell controllers")
# CPack puts the summary above these lines and indents them; each stays
# within 80 columns.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION [=[
Edits the bell schedule of every weekday and zone, the device settings and
the music list of a KV3 controller's memory card, and cuts bell jingles out
of longer recordings. Includes the kv3card command-line tool, and its own
copy of Debian's ffmpeg for the audio work.]=])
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
include(CPack)
