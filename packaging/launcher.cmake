# Run at install time: writes the launcher naming the installed executable.
include("${CMAKE_CURRENT_LIST_DIR}/desktop-exec.cmake")
desktop_exec(VERLOOM_EXEC "${CMAKE_INSTALL_PREFIX}/verloom")
set(launcher "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/share/applications/verloom.desktop")
configure_file("${CMAKE_CURRENT_LIST_DIR}/verloom.desktop.in" "${launcher}" @ONLY)
file(CHMOD "${launcher}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
message(STATUS "Installing: ${launcher}")
