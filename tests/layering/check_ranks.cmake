# Configures the project in ranks/ once per case and checks that the layer helpers accept a link to
# a lower layer and an include of a declared layer's header, and stop the configuration, with a
# message naming the fault, on anything else.
# Run as: cmake -DTVN_CMAKE_DIR=... -DWORK_DIR=... -DGENERATOR=... -DCXX=... -P check_ranks.cmake
cmake_minimum_required(VERSION 3.25)
set(cases
  # name | LOW_ARGS | HIGH_ARGS | LOW_SECOND_TARGET | RAW_LINK | TOP_ARGS | HIGH_EXTRA | expected (OK
  # or a regex of the error). RAW_LINK is a target_link_libraries(<target> PRIVATE <dep>) appended
  # outside tvn_layer; TOP_ARGS what a third layer including both others' headers declares;
  # HIGH_EXTRA more sources of tvn_high.
  "downward||DEPS,tvn_low|0||||OK"
  "downward private||PRIVATE_DEPS,tvn_low|0||||OK"
  "upward|DEPS,tvn_high||0||||tvn_low may not link tvn_high"
  "upward private|PRIVATE_DEPS,tvn_high||0||||tvn_low may not link tvn_high"
  "upward among downward ones||DEPS,tvn_low,PRIVATE_DEPS,tvn_high|0||||tvn_high may not link tvn_high"
  "unlisted layer|DEPS,tvn_nowhere||0||||tvn_nowhere, which is not a layer"
  "second target in a folder|||1||||tvn_layer\\(extra\\) is called in src/low"
  "raw downward link||DEPS,tvn_low|0|tvn_high,tvn_low|||OK"
  "raw upward link||DEPS,tvn_low|0|tvn_low,tvn_high|||tvn_low may not link tvn_high"
  "raw link to itself||DEPS,tvn_low|0|tvn_high,tvn_high|||tvn_high may not link tvn_high"
  "headers of every declared layer||DEPS,tvn_low|0||DEPS,tvn_high,PRIVATE_DEPS,tvn_low||OK"
  "header of a layer reached only through another||DEPS,tvn_low|0||DEPS,tvn_high||src/top/top.cpp includes a header of low, which tvn_top does not declare"
  "header of a layer not linked|||0||||src/high/high.cpp includes a header of low, which tvn_high does not declare"
  "angle-bracket header of a declared layer||DEPS,tvn_low|0|||high_angle.cpp|OK"
  "angle-bracket header of a layer not linked||PRIVATE_DEPS,tvn_l2|0|||high_angle.cpp|src/high/high_angle.cpp includes a header of low"
  "header of a layer named with a digit||DEPS,tvn_low|0|||high_digit.cpp|src/high/high_digit.cpp includes a header of l2, which tvn_high does not declare"
  "declared layer named with a digit||DEPS,tvn_low,tvn_l2|0|||high_digit.cpp|OK")
set(failures "")
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 name)
  list(GET fields 1 low_args)
  list(GET fields 2 high_args)
  list(GET fields 3 second)
  list(GET fields 4 raw)
  list(GET fields 5 top)
  list(GET fields 6 extra)
  list(GET fields 7 expected)
  string(MAKE_C_IDENTIFIER "${name}" dir)
  file(REMOVE_RECURSE ${WORK_DIR}/${dir})
  execute_process(
    COMMAND ${CMAKE_COMMAND} -S ${CMAKE_CURRENT_LIST_DIR}/ranks -B ${WORK_DIR}/${dir} -G ${GENERATOR}
      -DCMAKE_CXX_COMPILER=${CXX} -DTVN_CMAKE_DIR=${TVN_CMAKE_DIR}
      -DLOW_ARGS=${low_args} -DHIGH_ARGS=${high_args} -DLOW_SECOND_TARGET=${second}
      -DRAW_LINK=${raw} -DTOP_ARGS=${top} -DHIGH_EXTRA=${extra}
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  # CMake wraps long messages: compare on one line.
  string(REGEX REPLACE "[ \n]+" " " err_line "${err}")
  if(expected STREQUAL "OK")
    if(NOT rc EQUAL 0)
      list(APPEND failures "${name}: configuration failed:\n${err}")
    endif()
  elseif(rc EQUAL 0)
    list(APPEND failures "${name}: configured, expected the error \"${expected}\"")
  elseif(NOT err_line MATCHES "${expected}")
    list(APPEND failures "${name}: failed without \"${expected}\":\n${err}")
  endif()
endforeach()
if(failures)
  string(REPLACE ";" "\n" failures "${failures}")
  message(FATAL_ERROR "${failures}")
endif()
list(LENGTH cases n)
message(STATUS "${n} passed, 0 failed")
