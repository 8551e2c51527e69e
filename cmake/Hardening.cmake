# Hardening of the programs, as Debian builds its packages: position-independent executables (the
# compiler's default here), relocations made read-only and resolved at start (relro, bindnow) and, in
# optimised builds, a stack protector and the fortified forms of the C library's string and memory calls
# (_FORTIFY_SOURCE needs optimisation). The sanitizer and fuzz builds keep their own checks instead.
add_link_options(LINKER:-z,relro LINKER:-z,now)
if(NOT GK_SANITIZE AND NOT GK_BUILD_FUZZ)
  add_compile_options("$<$<NOT:$<CONFIG:Debug>>:-fstack-protector-strong;-D_FORTIFY_SOURCE=2>")
endif()
