# Each library publishes an include root of its own, made in the build folder, in
# which its headers are found under their folder's name ("platform/env.h"). A
# library sees the headers of the libraries it links and no others, so a header of a
# layer above fails to compile. The roots hold links to the source files, so an
# edited header is seen at once.
set(DL_INCLUDE_ROOTS ${CMAKE_BINARY_DIR}/include_roots)

function(dl_publish_root target)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE ${DL_INCLUDE_ROOTS}/${target})
  else()
    target_include_directories(${target} PUBLIC ${DL_INCLUDE_ROOTS}/${target})
  endif()
endfunction()

# dl_publish_folder(<target> <prefix> <folder>): "<prefix>/name.h" is <folder>/name.h.
function(dl_publish_folder target prefix folder)
  set(link ${DL_INCLUDE_ROOTS}/${target}/${prefix})
  get_filename_component(parent ${link} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  file(CREATE_LINK ${folder} ${link} SYMBOLIC)
  dl_publish_root(${target})
endfunction()

# dl_publish_headers(<target> <prefix> <header>...): "<prefix>/name.h" for the named
# headers only, for a library that shares its folder with others.
function(dl_publish_headers target prefix)
  set(folder ${DL_INCLUDE_ROOTS}/${target}/${prefix})
  file(MAKE_DIRECTORY ${folder})
  file(GLOB stale LIST_DIRECTORIES false ${folder}/*)
  if(stale)
    file(REMOVE ${stale})
  endif()
  foreach(header ${ARGN})
    get_filename_component(name ${header} NAME)
    file(CREATE_LINK ${header} ${folder}/${name} SYMBOLIC)
  endforeach()
  dl_publish_root(${target})
endfunction()
