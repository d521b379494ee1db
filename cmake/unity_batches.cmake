# Test files compile in batches: most of a test file's compile is the headers and the template
# instances it shares with its neighbours, so a batch of one folder's files pays those once. The
# batch files include their members by paths relative to the checkout, so a batch's compile line
# and text are the same in every clone and the compiler cache serves all of them.
# A file with flags of its own (COMPILE_OPTIONS, COMPILE_DEFINITIONS, no precompiled header, or
# SKIP_UNITY_BUILD_INCLUSION for one that must see the headers in its own order) keeps
# its own compile, as does every file when VANTREL_UNITY_TESTS is off (a faster edit-compile loop).
# A folder's lone file still gets a batch of its own: which files are only included is a property
# of the folder the test programs share, so a file in two programs must be batched in both.
option(VANTREL_UNITY_TESTS "Compile the test files in batches per folder" ON)

function(vantrel_unity_batches target)
  cmake_parse_arguments(A "" "SIZE" "" ${ARGN})
  if(NOT VANTREL_UNITY_TESTS)
    return()
  endif()
  get_target_property(sources ${target} SOURCES)
  list(REMOVE_DUPLICATES sources)
  set(dirs)
  foreach(s ${sources})
    if(NOT s MATCHES "\\.cpp$")
      continue()
    endif()
    get_filename_component(abs "${s}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    set(own)
    foreach(p COMPILE_OPTIONS COMPILE_DEFINITIONS COMPILE_FLAGS SKIP_PRECOMPILE_HEADERS INCLUDE_DIRECTORIES
             SKIP_UNITY_BUILD_INCLUSION)
      get_source_file_property(v "${abs}" TARGET_DIRECTORY ${target} ${p})
      if(v)
        set(own TRUE)
      endif()
    endforeach()
    file(RELATIVE_PATH rel "${CMAKE_SOURCE_DIR}" "${abs}")
    if(own OR rel MATCHES "^\\.\\." OR rel IN_LIST seen)
      continue()
    endif()
    list(APPEND seen "${rel}")
    get_filename_component(dir "${rel}" DIRECTORY)
    string(MAKE_C_IDENTIFIER "${dir}" key)
    list(APPEND dirs ${key})
    list(APPEND members_${key} "${rel}")
    set(path_${key} "${dir}")
  endforeach()
  list(REMOVE_DUPLICATES dirs)
  set(batches)
  foreach(key ${dirs})
    list(SORT members_${key})
    list(LENGTH members_${key} count)
    # Even batches of at most SIZE files, so a folder of SIZE + 1 is not one full batch and one file.
    math(EXPR parts "(${count} + ${A_SIZE} - 1) / ${A_SIZE}")
    math(EXPR per "(${count} + ${parts} - 1) / ${parts}")
    set(index 0)
    set(batch 0)
    set(text "")
    foreach(rel ${members_${key}})
      string(APPEND text "#include \"${rel}\"\n")
      set_source_files_properties("${CMAKE_SOURCE_DIR}/${rel}" TARGET_DIRECTORY ${target} PROPERTIES HEADER_FILE_ONLY ON)
      math(EXPR index "${index} + 1")
      math(EXPR left "${index} % ${per}")
      if(left EQUAL 0 OR index EQUAL count)
        set(out "${CMAKE_CURRENT_BINARY_DIR}/unity/${target}/${key}_${batch}.cpp")
        # Written only when it changes: a rewritten batch would compile again on every configure.
        file(CONFIGURE OUTPUT "${out}" CONTENT "${text}" @ONLY)
        list(APPEND batches "${out}")
        math(EXPR batch "${batch} + 1")
        set(text "")
      endif()
    endforeach()
  endforeach()
  target_sources(${target} PRIVATE ${batches})
  # GCC takes an included file for a header and warns of test classes built on fixtures of the
  # file's anonymous namespace, which are the file's own.
  target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
endfunction()
