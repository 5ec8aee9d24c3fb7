# The Windows program folder, as `cmake --install` lays it out and verloom.msi installs
# it: verloom.exe, the Qt libraries it links and the plug-ins Qt loads for it (only
# those), and MinGW-w64's C++ runtime, each a DLL beside the program. The program loads
# DLLs and plug-ins from this folder and the system's alone (app/LoadPlaces_win.cpp).
foreach(module IN ITEMS Core Gui Widgets)
    install(FILES $<TARGET_FILE:Qt6::${module}> DESTINATION .)
endforeach()
foreach(plugin IN ITEMS platforms/qwindows.dll styles/qmodernwindowsstyle.dll)
    get_filename_component(folder ${plugin} DIRECTORY)
    install(FILES ${QT6_INSTALL_PREFIX}/${QT6_INSTALL_PLUGINS}/${plugin} DESTINATION ${folder})
endforeach()
# MinGW's runtime as Debian ships it, its debugging sections left out (26 MB of them in
# libstdc++-6.dll).
foreach(runtime IN ITEMS libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${runtime}
                    OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT IS_ABSOLUTE "${path}")
        message(FATAL_ERROR "MinGW-w64's ${runtime} not found by ${CMAKE_CXX_COMPILER}")
    endif()
    set(stripped ${CMAKE_BINARY_DIR}/runtime/${runtime})
    add_custom_command(OUTPUT ${stripped}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/runtime
        COMMAND ${CMAKE_OBJCOPY} --strip-debug ${path} ${stripped}
        DEPENDS ${path} VERBATIM)
    install(FILES ${stripped} DESTINATION .)
    list(APPEND VERLOOM_RUNTIME_DLLS ${path})
    list(APPEND runtime_files ${stripped})
endforeach()
add_custom_target(verloom_runtime ALL DEPENDS ${runtime_files})
set_property(GLOBAL PROPERTY VERLOOM_RUNTIME_DLLS ${VERLOOM_RUNTIME_DLLS}) # for the tests under Wine

# The notices of what the folder holds, made from what the build used (Qt's SBOM and
# licence texts, the runtime's Debian packages).
set(notices ${CMAKE_BINARY_DIR}/THIRD-PARTY-NOTICES.txt)
add_custom_command(OUTPUT ${notices}
    COMMAND python3 ${CMAKE_CURRENT_LIST_DIR}/notices.py ${QT6_INSTALL_PREFIX} ${PROJECT_VERSION} ${notices}
            ${VERLOOM_RUNTIME_DLLS}
    DEPENDS ${CMAKE_CURRENT_LIST_DIR}/notices.py ${CMAKE_CURRENT_LIST_DIR}/../qt_sbom.py
            ${CMAKE_CURRENT_LIST_DIR}/../licence-terms.txt
            ${QT6_INSTALL_PREFIX}/source.txt
    VERBATIM)
add_custom_target(verloom_notices ALL DEPENDS ${notices})
install(FILES ${notices} DESTINATION .)
