# The library as Vortiff.dll: exports by undecorated name with fixed ordinals
# (ReadTIFF @1, StoreTIFF @2, SetTIFFWindow @3), stdcall on 32-bit x86, and the
# C and C++ runtimes linked in, so that it imports only system DLLs.
# The import library (Vortiff.lib) keeps the decorated names that stdcall
# callers link against.
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  set(VORTIFF_DEF_FILE ${CMAKE_CURRENT_LIST_DIR}/Vortiff32.def)
else()
  set(VORTIFF_DEF_FILE ${CMAKE_CURRENT_LIST_DIR}/Vortiff64.def)
endif()

set_target_properties(vortiff PROPERTIES
  OUTPUT_NAME Vortiff
  PREFIX ""
  IMPORT_PREFIX ""
  IMPORT_SUFFIX ".lib"
  LINK_DEPENDS ${VORTIFF_DEF_FILE})
# --kill-at drops the @N decoration from the export names; the .def file
# fixes the ordinals and keeps everything else out of the export table.
target_link_options(vortiff PRIVATE
  ${VORTIFF_DEF_FILE}
  -Wl,--kill-at
  -static -static-libgcc -static-libstdc++)
