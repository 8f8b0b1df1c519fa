# Describes the ffmpeg build that the editor carries along: the system's
# ffmpeg program plus exactly the FFmpeg shared libraries it links.
# Everything else ffmpeg links (codec libraries such as libmp3lame) stays the
# system's; the package's dependencies on them come from dpkg-shlibdeps,
# which sees the copy the package installs. Sets KV3_FFMPEG_FILES (paths, executable first),
# KV3_FFMPEG_TOOL_NAMES (file names in the same order) and the texts that the
# notice template uses.

find_program(KV3_FFMPEG_PROGRAM ffmpeg REQUIRED)
find_program(KV3_LDD ldd REQUIRED)

execute_process(COMMAND ${KV3_LDD} ${KV3_FFMPEG_PROGRAM}
  OUTPUT_VARIABLE _kv3_ldd RESULT_VARIABLE _kv3_rc)
if(NOT _kv3_rc EQUAL 0)
  message(FATAL_ERROR "ldd ${KV3_FFMPEG_PROGRAM} failed: ${_kv3_rc}")
endif()

# Only FFmpeg's own eight libraries: a loose "libav" would also catch
# libavc1394, which belongs to another project.
string(REPLACE "\n" ";" _kv3_ldd_lines "${_kv3_ldd}")
set(_kv3_libs)
foreach(_line IN LISTS _kv3_ldd_lines)
  if(_line MATCHES "^[ \t]*(lib(avcodec|avdevice|avfilter|avformat|avutil|swresample|swscale|postproc)\\.so\\.[0-9]+) => ([^ ]+)")
    list(APPEND _kv3_libs "${CMAKE_MATCH_1}|${CMAKE_MATCH_3}")
  endif()
endforeach()
list(SORT _kv3_libs)

if(NOT _kv3_libs)
  message(FATAL_ERROR "ldd names no FFmpeg library of ${KV3_FFMPEG_PROGRAM}")
endif()

set(KV3_FFMPEG_FILES ${KV3_FFMPEG_PROGRAM})
set(KV3_FFMPEG_TOOL_NAMES ffmpeg)
foreach(_entry IN LISTS _kv3_libs)
  string(REPLACE "|" ";" _pair "${_entry}")
  list(GET _pair 0 _name)
  list(GET _pair 1 _path)
  list(APPEND KV3_FFMPEG_TOOL_NAMES ${_name})
  list(APPEND KV3_FFMPEG_FILES ${_path})
endforeach()
list(LENGTH KV3_FFMPEG_TOOL_NAMES KV3_FFMPEG_TOOL_COUNT)

# The notice states the build as ffmpeg itself reports it.
execute_process(COMMAND ${KV3_FFMPEG_PROGRAM} -hide_banner -version
  OUTPUT_VARIABLE _kv3_version OUTPUT_STRIP_TRAILING_WHITESPACE)
string(REGEX MATCH "^ffmpeg version [^\n]*" KV3_FFMPEG_VERSION_LINE "${_kv3_version}")
string(REGEX MATCH "configuration:[^\n]*" KV3_FFMPEG_CONFIGURATION "${_kv3_version}")
string(REGEX MATCH "built with[^\n]*" KV3_FFMPEG_BUILT_WITH "${_kv3_version}")

execute_process(COMMAND dpkg-query -W -f=\${source:Version} ffmpeg
  OUTPUT_VARIABLE KV3_FFMPEG_DEB_VERSION RESULT_VARIABLE _kv3_rc
  OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
if(NOT _kv3_rc EQUAL 0 OR KV3_FFMPEG_DEB_VERSION STREQUAL "")
  message(FATAL_ERROR "The ffmpeg program must come from Debian's ffmpeg package "
    "(dpkg-query -W ffmpeg failed); the notice names its source package.")
endif()

# The notice names one source package for all bundled files, so every one of
# them must come from a Debian package built from exactly that source.
set(KV3_FFMPEG_DEB_PACKAGES)
foreach(_file IN LISTS KV3_FFMPEG_FILES)
  file(REAL_PATH "${_file}" _real)
  execute_process(COMMAND dpkg-query -S "${_real}"
    OUTPUT_VARIABLE _owner RESULT_VARIABLE _kv3_rc OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  string(REGEX REPLACE "[:,].*" "" _package "${_owner}")
  set(_source "")
  if(_kv3_rc EQUAL 0 AND NOT _package STREQUAL "")
    execute_process(COMMAND dpkg-query -W "-f=\${source:Package} \${source:Version}" "${_package}"
      OUTPUT_VARIABLE _source OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  endif()
  if(NOT _source STREQUAL "ffmpeg ${KV3_FFMPEG_DEB_VERSION}")
    message(FATAL_ERROR "${_real} does not come from a package built from Debian's source package "
      "ffmpeg ${KV3_FFMPEG_DEB_VERSION} (owner: '${_owner}', source: '${_source}'); "
      "the licence notice could not name its source.")
  endif()
  list(APPEND KV3_FFMPEG_DEB_PACKAGES ${_package})
endforeach()
list(REMOVE_DUPLICATES KV3_FFMPEG_DEB_PACKAGES)
string(REPLACE ";" ", " KV3_FFMPEG_DEB_PACKAGES "${KV3_FFMPEG_DEB_PACKAGES}")
# sources.debian.org lists versions without the epoch.
string(REGEX REPLACE "^[0-9]+:" "" KV3_FFMPEG_DEB_VERSION_NO_EPOCH "${KV3_FFMPEG_DEB_VERSION}")

# Which licence FFmpeg's own configure puts the build under.
if(KV3_FFMPEG_CONFIGURATION MATCHES "--enable-nonfree")
  message(FATAL_ERROR "This ffmpeg build is not redistributable (--enable-nonfree).")
elseif(KV3_FFMPEG_CONFIGURATION MATCHES "--enable-gpl")
  if(KV3_FFMPEG_CONFIGURATION MATCHES "--enable-version3")
    set(KV3_FFMPEG_LICENCE "the GNU General Public License, version 3 or (at your option) any later version")
  else()
    set(KV3_FFMPEG_LICENCE "the GNU General Public License, version 2 or (at your option) any later version")
  endif()
else()
  if(KV3_FFMPEG_CONFIGURATION MATCHES "--enable-version3")
    set(KV3_FFMPEG_LICENCE "the GNU Lesser General Public License, version 3 or (at your option) any later version")
  else()
    set(KV3_FFMPEG_LICENCE "the GNU Lesser General Public License, version 2.1 or (at your option) any later version")
  endif()
endif()

if(KV3_FFMPEG_CONFIGURATION MATCHES "--enable-gpl")
  set(KV3_FFMPEG_LICENCE_SENTENCE "Because it was configured with --enable-gpl, this build of FFmpeg is\nlicensed under ${KV3_FFMPEG_LICENCE}.")
else()
  set(KV3_FFMPEG_LICENCE_SENTENCE "As configured (without --enable-gpl), this build of FFmpeg is licensed\nunder ${KV3_FFMPEG_LICENCE}.")
endif()

set(_kv3_lib_names ${KV3_FFMPEG_TOOL_NAMES})
list(REMOVE_AT _kv3_lib_names 0)
string(REPLACE ";" ", " KV3_FFMPEG_LIBRARY_LIST "${_kv3_lib_names}")

# The package's copyright file states the same facts about the bundled build.
foreach(_fact KV3_FFMPEG_LIBRARY_LIST KV3_FFMPEG_DEB_VERSION KV3_FFMPEG_DEB_VERSION_NO_EPOCH)
  set_property(GLOBAL PROPERTY ${_fact} "${${_fact}}")
endforeach()
