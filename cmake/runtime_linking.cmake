# Every executable carries its own copy of the C++ runtime; the C library stays shared.
# Our programs are short-lived processes started again and again (by agent hooks on
# every tool call, by developers on every change), and resolving the shared C++
# runtime's symbols at start-up costs them several times their own work and memory.
option(CORVANE_STATIC_CXX_RUNTIME "Link the C++ runtime into every executable" ON)

# The sanitizers' runtimes replace allocation and threading functions in the shared
# C++ runtime, and a copy linked into the executable would escape them.
if(CORVANE_STATIC_CXX_RUNTIME AND NOT CORVANE_SANITIZE)
  add_link_options(-static-libstdc++ -static-libgcc)
endif()
