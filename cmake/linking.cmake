# How every executable is linked. Ours are short-lived processes started again and
# again (by agent hooks on every tool call, by developers on every change), so what
# loading one costs is most of what it costs.
#
# The C++ runtime is linked in (the C library stays shared): resolving the shared C++
# runtime's symbols at start-up costs several times a run's own work and memory.
# With clang++ and -stdlib=libc++ the same flag links libc++ in instead (Debian's
# libc++.a carries libc++abi with it); -static-libgcc still covers the unwinder.
# Unreferenced functions and data are dropped, so the copy brings only what is used
# and the pages a run touches stay few.
#
# Sanitizer builds keep the defaults: their runtimes replace allocation and threading
# functions of the shared C++ runtime, which a linked-in copy would escape, and their
# instrumentation keeps sections of its own that must not be dropped.
option(CORVANE_STATIC_CXX_RUNTIME "Link the C++ runtime into every executable" ON)

if(NOT CORVANE_SANITIZE)
  add_compile_options(-ffunction-sections -fdata-sections)
  add_link_options(-Wl,--gc-sections)
  if(CORVANE_STATIC_CXX_RUNTIME)
    add_link_options(-static-libstdc++ -static-libgcc)
  endif()
endif()

# A program started for every tool call can also be linked position-dependent. Every
# pointer in a constant table (each name and text of the grammar is one) then holds its
# final address in the file, where a position-independent executable has the loader
# relocate it at every start: about 1,100 of them cost `corvane` a tenth of its whole
# run. The libraries stay position-independent, so that other projects can link them
# into executables of either kind. Sanitizer builds keep the defaults, as above.
function(corvane_link_position_dependent target)
  if(NOT CORVANE_SANITIZE)
    target_link_options(${target} PRIVATE -no-pie)
  endif()
endfunction()
