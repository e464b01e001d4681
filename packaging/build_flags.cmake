# The Debian build flags, with all of Debian's hardening: the stack protector, fortified calls,
# relro and BIND_NOW. Every build that can be installed or packaged takes them; the sanitized
# build (never installed) and a Debug build (fortified calls need optimisation) do not.
option(BOOKSHOP_DEBIAN_BUILD_FLAGS "Compile and link with dpkg-buildflags' hardened flags" ON)

if(BOOKSHOP_DEBIAN_BUILD_FLAGS AND NOT BOOKSHOP_SANITIZE AND NOT EMSCRIPTEN
   AND NOT CMAKE_BUILD_TYPE STREQUAL "Debug")
  find_program(DPKG_BUILDFLAGS dpkg-buildflags REQUIRED)
  foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
    # Run in the source directory, so that its path is mapped to "." in the debug information.
    execute_process(
      COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
              ${DPKG_BUILDFLAGS} --get ${kind}
      WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
      OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE
      COMMAND_ERROR_IS_FATAL ANY)
    separate_arguments(debian_${kind} UNIX_COMMAND "${flags}")
  endforeach()
  add_compile_options(${debian_CPPFLAGS} ${debian_CXXFLAGS})
  add_link_options(${debian_LDFLAGS})
endif()
