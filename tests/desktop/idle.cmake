# The idle watcher's test clients: one that holds a Wayland idle inhibitor on a visible window,
# one that suspends the X server's screen saver, and the stand-in logind.
pkg_get_variable(II_PROTOCOLS wayland-protocols pkgdatadir)
set(ii_out ${CMAKE_CURRENT_BINARY_DIR}/idle-protocols)
file(MAKE_DIRECTORY ${ii_out})
set(ii_sources)
foreach(xml stable/xdg-shell/xdg-shell.xml unstable/idle-inhibit/idle-inhibit-unstable-v1.xml)
  get_filename_component(name ${xml} NAME_WE)
  add_custom_command(
    OUTPUT ${ii_out}/${name}-client-protocol.h ${ii_out}/${name}-protocol.c
    COMMAND ${VI_SCANNER} client-header ${II_PROTOCOLS}/${xml} ${ii_out}/${name}-client-protocol.h
    COMMAND ${VI_SCANNER} private-code ${II_PROTOCOLS}/${xml} ${ii_out}/${name}-protocol.c
    DEPENDS ${II_PROTOCOLS}/${xml} VERBATIM)
  set_source_files_properties(${ii_out}/${name}-protocol.c PROPERTIES COMPILE_OPTIONS -w)
  list(APPEND ii_sources ${ii_out}/${name}-protocol.c ${ii_out}/${name}-client-protocol.h)
endforeach()
add_executable(idle_inhibit idle_inhibit.cpp ${ii_sources})
target_include_directories(idle_inhibit PRIVATE ${ii_out})
target_link_libraries(idle_inhibit PRIVATE PkgConfig::VI_WAYLAND)

add_executable(idle_xsuspend idle_xsuspend.cpp)
target_link_libraries(idle_xsuspend PRIVATE X11::X11 X11::Xss)

add_executable(fake_logind ${PROJECT_SOURCE_DIR}/tests/idle/fake_logind.cpp)
pkg_check_modules(FL_SYSTEMD REQUIRED IMPORTED_TARGET libsystemd)
target_link_libraries(fake_logind PRIVATE PkgConfig::FL_SYSTEMD)

add_executable(fake_idle_monitor ${PROJECT_SOURCE_DIR}/tests/idle/fake_idle_monitor.cpp)
target_link_libraries(fake_idle_monitor PRIVATE PkgConfig::FL_SYSTEMD)
