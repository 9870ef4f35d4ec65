# Shared settings of our own targets.
add_library(tvn_warnings INTERFACE)
target_compile_options(tvn_warnings INTERFACE -Wall -Wextra -Wpedantic)

# tvn_layer(<layer> SOURCES ... [DEPS ...] [PRIVATE_DEPS ...]): the library target tvn_<layer>,
# the one target of src/<layer>. DEPS are the libraries its public headers need (consumers see
# them too); PRIVATE_DEPS those only its sources need. Headers are included as "<folder>/<file>.h".
# A target sees only its own headers and those of the targets it links: each target's include root
# holds links to the headers in its SOURCES alone, so a layer that includes a header of a layer it
# does not link fails to build. The layers stand in TVN_LAYERS bottom-up, and a layer may link only
# layers below it: anything else stops the configuration, so a cycle can never start.
function(tvn_layer layer)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  if(ARG_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "tvn_layer(${layer}): unknown arguments ${ARG_UNPARSED_ARGUMENTS}")
  endif()
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR}/src ${CMAKE_CURRENT_SOURCE_DIR})
  if(NOT folder STREQUAL layer)
    message(FATAL_ERROR "tvn_layer(${layer}) is called in src/${folder}: layer ${layer} lives in src/${layer}")
  endif()
  list(FIND TVN_LAYERS ${layer} rank)
  if(rank LESS 0)
    message(FATAL_ERROR "tvn_layer(${layer}): ${layer} is not in TVN_LAYERS")
  endif()
  foreach(dep IN LISTS ARG_DEPS ARG_PRIVATE_DEPS)
    if(dep MATCHES "^tvn_(.+)$")
      list(FIND TVN_LAYERS ${CMAKE_MATCH_1} dep_rank)
      if(dep_rank LESS 0)
        message(FATAL_ERROR "tvn_${layer} links ${dep}, which is not a layer of TVN_LAYERS")
      elseif(NOT dep_rank LESS rank)
        message(FATAL_ERROR "tvn_${layer} may not link ${dep}: ${CMAKE_MATCH_1} is not below ${layer} in TVN_LAYERS")
      endif()
    endif()
  endforeach()

  # Linking is transitive (static libraries need it), so the include path is too; what a layer may
  # include is checked here instead: its own headers and those of the layers it declares.
  set(declared ${layer})
  set(undeclared "")
  foreach(dep IN LISTS ARG_DEPS ARG_PRIVATE_DEPS)
    if(dep MATCHES "^tvn_(.+)$")
      list(APPEND declared ${CMAKE_MATCH_1})
    endif()
  endforeach()
  foreach(src IN LISTS ARG_SOURCES)
    if(NOT src MATCHES "\\.(h|inc|cpp)$" OR NOT EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${src})
      continue()
    endif()
    # Both include forms reach the include roots; layer names may hold digits (h5).
    file(STRINGS ${CMAKE_CURRENT_SOURCE_DIR}/${src} includes REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<][a-z0-9_]+/")
    get_filename_component(src_dir ${CMAKE_CURRENT_SOURCE_DIR}/${src} DIRECTORY)
    foreach(line IN LISTS includes)
      if(NOT line MATCHES "([\"<])(([a-z0-9_]+)/[^\">]*)[\">]")
        continue()
      endif()
      set(included ${CMAKE_MATCH_3})
      # A quoted include found beside the including file is its own, whatever its folder's name;
      # an angle-bracket one never searches there.
      if(CMAKE_MATCH_1 STREQUAL "\"" AND EXISTS ${src_dir}/${CMAKE_MATCH_2})
        continue()
      endif()
      if(included IN_LIST TVN_LAYERS AND NOT included IN_LIST declared)
        list(APPEND undeclared "src/${layer}/${src} includes a header of ${included}, which tvn_${layer} does not declare")
      endif()
    endforeach()
  endforeach()

  if(undeclared)
    string(REPLACE ";" "\n" undeclared "${undeclared}")
    message(FATAL_ERROR "${undeclared}")
  endif()

  add_library(tvn_${layer} STATIC ${ARG_SOURCES})
  set(root ${PROJECT_BINARY_DIR}/include/tvn_${layer})
  file(REMOVE_RECURSE ${root})
  foreach(src IN LISTS ARG_SOURCES)
    if(src MATCHES "\\.(h|inc)$")
      get_filename_component(dir ${src} DIRECTORY)
      file(MAKE_DIRECTORY ${root}/${folder}/${dir})
      file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR}/${src} ${root}/${folder}/${src} SYMBOLIC)
    endif()
  endforeach()
  # The autogen folder holds the ui_*.h forms, which public headers of form classes include.
  target_include_directories(tvn_${layer} PUBLIC ${root}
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

# tvn_add_benchmark(<name> SOURCES ... [LIBS ...]): a Google Benchmark executable (not run by CTest)
# with the peer-timing helper of bench/support.
function(tvn_add_benchmark name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} tvn_bench_support tvn_warnings)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bench)
endfunction()

# tvn_check_layer_links(): called once every layer exists. tvn_layer checks the dependencies it is
# given, but a target_link_libraries appended to a layer's CMakeLists bypasses it: this reads what
# each layer target finally links (public and private) and stops the configuration on any layer
# that is not below it.
function(tvn_check_layer_links)
  set(faults "")
  foreach(layer IN LISTS TVN_LAYERS)
    if(NOT TARGET tvn_${layer})
      continue()
    endif()
    list(FIND TVN_LAYERS ${layer} rank)
    get_target_property(links tvn_${layer} LINK_LIBRARIES)
    get_target_property(iface tvn_${layer} INTERFACE_LINK_LIBRARIES)
    foreach(dep IN LISTS links iface)
      # Private links of a static library reach its interface as $<LINK_ONLY:...>.
      string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" dep "${dep}")
      # Its own parts (the resource objects Qt adds) and the shared warning flags are no layers.
      string(FIND "${dep}" "tvn_${layer}_" own)
      if(NOT dep MATCHES "^tvn_(.+)$" OR dep STREQUAL "tvn_warnings" OR own EQUAL 0)
        continue()
      endif()
      set(dep_layer ${CMAKE_MATCH_1})
      list(FIND TVN_LAYERS ${dep_layer} dep_rank)
      if(dep_rank LESS 0)
        list(APPEND faults "tvn_${layer} links ${dep}, which is not a layer of TVN_LAYERS")
      elseif(NOT dep_rank LESS rank)
        list(APPEND faults "tvn_${layer} may not link ${dep}: ${dep_layer} is not below ${layer} in TVN_LAYERS")
      endif()
    endforeach()
  endforeach()
  if(faults)
    list(REMOVE_DUPLICATES faults)
    string(REPLACE ";" "\n" faults "${faults}")
    message(FATAL_ERROR "${faults}")
  endif()
endfunction()
