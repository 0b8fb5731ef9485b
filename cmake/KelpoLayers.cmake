# Each library of the program exports only its own folder of src/: a folder of the build tree that
# holds a link to that folder alone. An include of another layer's header then compiles only in a
# target that links that layer, and the compiler refuses one across the layers (the system calls
# of platform/posix cannot include the toy's headers, the framework none of a backend's).
function(kelpo_export_headers target folder)
  set(root "${CMAKE_BINARY_DIR}/include/${target}")
  get_filename_component(parent "${root}/${folder}" DIRECTORY)
  file(MAKE_DIRECTORY "${parent}")
  if(NOT IS_SYMLINK "${root}/${folder}")
    file(CREATE_LINK "${PROJECT_SOURCE_DIR}/src/${folder}" "${root}/${folder}" SYMBOLIC)
  endif()
  target_include_directories(${target} PUBLIC "${root}")
endfunction()
