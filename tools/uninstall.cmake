# Removes what the last "cmake --install" of this build tree installed, as
# its install_manifest.txt lists it (MANIFEST), then the directory of vek's
# own documents if that is left empty; the other directories stay, since
# other programs share them.
if(NOT EXISTS "${MANIFEST}")
  message(FATAL_ERROR "No ${MANIFEST}: nothing was installed from this build tree")
endif()
file(STRINGS "${MANIFEST}" files)
foreach(file IN LISTS files)
  if(IS_SYMLINK "${file}" OR EXISTS "${file}")
    message(STATUS "Removing ${file}")
    file(REMOVE "${file}")
  endif()
  if(file MATCHES "^(.*/doc/vek)/[^/]+$")
    set(doc_dir "${CMAKE_MATCH_1}")
  endif()
endforeach()
if(doc_dir AND IS_DIRECTORY "${doc_dir}")
  file(GLOB left "${doc_dir}/*")
  if(NOT left)
    file(REMOVE_RECURSE "${doc_dir}")
  endif()
endif()
