# Whether the tests can be configured. VORTIFF_TESTS is AUTO (the default: the
# tests when everything they need is found, else one message naming what is
# missing and how to get it), ON (everything is required: a missing piece
# stops the configure, as CI wants) or OFF.
#
# Sets VORTIFF_BUILD_TESTS.
set(VORTIFF_TESTS AUTO CACHE STRING "Build the tests: AUTO (when their prerequisites are found), ON or OFF")
set_property(CACHE VORTIFF_TESTS PROPERTY STRINGS AUTO ON OFF)

set(VORTIFF_BUILD_TESTS OFF)
if(VORTIFF_TESTS STREQUAL "OFF" OR NOT VORTIFF_TESTS)
  return()
endif()

set(vortiff_missing "")      # what is missing, for the message
set(vortiff_packages "")     # the Debian packages that bring it

if(CMAKE_CROSSCOMPILING)
  # Cross builds compile GoogleTest from Debian's sources (CrossGTest.cmake).
  set(VORTIFF_GTEST_SOURCE_DIR /usr/src/googletest/googletest CACHE PATH
    "GoogleTest source folder (holding include/ and src/gtest-all.cc)")
  if(NOT EXISTS ${VORTIFF_GTEST_SOURCE_DIR}/src/gtest-all.cc)
    list(APPEND vortiff_missing "GoogleTest sources")
    list(APPEND vortiff_packages googletest)
  endif()
else()
  find_package(GTest QUIET)
  if(NOT GTest_FOUND)
    list(APPEND vortiff_missing "GoogleTest")
    list(APPEND vortiff_packages libgtest-dev)
  endif()
  # The inflater's tests compare it with zlib.
  find_package(ZLIB QUIET)
  if(NOT ZLIB_FOUND)
    list(APPEND vortiff_missing "zlib")
    list(APPEND vortiff_packages zlib1g-dev)
  endif()
  # Peer tests link libtiff and find it through pkg-config.
  find_package(PkgConfig QUIET)
  if(PkgConfig_FOUND)
    pkg_check_modules(VORTIFF_LIBTIFF QUIET libtiff-4)
  endif()
  if(NOT PkgConfig_FOUND)
    list(APPEND vortiff_missing "pkg-config")
    list(APPEND vortiff_packages pkg-config)
  endif()
  if(NOT VORTIFF_LIBTIFF_FOUND)
    list(APPEND vortiff_missing "libtiff")
    list(APPEND vortiff_packages libtiff-dev)
  endif()
endif()

# The tool's tests check its files with Pillow and libtiff's tools.
find_program(VORTIFF_PYTHON NAMES python3 PATHS /usr/bin NO_DEFAULT_PATH)
if(NOT VORTIFF_PYTHON)
  find_program(VORTIFF_PYTHON NAMES python3)
endif()
if(VORTIFF_PYTHON)
  execute_process(COMMAND ${VORTIFF_PYTHON} -c "import PIL" RESULT_VARIABLE vortiff_no_pillow
                  OUTPUT_QUIET ERROR_QUIET)
endif()
if(NOT VORTIFF_PYTHON OR vortiff_no_pillow)
  list(APPEND vortiff_missing "Pillow for Python 3")
  list(APPEND vortiff_packages python3-pil)
endif()
# The store tests check BigTIFF files with tifffile too.
if(VORTIFF_PYTHON)
  execute_process(COMMAND ${VORTIFF_PYTHON} -c "import tifffile" RESULT_VARIABLE vortiff_no_tifffile
                  OUTPUT_QUIET ERROR_QUIET)
endif()
if(NOT VORTIFF_PYTHON OR vortiff_no_tifffile)
  list(APPEND vortiff_missing "tifffile for Python 3")
  list(APPEND vortiff_packages python3-tifffile)
endif()
find_program(VORTIFF_TIFFCP tiffcp)
find_program(VORTIFF_TIFFINFO tiffinfo)
if(NOT VORTIFF_TIFFCP OR NOT VORTIFF_TIFFINFO)
  list(APPEND vortiff_missing "libtiff's tools")
  list(APPEND vortiff_packages libtiff-tools)
endif()

if(vortiff_missing STREQUAL "")
  set(VORTIFF_BUILD_TESTS ON)
  return()
endif()
list(JOIN vortiff_missing ", " vortiff_missing_text)
list(JOIN vortiff_packages " " vortiff_packages_text)
string(CONCAT vortiff_why "the tests need ${vortiff_missing_text}, which were not found. "
  "Install them with: apt-get install -y ${vortiff_packages_text}")
if(VORTIFF_TESTS STREQUAL "ON")
  message(FATAL_ERROR "VORTIFF_TESTS=ON, but ${vortiff_why}")
endif()
message(STATUS "Tests are not built: ${vortiff_why} (then configure again), "
  "or pass -DVORTIFF_TESTS=OFF to build without them and without this message.")
