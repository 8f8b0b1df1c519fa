# Every program is linked twice from the same objects. The portable one (the
# build tree's, and the one carried on a card) holds the bundled ffmpeg as
# an archive and unpacks it; the packaged one, which the Debian package
# installs, holds no archive and runs the copy the package installs in
# KV3_TOOL_INSTALL_DIR. Linking Kv3AudioTools brings in the archive unless
# the program's target property KV3_PACKAGED is set (audio_engine/).

# kv3_add_program(<name> <object library>): the portable program <name> in
# this folder of the build tree, and the packaged one, built as
# packaged/<name>, which `install` puts in the binary folder.
function(kv3_add_program name objects)
  add_executable(${name})
  target_link_libraries(${name} PRIVATE ${objects})
  add_executable(${name}Packaged)
  target_link_libraries(${name}Packaged PRIVATE ${objects})
  # Both are only linked: the objects' sources were run through moc already.
  set_target_properties(${name} ${name}Packaged PROPERTIES AUTOMOC OFF)
  set_target_properties(${name}Packaged PROPERTIES
    OUTPUT_NAME ${name}
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/packaged
    KV3_PACKAGED ON)
  install(TARGETS ${name}Packaged RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endfunction()
