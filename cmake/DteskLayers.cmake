# Every folder of src/ is one layer: a static library built from the sources found in it, so a new
# source file needs no list edit. Layers name the layers they build on.

set(DTESK_WARNINGS -Wall -Wextra -Wpedantic -Wconversion -Wno-sign-conversion)
if(DTESK_WERROR)
  list(APPEND DTESK_WARNINGS -Werror)
endif()

function(dtesk_warnings target)
  target_compile_options(${target} PRIVATE ${DTESK_WARNINGS})
endfunction()

# Where the two systems differ, a concern has one file per system: NAME_posix.cpp and
# NAME_windows.cpp (tests: NAME_posix_test.cpp, NAME_windows_test.cpp); the build compiles the one
# of the target system. dtesk_target_system_sources(VAR) drops the other system's files from the
# list VAR.
function(dtesk_target_system_sources var)
  set(kept ${${var}})
  if(WIN32)
    list(FILTER kept EXCLUDE REGEX "_posix(_test)?\\.cpp$")
  else()
    list(FILTER kept EXCLUDE REGEX "_windows(_test)?\\.cpp$")
  endif()
  set(${var} ${kept} PARENT_SCOPE)
endfunction()

# dtesk_layer(NAME DIRS dir... [FILES header...] [DEPS target...])
#
# A layer's private headers are reachable only through its own target: its include root
# ${binary}/layer-include/NAME holds links to its folders of src/ (and to the loose headers FILES
# names), under their paths below src/, so "host/header_records.h" is found by the host layer and
# the layers above it and by nothing below. No target gets -I src. The public headers of include/
# are seen by every layer.
function(dtesk_layer name)
  cmake_parse_arguments(L "" "" "DIRS;FILES;DEPS" ${ARGN})
  set(root ${PROJECT_BINARY_DIR}/layer-include/${name})
  set(sources)
  foreach(dir IN LISTS L_DIRS)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS
         ${PROJECT_SOURCE_DIR}/src/${dir}/*.cpp)
    list(APPEND sources ${found})
  endforeach()
  dtesk_target_system_sources(sources)
  foreach(entry IN LISTS L_DIRS L_FILES)
    get_filename_component(parent ${root}/${entry} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/src/${entry} ${root}/${entry} SYMBOLIC COPY_ON_ERROR)
  endforeach()
  if(NOT sources)
    set(stub ${CMAKE_CURRENT_BINARY_DIR}/${name}_empty.cpp)
    file(WRITE ${stub} "// ${name} has no sources yet\n")
    set(sources ${stub})
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${root} ${PROJECT_SOURCE_DIR}/include)
  # Inside a layer DTESK_API exports; what links a layer (a layer above, a test) links it statically.
  target_compile_definitions(${name} PRIVATE DTESK_BUILDING_LIBRARY INTERFACE DTESK_STATIC)
  target_link_libraries(${name} PUBLIC ${L_DEPS})
  dtesk_warnings(${name})
endfunction()

# dtesk_check_wall(LAYER ALLOWED header FORBIDDEN header): proves at configure time that the
# include root of LAYER reaches a header of its own layer and refuses one of a layer above.
function(dtesk_check_wall)
  cmake_parse_arguments(W "" "LAYER;ALLOWED;FORBIDDEN" "" ${ARGN})
  set(root ${PROJECT_BINARY_DIR}/layer-include/${W_LAYER})
  set(dir ${PROJECT_BINARY_DIR}/layer-wall-check)
  set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
  foreach(kind IN ITEMS ALLOWED FORBIDDEN)
    file(WRITE ${dir}/${kind}.cpp "#include \"${W_${kind}}\"\n")
    try_compile(compiled_${kind} ${dir}/${kind} SOURCES ${dir}/${kind}.cpp
                CMAKE_FLAGS "-DINCLUDE_DIRECTORIES=${root};${PROJECT_SOURCE_DIR}/include"
                CXX_STANDARD 20 CXX_STANDARD_REQUIRED ON)
  endforeach()
  if(NOT compiled_ALLOWED)
    message(FATAL_ERROR "the include root of ${W_LAYER} does not reach its own ${W_ALLOWED}")
  endif()
  if(compiled_FORBIDDEN)
    message(FATAL_ERROR "${W_LAYER} can include ${W_FORBIDDEN} of a layer above it")
  endif()
endfunction()

# dtesk_test_dir(DIR [LIBS target...] [SUPPORT target]): one GoogleTest program per test folder,
# from its *_test.cpp (a test of a Linux mechanism is NAME_posix_test.cpp and builds for Linux
# only), linked with the shared test support (SUPPORT, dtesk_test_support unless given).
function(dtesk_test_dir dir)
  cmake_parse_arguments(T "" "SUPPORT" "LIBS" ${ARGN})
  if(NOT T_SUPPORT)
    set(T_SUPPORT dtesk_test_support)
  endif()
  file(GLOB sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/${dir}/*_test.cpp)
  dtesk_target_system_sources(sources)
  if(NOT sources)
    return()
  endif()
  string(REPLACE "/" "_" target "test_${dir}")
  add_executable(${target} ${sources})
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${target} PRIVATE ${T_LIBS} ${T_SUPPORT} GTest::gtest_main GTest::gmock)
  dtesk_warnings(${target})
  # A cross build lists its tests when ctest runs (through the emulator), so building needs no Wine.
  if(CMAKE_CROSSCOMPILING)
    set(discovery PRE_TEST)
  else()
    set(discovery POST_BUILD)
  endif()
  gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 DISCOVERY_MODE ${discovery}
                       PROPERTIES ENVIRONMENT "DTESK_TEST_BIN_DIR=${CMAKE_BINARY_DIR}")
endfunction()
