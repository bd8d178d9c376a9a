# configure_consumer(SOURCE BUILD [CMAKE_ARGS...]): configures another's project against the
# package installed at `prefix`, with the build's compiler and flags and its sanitizers,
# which a program linking the libraries needs as well. Reads CXX_COMPILER, CXX_FLAGS,
# SANITIZE and GENERATOR from the calling script; needs run() from run_checked.cmake.
function(configure_consumer source build)
  set(flags "${CXX_FLAGS}")
  if(SANITIZE)
    string(APPEND flags " -fsanitize=${SANITIZE}")
  endif()
  run("${CMAKE_COMMAND}" -S "${source}" -B "${build}" -G "${GENERATOR}"
      "-DCMAKE_CXX_COMPILER=${CXX_COMPILER}" "-DCMAKE_CXX_FLAGS=${flags}"
      "-DCMAKE_PREFIX_PATH=${prefix}" ${ARGN})
endfunction()
