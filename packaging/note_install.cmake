# Run by the install before it puts anything in place. For uninstall.cmake it
# notes, in OBJEDIT_INSTALL_NOTES (the build folder):
#   install_destdir.txt   the DESTDIR of this install, which the manifest
#                         CMake writes leaves out;
#   install_folders.txt   every folder of OBJEDIT_INSTALL_FOLDERS (under the
#                         prefix) and above that this install creates, added
#                         to those noted before.
# Only for a full install: a package's install of one component at a time
# (CPack) goes into a folder of its own that is never uninstalled.
if(CMAKE_INSTALL_COMPONENT)
  return()
endif()
file(WRITE "${OBJEDIT_INSTALL_NOTES}/install_destdir.txt" "$ENV{DESTDIR}")

set(new_folders)
foreach(folder IN LISTS OBJEDIT_INSTALL_FOLDERS)
  set(path "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${folder}")
  while(NOT IS_DIRECTORY "${path}")
    list(APPEND new_folders "${path}")
    get_filename_component(path "${path}" DIRECTORY)
  endwhile()
endforeach()
set(notes "${OBJEDIT_INSTALL_NOTES}/install_folders.txt")
set(folders)
if(EXISTS "${notes}")
  file(STRINGS "${notes}" folders)
endif()
list(APPEND folders ${new_folders})
if(folders)
  list(REMOVE_DUPLICATES folders)
  list(JOIN folders "\n" folders)
  file(WRITE "${notes}" "${folders}\n")
endif()
