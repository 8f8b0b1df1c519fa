# Libraries the program opens itself when a feature first needs them
# (platform/SharedLibrary.h): it compiles against their headers, links none
# of them, and is told each one's soname. dpkg-shlibdeps only sees what is
# linked, so the Debian package that holds each one is collected in the
# global property KV3_LATE_LIBRARY_PACKAGES for the package's dependencies.

# Sets <out> to the soname of the library pkg-config module <module>
# (already found by pkg_check_modules) links, and records its package;
# PORTABLE_ONLY records none, for a library only the portable programs open
# (cmake/Programs.cmake).
function(kv3_late_library module out)
  cmake_parse_arguments(PARSE_ARGV 2 _arg "PORTABLE_ONLY" "" "")
  list(GET ${module}_LINK_LIBRARIES 0 _library)
  execute_process(COMMAND ${CMAKE_OBJDUMP} -p ${_library} OUTPUT_VARIABLE _headers RESULT_VARIABLE _failed)
  string(REGEX MATCH "SONAME +([^ \n]+)" _match "${_headers}")
  if(_failed OR NOT _match)
    message(FATAL_ERROR "no soname found in ${_library}")
  endif()
  set(_soname ${CMAKE_MATCH_1})
  get_filename_component(_folder ${_library} DIRECTORY)
  get_filename_component(_file ${_folder}/${_soname} REALPATH)
  execute_process(COMMAND dpkg-query -S ${_file} OUTPUT_VARIABLE _owner RESULT_VARIABLE _unowned ERROR_QUIET)
  if(NOT _unowned AND NOT _arg_PORTABLE_ONLY)
    string(REGEX REPLACE "[:,].*" "" _package "${_owner}")
    set_property(GLOBAL APPEND PROPERTY KV3_LATE_LIBRARY_PACKAGES ${_package})
  endif()
  set(${out} ${_soname} PARENT_SCOPE)
endfunction()
