# One naming rule for the build's targets, and the README's layout table kept
# true to them: every library is named Kv3 and what it holds, and every
# library and program of the program's own folders is named in the table;
# a test is tst_ and what it tests, in lower case.
# A target renamed or added without the table fails the configuration.

function(kv3_directory_targets dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    kv3_directory_targets(${sub} sub_targets)
    list(APPEND targets ${sub_targets})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

function(kv3_check_layout_table)
  file(READ ${CMAKE_SOURCE_DIR}/README.md readme)
  string(REGEX MATCH "\n## Layout\n.*" layout "${readme}")
  string(REGEX REPLACE "^\n## Layout\n" "" layout "${layout}")
  string(REGEX REPLACE "\n## .*" "" layout "${layout}")   # up to the next section
  string(REGEX MATCHALL "`[A-Za-z0-9_]+`" named "${layout}")
  list(TRANSFORM named REPLACE "`" "")

  kv3_directory_targets(${CMAKE_SOURCE_DIR} targets)
  set(faults "")
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    get_target_property(source_dir ${target} SOURCE_DIR)
    file(RELATIVE_PATH folder ${CMAKE_SOURCE_DIR} ${source_dir})
    # Qt's resource and automoc helpers are named by Qt after their target.
    if(target MATCHES "_(resources|autogen|other_files)(_[0-9]+)?$")
      continue()
    endif()
    if(type MATCHES "LIBRARY$" AND NOT target MATCHES "^Kv3[A-Z]")
      string(APPEND faults "\n  library ${target} (${folder}) is not named Kv3...")
    endif()
    if(type STREQUAL "EXECUTABLE" AND folder MATCHES "^tests(/|$)" AND NOT target MATCHES "^tst_[a-z0-9_]+$")
      string(APPEND faults "\n  test ${target} (${folder}) is not named tst_ in lower case")
    endif()
    if(folder MATCHES "^(tests|bench|fuzz|manual|demo|desktop)(/|$)")
      continue()
    endif()
    if(type MATCHES "LIBRARY$|EXECUTABLE" AND NOT target MATCHES "Packaged$"
        AND NOT target IN_LIST named)
      string(APPEND faults "\n  ${target} (${folder}) is missing from the README's layout table")
    endif()
  endforeach()
  foreach(name IN LISTS named)
    if(name MATCHES "^Kv3[A-Z]|^kv3card$" AND NOT TARGET ${name})
      string(APPEND faults "\n  the README's layout table names ${name}, which is no target")
    endif()
  endforeach()
  if(faults)
    message(FATAL_ERROR "Targets and the README's layout table disagree:${faults}")
  endif()
endfunction()

kv3_check_layout_table()
