# labgen's tests: the GoogleTest binary labgen_tests and the end-to-end cases that run labgen
# next to the real programs. Included from labgen/CMakeLists.txt.
find_package(GTest REQUIRED)
include(GoogleTest)

file(GLOB LABGEN_TEST_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/labgen_*_test.cpp)
add_executable(labgen_tests ${LABGEN_TEST_SOURCES})
target_link_libraries(labgen_tests PRIVATE labgen_core GTest::gtest GTest::gtest_main)
target_compile_definitions(labgen_tests PRIVATE
  LABGEN_GOLDEN_DIR="${PROJECT_SOURCE_DIR}/tests/golden")
gtest_discover_tests(labgen_tests DISCOVERY_TIMEOUT 60 TEST_PREFIX labgen.)
