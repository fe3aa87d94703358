# The hardening flags Debian builds its packages with, taken from dpkg-buildflags (with
# hardening=+all, which adds the bind-now linking): fortified C library calls, stack protection,
# read-only relocations. The build type keeps its own optimisation and debug flags. The
# sanitizer and fuzzing builds, and Windows, go without: they instrument the code themselves.
option(VELMORA_HARDENING "Build with the distribution's hardening flags (dpkg-buildflags)" ON)
if(NOT VELMORA_HARDENING OR WIN32 OR VELMORA_SANITIZE OR VELMORA_FUZZ)
  return()
endif()
find_program(VELMORA_DPKG_BUILDFLAGS dpkg-buildflags)
if(NOT VELMORA_DPKG_BUILDFLAGS)
  message(STATUS "Hardening: no dpkg-buildflags, so no hardening flags (dpkg-dev has it)")
  return()
endif()

function(velmora_buildflags kind out)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env "DEB_BUILD_MAINT_OPTIONS=hardening=+all"
            ${VELMORA_DPKG_BUILDFLAGS} --get ${kind}
    OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "dpkg-buildflags --get ${kind} failed")
  endif()
  separate_arguments(flags UNIX_COMMAND "${flags}")
  # Optimisation and debug information are the build type's; the prefix maps name the directory
  # dpkg-buildflags ran in.
  list(FILTER flags EXCLUDE REGEX "^-(O.*|g.*|f(file|debug|macro)-prefix-map=.*)$")
  set(${out} "${flags}" PARENT_SCOPE)
endfunction()

velmora_buildflags(CPPFLAGS cppflags)
velmora_buildflags(CFLAGS cflags)
velmora_buildflags(CXXFLAGS cxxflags)
velmora_buildflags(LDFLAGS ldflags)
# Fortified calls need an optimised build: glibc warns about them at -O0.
list(TRANSFORM cppflags REPLACE "^(-D_FORTIFY_SOURCE.*)$" "$<$<NOT:$<CONFIG:Debug>>:\\1>")
add_compile_options(${cppflags} "$<$<COMPILE_LANGUAGE:C>:${cflags}>"
                    "$<$<COMPILE_LANGUAGE:CXX>:${cxxflags}>")
add_link_options(${ldflags})
message(STATUS "Hardening: ${cppflags} ${cxxflags} ${ldflags}")
