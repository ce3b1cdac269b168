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

# ld's own import library would carry the names with their @N removed, which
# no stdcall caller links against; on 32-bit x86 the import library is made
# from the .def file instead, so that a host's ReadTIFF@32 resolves to the
# DLL's ReadTIFF.
if(CMAKE_SIZEOF_VOID_P EQUAL 4 AND CMAKE_DLLTOOL)
  add_custom_command(TARGET vortiff POST_BUILD
    COMMAND ${CMAKE_DLLTOOL} --kill-at -d ${VORTIFF_DEF_FILE} -D $<TARGET_FILE_NAME:vortiff>
            -l $<TARGET_LINKER_FILE:vortiff>
    VERBATIM)
endif()
