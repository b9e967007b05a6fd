# What `cmake --install` puts where a Linux system's hosts and desktop look: the bundles on the
# VST3 and LV2 hosts' system search paths, the Standalone app and the render tool as commands
# (lower-case, as Debian names programs), the app's menu entry and icon. The Debian package
# (debian/rules) is built from these rules.
if (NOT (UNIX AND NOT APPLE))
    return()
endif()

include (GNUInstallDirs)

foreach (format VST3 LV2)
    string (TOLOWER "${format}" folder)
    install (DIRECTORY "$<TARGET_GENEX_EVAL:Olvar_${format},$<TARGET_PROPERTY:Olvar_${format},JUCE_PLUGIN_ARTEFACT_FILE>>"
             DESTINATION "lib/${folder}" USE_SOURCE_PERMISSIONS)
endforeach()

install (PROGRAMS "$<TARGET_FILE:Olvar_Standalone>" DESTINATION "${CMAKE_INSTALL_BINDIR}" RENAME olvar)

if (TARGET olvar-render)
    install (TARGETS olvar-render RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
endif()

install (FILES packaging/linux/olvar.desktop DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
install (FILES resources/icons/olvar-256.png DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/256x256/apps"
         RENAME olvar.png)
