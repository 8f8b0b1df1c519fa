# Build step: copies the tool files (following symbolic links) into a flat
# staging folder and packs them into one deflate-compressed zip archive.
# Arguments: -DSTAGE=folder -DOUTPUT=zip -DFILES=path;... -DNAMES=name;...
file(REMOVE_RECURSE "${STAGE}")
file(MAKE_DIRECTORY "${STAGE}")
foreach(_file _name IN ZIP_LISTS FILES NAMES)
  file(REAL_PATH "${_file}" _real)
  file(COPY_FILE "${_real}" "${STAGE}/${_name}")
endforeach()
file(REMOVE "${OUTPUT}")
execute_process(
  COMMAND ${CMAKE_COMMAND} -E tar cf "${OUTPUT}" --format=zip --mtime=2000-01-01 ${NAMES}
  WORKING_DIRECTORY "${STAGE}" RESULT_VARIABLE _rc)
if(NOT _rc EQUAL 0)
  message(FATAL_ERROR "Packing the ffmpeg archive failed: ${_rc}")
endif()
file(REMOVE_RECURSE "${STAGE}")
