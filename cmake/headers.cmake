# quorvelin_headers(TARGET PATH...): what TARGET's users may include of the tree, and nothing else.
# Headers are included as they are written from the source root ("pc/clock.h",
# "host/terminal/renderer.h"), yet no target has the source root on its include path: each PATH
# (a folder or a single header, from the source root) is linked under its own name into
# build/include/TARGET/, and that directory is TARGET's public include path. A library sees its
# own headers and those of what it links, so an include of a layer it does not link fails to
# compile. An INTERFACE target passes its headers on to what links it.
function(quorvelin_headers target)
  set(root ${CMAKE_BINARY_DIR}/include/${target})
  foreach(path ${ARGN})
    if(NOT EXISTS ${CMAKE_SOURCE_DIR}/${path})
      message(FATAL_ERROR "quorvelin_headers(${target}): no ${path} in the source tree")
    endif()
    get_filename_component(parent ${root}/${path} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${path} ${root}/${path} SYMBOLIC)
  endforeach()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE ${root})
  else()
    target_include_directories(${target} PUBLIC ${root})
  endif()
endfunction()
