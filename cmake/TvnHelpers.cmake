# Shared settings of our own targets.
add_library(tvn_warnings INTERFACE)
target_compile_options(tvn_warnings INTERFACE -Wall -Wextra -Wpedantic)

# tvn_layer(<layer> SOURCES ... [DEPS ...]): the library target tvn_<layer> of src/<layer>.
# Headers are included as "<layer>/<file>.h".
function(tvn_layer layer)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(tvn_${layer} STATIC ${ARG_SOURCES})
  # The autogen folder holds the ui_*.h forms, which public headers of form classes include.
  target_include_directories(tvn_${layer} PUBLIC ${PROJECT_SOURCE_DIR}/src ${PROJECT_BINARY_DIR}/src
    ${CMAKE_CURRENT_BINARY_DIR}/tvn_${layer}_autogen/include)
  target_link_libraries(tvn_${layer} PUBLIC ${ARG_DEPS} PRIVATE tvn_warnings ${ARG_PRIVATE_DEPS})
  target_compile_definitions(tvn_${layer} PUBLIC TVN_VERSION_STRING="${PROJECT_VERSION}")
endfunction()

# tvn_add_test(<name> SOURCES ... [LIBS ...] [LABELS ...] [TIMEOUT s]): one GoogleTest executable,
# registered in CTest as one test, run offscreen. Test data lives in the folder's data/.
function(tvn_add_test name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} tvn_testsupport GTest::gtest GTest::gmock tvn_warnings)
  target_compile_definitions(${name} PRIVATE TVN_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/data")
  add_test(NAME ${name} COMMAND ${name})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 600)
  endif()
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
    TIMEOUT ${ARG_TIMEOUT})
  if(ARG_LABELS)
    set_tests_properties(${name} PROPERTIES LABELS "${ARG_LABELS}")
  endif()
endfunction()

# tvn_add_benchmark(<name> SOURCES ... [LIBS ...]): a Google Benchmark executable (not run by CTest).
function(tvn_add_benchmark name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} tvn_testsupport_core benchmark::benchmark tvn_warnings)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bench)
endfunction()
