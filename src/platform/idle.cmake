# `velmora --idle`'s sources of idle time and the system's sleep, one library a kind:
#   velmora_linux_idle   the children (pidfd), logind's sleep and GNOME's idle monitor over
#                        D-Bus (sd-bus from libsystemd-dev)
#   velmora_x11_idle     the X server's IDLETIME counter (SYNC) and its screen saver's state
#   velmora_wayland_idle ext-idle-notify-v1 (staging in wayland-protocols since 1.27; Debian 12
#                        has 1.31), its binding made here by wayland-scanner
pkg_check_modules(SYSTEMD REQUIRED IMPORTED_TARGET libsystemd)
add_library(velmora_linux_idle STATIC linux/child_runner.cpp linux/logind_sleep.cpp
            linux/mutter_idle_dbus.cpp linux/bus_wait.cpp)
target_include_directories(velmora_linux_idle PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(velmora_linux_idle PUBLIC PkgConfig::SYSTEMD)

if(NOT TARGET X11::Xss)
  message(FATAL_ERROR "--idle on X11 reads the server's screen saver state: install libxss-dev (scripts/setup)")
endif()
add_library(velmora_x11_idle STATIC x11/idle_x11.cpp)
target_link_libraries(velmora_x11_idle PUBLIC velmora_x11 X11::X11 X11::Xext X11::Xss)

pkg_check_modules(IDLE_WAYLAND REQUIRED IMPORTED_TARGET wayland-client)
pkg_get_variable(IDLE_PROTOCOLS_DIR wayland-protocols pkgdatadir)
pkg_get_variable(IDLE_SCANNER wayland-scanner wayland_scanner)
set(idle_xml ${IDLE_PROTOCOLS_DIR}/staging/ext-idle-notify/ext-idle-notify-v1.xml)
if(NOT EXISTS ${idle_xml})
  message(FATAL_ERROR "--idle needs ext-idle-notify-v1 from wayland-protocols 1.27 or later")
endif()
set(idle_out ${CMAKE_CURRENT_BINARY_DIR}/idle-protocols)
file(MAKE_DIRECTORY ${idle_out})
add_custom_command(
  OUTPUT ${idle_out}/ext-idle-notify-v1-client-protocol.h ${idle_out}/ext-idle-notify-v1-protocol.c
  COMMAND ${IDLE_SCANNER} client-header ${idle_xml} ${idle_out}/ext-idle-notify-v1-client-protocol.h
  COMMAND ${IDLE_SCANNER} private-code ${idle_xml} ${idle_out}/ext-idle-notify-v1-protocol.c
  DEPENDS ${idle_xml} VERBATIM)
set_source_files_properties(${idle_out}/ext-idle-notify-v1-protocol.c PROPERTIES COMPILE_OPTIONS -w)
add_library(velmora_wayland_idle STATIC wayland/idle_notify.cpp
            ${idle_out}/ext-idle-notify-v1-protocol.c ${idle_out}/ext-idle-notify-v1-client-protocol.h)
target_include_directories(velmora_wayland_idle PUBLIC ${PROJECT_SOURCE_DIR}/src PRIVATE ${idle_out})
target_link_libraries(velmora_wayland_idle PUBLIC PkgConfig::IDLE_WAYLAND)
