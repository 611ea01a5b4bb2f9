# Where `make install` (cmake --install) puts each part, relative to CMAKE_INSTALL_PREFIX, as
# Debian lays out a game: the program in games/, its man page in section 6, its plug-ins in a
# folder of their own under the library folder. The plug-in search (host/plugins) is compiled
# with these, so the installed program finds its plug-ins.
include(GNUInstallDirs)
set(QUORVELIN_INSTALL_BINDIR games CACHE STRING "Where the program is installed (under the prefix)")
set(QUORVELIN_INSTALL_PLUGINDIR ${CMAKE_INSTALL_LIBDIR}/quorvelin
    CACHE STRING "Where the program's plug-ins are installed (under the prefix)")
set(QUORVELIN_INSTALL_DOCDIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/quorvelin
    CACHE STRING "Where the README is installed (under the prefix)")
foreach(dir BINDIR PLUGINDIR DOCDIR)
  if(IS_ABSOLUTE ${QUORVELIN_INSTALL_${dir}})
    set(QUORVELIN_INSTALL_FULL_${dir} ${QUORVELIN_INSTALL_${dir}})
  else()
    set(QUORVELIN_INSTALL_FULL_${dir} ${CMAKE_INSTALL_PREFIX}/${QUORVELIN_INSTALL_${dir}})
  endif()
endforeach()
