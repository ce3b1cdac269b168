# GoogleTest for cross builds, compiled from Debian's sources (package
# googletest), since no prebuilt library exists for the target.
set(VORTIFF_GTEST_SOURCE_DIR /usr/src/googletest/googletest CACHE PATH
  "GoogleTest source folder (holding include/ and src/gtest-all.cc)")
if(NOT EXISTS ${VORTIFF_GTEST_SOURCE_DIR}/src/gtest-all.cc)
  message(FATAL_ERROR "GoogleTest sources not found in ${VORTIFF_GTEST_SOURCE_DIR}; "
    "install the googletest package or set VORTIFF_GTEST_SOURCE_DIR")
endif()

add_library(vortiff_gtest STATIC ${VORTIFF_GTEST_SOURCE_DIR}/src/gtest-all.cc)
target_include_directories(vortiff_gtest SYSTEM PUBLIC ${VORTIFF_GTEST_SOURCE_DIR}/include)
target_include_directories(vortiff_gtest PRIVATE ${VORTIFF_GTEST_SOURCE_DIR})
add_library(vortiff_gtest_main STATIC ${VORTIFF_GTEST_SOURCE_DIR}/src/gtest_main.cc)
target_link_libraries(vortiff_gtest_main PUBLIC vortiff_gtest)

add_library(GTest::gtest ALIAS vortiff_gtest)
add_library(GTest::gtest_main ALIAS vortiff_gtest_main)
