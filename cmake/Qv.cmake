# Shared settings for every target of the project.

set(CMAKE_AUTOMOC ON)
set(CMAKE_AUTORCC ON)

function(qv_settings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
  target_compile_definitions(${target} PRIVATE QT_NO_KEYWORDS)
endfunction()

# qv_add_library(name SOURCES ... DEPENDS ...)
function(qv_add_library name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPENDS" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES})
  qv_settings(${name})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${A_DEPENDS})
endfunction()

# qv_add_test(name SOURCES ... DEPENDS ... [NEEDS_GUI])
function(qv_add_test name)
  cmake_parse_arguments(A "NEEDS_GUI" "" "SOURCES;DEPENDS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  qv_settings(${name})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${A_DEPENDS} qv_testsupport GTest::gtest GTest::gmock Qt6::Test)
  set(env "QV_TEST=1")
  if(A_NEEDS_GUI)
    list(APPEND env "QT_QPA_PLATFORM=offscreen")
  endif()
  # The test main() falls back to the offscreen platform, so discovery needs no display either.
  gtest_discover_tests(${name} PROPERTIES ENVIRONMENT "${env}" DISCOVERY_TIMEOUT 60)
endfunction()

# Sources of a folder, found by pattern so that parallel work on one library does not collide.
function(qv_glob_sources out dir)
  file(GLOB_RECURSE files CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.h ${dir}/*.qrc)
  set(${out} ${files} PARENT_SCOPE)
endfunction()
