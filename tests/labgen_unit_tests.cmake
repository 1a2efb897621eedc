# labgen's unit tests: the GoogleTest binary labgen_tests, when GoogleTest was found. Included
# from tests/labgen_tests.cmake, and alone by a cross build (labgen/CMakeLists.txt).
if(GTest_FOUND)
  include(GoogleTest)
  file(GLOB LABGEN_TEST_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/labgen_*_test.cpp)
  add_executable(labgen_tests ${LABGEN_TEST_SOURCES})
  # Eigen and key_numerics as the key library has them: the tests of its statistics call its
  # internal headers.
  target_link_libraries(labgen_tests PRIVATE labgen_core Eigen3::Eigen key_numerics
                                             GTest::gtest GTest::gtest_main)
  target_compile_definitions(labgen_tests PRIVATE
    LABGEN_GOLDEN_DIR="${PROJECT_SOURCE_DIR}/tests/golden")
  gtest_discover_tests(labgen_tests DISCOVERY_TIMEOUT 60 TEST_PREFIX labgen.)
endif()
