# What `make install` puts in place: the program, its recording and desktop libraries, its manual
# page, its desktop entry, icons and AppStream metainfo, and its settings file for XScreenSaver.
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
# The icons are drawn by scripts/make-icons, a whole number of pixels to each of its cells at
# every size, so that the small ones stay sharp.
foreach(icon "48x48;trazolin-48.png" "128x128;trazolin-128.png" "256x256;trazolin.png" "scalable;trazolin.svg")
  list(POP_FRONT icon size file)
  get_filename_component(extension ${file} LAST_EXT)
  install(FILES ${PROJECT_SOURCE_DIR}/docs/${file} RENAME trazolin${extension}
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}/apps COMPONENT trazolin)
endforeach()
# Software centres list the program by its AppStream component, named by its id.
install(FILES ${PROJECT_SOURCE_DIR}/docs/trazolin.metainfo.xml RENAME io.github.trazolin.trazolin.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT trazolin)
# XScreenSaver's settings program reads its hacks' settings files from one folder, whatever the
# prefix: TRAZOLIN_SAVER_CONFIG_DIR in the environment of the install names it (make install
# sets it); without it the file goes under the prefix, as a package's does under /usr.
install(CODE "set(trazolin_saver_settings \"${PROJECT_SOURCE_DIR}/docs/trazolin.xml\")" COMPONENT trazolin)
install(CODE [[
  set(saver_config_dir "${CMAKE_INSTALL_PREFIX}/share/xscreensaver/config")
  if(NOT "$ENV{TRAZOLIN_SAVER_CONFIG_DIR}" STREQUAL "")
    set(saver_config_dir "$ENV{TRAZOLIN_SAVER_CONFIG_DIR}")
  endif()
  file(INSTALL DESTINATION "${saver_config_dir}" TYPE FILE FILES "${trazolin_saver_settings}")
]] COMPONENT trazolin)
