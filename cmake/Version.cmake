# The program's version, defined once by project(): the version box, kv3card
# --version, the metainfo and the package all take it from here.
set(_kv3_version_dir ${CMAKE_BINARY_DIR}/generated/version)
configure_file(${CMAKE_CURRENT_LIST_DIR}/Kv3Version.h.in ${_kv3_version_dir}/Kv3Version.h @ONLY)
add_library(Kv3Version INTERFACE)
target_include_directories(Kv3Version INTERFACE ${_kv3_version_dir})
