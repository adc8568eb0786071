# What `make install` puts in place: the program, its recording and desktop libraries, its manual
# page, its desktop entry and icon, and its settings file for XScreenSaver.
# Everything is one component, so a test can install it alone into a prefix of its own and
# keep its manifest (install_manifest_trazolin.txt) apart from that of `make install`.
include(GNUInstallDirs)

install(TARGETS trazolin RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT trazolin)
install(TARGETS trazolin_encoders_module LIBRARY DESTINATION ${TRAZOLIN_LIBRARY_DIR} COMPONENT trazolin)
if(TRAZOLIN_DESKTOP)
  install(TARGETS trazolin_desktop_module LIBRARY DESTINATION ${TRAZOLIN_LIBRARY_DIR} COMPONENT trazolin)
endif()
install(FILES ${PROJECT_SOURCE_DIR}/docs/trazolin.1
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT trazolin)
install(FILES ${PROJECT_SOURCE_DIR}/docs/trazolin.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT trazolin)
# The icon is a picture the program drew, made from the top of the source tree with
#   trazolin --headless --steps 4000 --keys docs/circles.keys --png /tmp/trazolin-circles.png
#   convert /tmp/trazolin-circles.png -gravity center -crop 480x480+0+0 +repage \
#     -resize 256x256 -strip PNG8:docs/trazolin.png
install(FILES ${PROJECT_SOURCE_DIR}/docs/trazolin.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/256x256/apps COMPONENT trazolin)
# XScreenSaver's settings program lists a hack by its settings file in this folder (under /usr
# for Debian's XScreenSaver: see the README).
install(FILES ${PROJECT_SOURCE_DIR}/docs/trazolin.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/xscreensaver/config COMPONENT trazolin)
