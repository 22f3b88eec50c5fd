# Every folder of src/ is one layer: a static library built from the sources found in it, so a new
# source file needs no list edit. Layers name the layers they build on.

set(DTESK_WARNINGS -Wall -Wextra -Wpedantic -Wconversion -Wno-sign-conversion)
if(DTESK_WERROR)
  list(APPEND DTESK_WARNINGS -Werror)
endif()

function(dtesk_warnings target)
  target_compile_options(${target} PRIVATE ${DTESK_WARNINGS})
endfunction()

# dtesk_layer(NAME DIRS dir... [DEPS target...])
function(dtesk_layer name)
  cmake_parse_arguments(L "" "" "DIRS;DEPS" ${ARGN})
  set(sources)
  foreach(dir IN LISTS L_DIRS)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS
         ${PROJECT_SOURCE_DIR}/src/${dir}/*.cpp)
    list(APPEND sources ${found})
  endforeach()
  if(NOT sources)
    set(stub ${CMAKE_CURRENT_BINARY_DIR}/${name}_empty.cpp)
    file(WRITE ${stub} "// ${name} has no sources yet\n")
    set(sources ${stub})
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/include)
  target_compile_definitions(${name} PRIVATE DTESK_BUILDING_LIBRARY)
  target_link_libraries(${name} PUBLIC ${L_DEPS})
  dtesk_warnings(${name})
endfunction()

# dtesk_test_dir(DIR [LIBS target...]): one GoogleTest program per test folder, from its *_test.cpp.
function(dtesk_test_dir dir)
  cmake_parse_arguments(T "" "" "LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/${dir}/*_test.cpp)
  if(NOT sources)
    return()
  endif()
  string(REPLACE "/" "_" target "test_${dir}")
  add_executable(${target} ${sources})
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${target} PRIVATE ${T_LIBS} dtesk_test_support GTest::gtest_main GTest::gmock)
  dtesk_warnings(${target})
  gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60
                       PROPERTIES ENVIRONMENT "DTESK_TEST_BIN_DIR=${CMAKE_BINARY_DIR}")
endfunction()
