# cmake --install: the header, the library (on Windows Vortiff.dll in bin/ and
# its import library in lib/), a CMake package giving the target
# Vortiff::vortiff to find_package(Vortiff), and a pkg-config file.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(VORTIFF_PACKAGE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Vortiff)

install(TARGETS vortiff EXPORT VortiffTargets
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(FILES ${CMAKE_CURRENT_LIST_DIR}/../include/vortiff.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(EXPORT VortiffTargets NAMESPACE Vortiff:: FILE VortiffTargets.cmake DESTINATION ${VORTIFF_PACKAGE_DIR})

configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/VortiffConfig.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/VortiffConfig.cmake INSTALL_DESTINATION ${VORTIFF_PACKAGE_DIR})
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/VortiffConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/VortiffConfig.cmake ${CMAKE_CURRENT_BINARY_DIR}/VortiffConfigVersion.cmake
  DESTINATION ${VORTIFF_PACKAGE_DIR})

# The pkg-config file finds its prefix from where it lies, so that an install
# with --prefix (or a moved tree) still points at itself.
file(RELATIVE_PATH VORTIFF_PC_TO_PREFIX /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
string(REGEX REPLACE "/$" "" VORTIFF_PC_TO_PREFIX "${VORTIFF_PC_TO_PREFIX}")
get_target_property(VORTIFF_PC_LIBRARY vortiff OUTPUT_NAME)
if(NOT VORTIFF_PC_LIBRARY)
  set(VORTIFF_PC_LIBRARY vortiff)
endif()
configure_file(${CMAKE_CURRENT_LIST_DIR}/vortiff.pc.in ${CMAKE_CURRENT_BINARY_DIR}/vortiff.pc @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/vortiff.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
