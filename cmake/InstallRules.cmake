# What `cmake --install` puts where a Linux system's hosts and desktop look: the bundles on the
# VST3 and LV2 hosts' system search paths, the Standalone app and the render tool as commands
# (lower-case, as Debian names programs), the app's menu entry and icon. The Debian package
# (debian/rules) is built from these rules.
if (NOT (UNIX AND NOT APPLE))
    return()
endif()

include (GNUInstallDirs)

install (DIRECTORY "$<TARGET_GENEX_EVAL:Olvar_VST3,$<TARGET_PROPERTY:Olvar_VST3,JUCE_PLUGIN_ARTEFACT_FILE>>"
         DESTINATION "lib/vst3" USE_SOURCE_PERMISSIONS)

# The LV2 bundle's files by name, so nothing else left in the build's folder is shipped.
install (TARGETS Olvar_LV2 Olvar_LV2_UI LIBRARY DESTINATION "lib/lv2/Olvar.lv2")
foreach (description manifest olvar ui)
    install (FILES "$<TARGET_FILE_DIR:Olvar_LV2>/${description}.ttl" DESTINATION "lib/lv2/Olvar.lv2")
endforeach()

install (PROGRAMS "$<TARGET_FILE:Olvar_Standalone>" DESTINATION "${CMAKE_INSTALL_BINDIR}" RENAME olvar)

if (TARGET olvar-render)
    install (TARGETS olvar-render RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
endif()

install (FILES "${OLVAR_MANUAL}" DESTINATION "${CMAKE_INSTALL_DATADIR}/doc/olvar")

install (FILES packaging/linux/olvar.desktop DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
install (FILES resources/icons/olvar-256.png DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/256x256/apps"
         RENAME olvar.png)
