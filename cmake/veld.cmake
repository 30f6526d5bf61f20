# Build helpers shared by every folder: folder discovery, test executables and fuzz targets.
include_guard(GLOBAL)

# Adds DIR when it has a CMakeLists.txt, else every direct subfolder of DIR that has one, so that
# each module owns its own list file and nobody edits a shared one to add a folder.
# With BUILD_SUFFIX s, a subfolder NAME builds in NAME<s>, so that an executable called NAME can land
# beside it (tools/veld-table builds in tools/veld-table.build and its program is tools/veld-table).
function(veld_add_subdirs dir)
  cmake_parse_arguments(A "" "BUILD_SUFFIX" "" ${ARGN})
  if(EXISTS ${dir}/CMakeLists.txt)
    add_subdirectory(${dir})
    return()
  endif()
  file(GLOB children LIST_DIRECTORIES true ${dir}/*)
  list(SORT children)
  foreach(child ${children})
    if(IS_DIRECTORY ${child} AND EXISTS ${child}/CMakeLists.txt)
      if(A_BUILD_SUFFIX)
        get_filename_component(name ${child} NAME)
        file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${dir})
        add_subdirectory(${child} ${PROJECT_BINARY_DIR}/${rel}/${name}${A_BUILD_SUFFIX})
      else()
        add_subdirectory(${child})
      endif()
    endif()
  endforeach()
endfunction()

# veld_test(NAME SOURCES... LIBS ...): a GoogleTest executable whose cases ctest lists one by one.
# Tests run with the source tree as their working directory's anchor: VELD_SOURCE_DIR is defined
# so that tests can reach ../shared/ and their fixtures.
if(WIN32)
  include(${CMAKE_CURRENT_LIST_DIR}/windows.cmake)
else()
  find_package(GTest REQUIRED)
  include(GoogleTest)
endif()
function(veld_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} veld_test_support GTest::gtest GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE VELD_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
                                             VELD_BINARY_DIR="${PROJECT_BINARY_DIR}")
  if(WIN32)
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES TIMEOUT 900 ENVIRONMENT "${VELD_WINE_ENVIRONMENT}")
  else()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 600)
  endif()
endfunction()

# veld_fuzz(NAME SOURCE LIBS ... CORPUS dir): with VELD_FUZZ a libFuzzer binary NAME; always a replay
# binary NAME_replay registered with ctest that runs every file of the corpus folder (and of its
# crashes/ subfolder) through the same entry point.
function(veld_fuzz name)
  cmake_parse_arguments(F "" "SOURCE;CORPUS" "LIBS" ${ARGN})
  if(VELD_FUZZ)
    add_executable(${name} ${F_SOURCE})
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_libraries(${name} PRIVATE ${F_LIBS})
  endif()
  add_executable(${name}_replay ${F_SOURCE} ${PROJECT_SOURCE_DIR}/fuzz/replay_main.cpp)
  target_link_libraries(${name}_replay PRIVATE ${F_LIBS})
  add_test(NAME ${name}_corpus COMMAND ${name}_replay ${F_CORPUS})
  set_tests_properties(${name}_corpus PROPERTIES TIMEOUT 900)
endfunction()
