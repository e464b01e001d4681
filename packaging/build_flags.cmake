# Hardening that the compiler has and Debian's build flags (which the package's build takes
# from dpkg-buildflags through debhelper) do not add: stack clash protection and control-flow
# protection, each where the compiler has it. The sanitized build and a Debug build never take
# them, nor the browser build.
include(CheckCXXCompilerFlag)

if(NOT BOOKSHOP_SANITIZE AND NOT EMSCRIPTEN AND NOT CMAKE_BUILD_TYPE STREQUAL "Debug")
  foreach(flag -fstack-clash-protection -fcf-protection)
    string(MAKE_C_IDENTIFIER "BOOKSHOP_HAS${flag}" has_flag)
    check_cxx_compiler_flag(${flag} ${has_flag})
    if(${has_flag})
      add_compile_options(${flag})
    endif()
  endforeach()
endif()
