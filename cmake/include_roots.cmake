# Each library's headers are included as "<folder>/...", found through a root of its
# own in the build tree that holds only a link to the library's folder under src/.
# Exporting src/ itself would let any target include any library's headers; this way
# a target reaches the headers of the libraries it links and no others.
function(corvane_export_headers target folder)
  set(root "${PROJECT_BINARY_DIR}/include_roots/${folder}")
  file(MAKE_DIRECTORY "${root}")
  file(CREATE_LINK "${PROJECT_SOURCE_DIR}/src/${folder}" "${root}/${folder}" SYMBOLIC)
  target_include_directories(${target} PUBLIC $<BUILD_INTERFACE:${root}>)
endfunction()
