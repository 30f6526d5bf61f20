# Where an installation puts things below its prefix: programs in bin/, the server module in
# lib/<multiarch>/ (lib/ where the compiler names no multiarch folder), the guide and the Python
# host example in share/doc/veld/, man pages in share/man/man1/. The programs need these before
# they are built: veld-j2cb finds its module from its own folder.
include_guard(GLOBAL)
include(GNUInstallDirs)
if(CMAKE_LIBRARY_ARCHITECTURE)
  set(VELD_INSTALL_MODULEDIR lib/${CMAKE_LIBRARY_ARCHITECTURE})
else()
  set(VELD_INSTALL_MODULEDIR lib)
endif()
