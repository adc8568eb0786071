# Removes exactly the files an install listed in its manifest, and nothing else:
#   cmake -DMANIFEST=build/release/install_manifest.txt -P cmake/uninstall.cmake
# The manifest lists paths without DESTDIR, so a staged install is taken away with the same
# DESTDIR in the environment. Directories stay: they may hold other programs' files.
if(NOT DEFINED MANIFEST OR NOT EXISTS "${MANIFEST}")
  message(FATAL_ERROR "uninstall: no install manifest '${MANIFEST}': nothing was installed from this build")
endif()
file(STRINGS "${MANIFEST}" installed)
foreach(listed IN LISTS installed)
  set(path "$ENV{DESTDIR}${listed}")
  if(EXISTS "${path}" OR IS_SYMLINK "${path}")
    message(STATUS "Removing ${path}")
    file(REMOVE "${path}")
    if(EXISTS "${path}" OR IS_SYMLINK "${path}")
      message(FATAL_ERROR "uninstall: cannot remove ${path}")
    endif()
  else()
    message(STATUS "Already gone: ${path}")
  endif()
endforeach()
