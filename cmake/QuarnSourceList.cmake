# Source lists kept in plain text files (one path per line, relative to the
# list's directory, '#' starts a comment line), so that CMake and the Python
# package's setup.py compile the very same files.

# Sets `out_var` to the absolute paths listed in `list_file`. Stops the
# configuration when a listed file does not exist or when a .cpp file in the
# list's directory tree is not listed: a file added to one build only would
# otherwise give two builds that differ.
function(quarn_read_source_list list_file out_var)
  get_filename_component(dir ${list_file} DIRECTORY)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${list_file})
  file(STRINGS ${list_file} lines)
  set(listed)
  set(problems)
  foreach(line IN LISTS lines)
    string(STRIP "${line}" line)
    if(line STREQUAL "" OR line MATCHES "^#")
      continue()
    endif()
    if(NOT EXISTS ${dir}/${line})
      list(APPEND problems "  listed but missing: ${line}")
    elseif(line IN_LIST listed)
      list(APPEND problems "  listed twice: ${line}")
    endif()
    list(APPEND listed ${line})
  endforeach()
  file(GLOB_RECURSE tree RELATIVE ${dir} CONFIGURE_DEPENDS ${dir}/*.cpp)
  foreach(file IN LISTS tree)
    if(NOT file IN_LIST listed)
      list(APPEND problems "  not listed: ${file}")
    endif()
  endforeach()
  if(problems)
    list(JOIN problems "\n" problems)
    message(FATAL_ERROR "${list_file} and the files beside it disagree:\n${problems}\n"
      "Every .cpp file under ${dir} belongs in the list, once.")
  endif()
  list(TRANSFORM listed PREPEND ${dir}/)
  set(${out_var} ${listed} PARENT_SCOPE)
endfunction()
