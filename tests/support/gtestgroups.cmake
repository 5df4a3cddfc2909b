# gtestgroups.cmake - run after a test program is built (cmake -P): lists
# its tests and writes the CTest file that runs them in groups, one process
# per group, so that a test program's start (the sanitizer runtimes, the
# libraries, the leak check at exit) is paid once per group rather than once
# per test. A group is one suite, or a share of a large suite, so that
# ctest -j still spreads the work over every core; gtest names each failed
# test in the group's output.
#
#   -D EXE=program -D OUT=file.cmake -D PROPS=file -D RUNNER=vymrun.sh
#   [-D FILTER=gtest filter]
#   [-D SUFFIX=text] [-D GROUP_MAX=tests per group] [-D TIMEOUT=seconds per test]
#   [-D THREADS=regular expression]
#
# PROPS holds the text of the properties every group takes (LABELS ...); the
# groups of a suite whose whole name THREADS matches also take the label
# `threads` (the ThreadSanitizer stage runs those). A
# group is named "program:Suite", or "program:Suite#2" for the second share
# of a suite, followed by SUFFIX (a program whose tests are registered in
# two calls keeps the names apart). Each group runs through RUNNER (see
# vymrun.sh): it passes when the program exits 0, prints GoogleTest's
# summary and no failed test, and no sanitizer report or unlabelled thread
# start is seen.
if(NOT GROUP_MAX)
  set(GROUP_MAX 10)
endif()
set(list_args --gtest_list_tests)
if(FILTER)
  list(APPEND list_args --gtest_filter=${FILTER})
endif()
execute_process(COMMAND ${EXE} ${list_args}
  OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${EXE} --gtest_list_tests failed (${rc}):\n${errors}")
endif()
file(READ ${PROPS} props)
# The runner judges every group: no property may judge it besides.
foreach(prop PASS_REGULAR_EXPRESSION FAIL_REGULAR_EXPRESSION SKIP_REGULAR_EXPRESSION SKIP_RETURN_CODE WILL_FAIL DISABLED)
  if(props MATCHES "(^| )${prop} ")
    message(FATAL_ERROR "the groups of ${EXE} may not set ${prop}: the runner judges them")
  endif()
endforeach()
# The properties of a threads suite's groups: LABELS with `threads` added.
if(props MATCHES " LABELS \"[^\"]*\"")
  string(REGEX REPLACE " LABELS \"([^\"]*)\"" " LABELS \"\\1;threads\"" threads_props "${props}")
else()
  set(threads_props "${props} LABELS \"threads\"")
endif()

# The suites in the order the program runs them, each with its tests. A
# suite line is "Prefix/Suite.  # TypeParam = ..."; a test line is
# "  Test/0  # GetParam() = ...".
string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(suites)
foreach(line IN LISTS lines)
  if(line MATCHES "^([^ #][^ ]*)\\.")
    set(suite ${CMAKE_MATCH_1})
    list(APPEND suites ${suite})
    set(tests_${suite})
  elseif(line MATCHES "^  ([^ ]+)")
    list(APPEND tests_${suite} ${CMAKE_MATCH_1})
  endif()
endforeach()

include(${CMAKE_CURRENT_LIST_DIR}/vymbracket.cmake)

# What a group's output must and must not hold.
vym_bracket("\\[  PASSED  \\] [0-9]+ tests?\\." pass_re)
set(pass_arg "--pass ${pass_re}")
vym_bracket("\\[  FAILED  \\]" fail_re)
set(fail_arg "--fail ${fail_re}")

set(script "# Written by gtestgroups.cmake from ${EXE} --gtest_list_tests.\n")
foreach(suite IN LISTS suites)
  list(LENGTH tests_${suite} count)
  if(count EQUAL 0)
    continue()
  endif()
  # Shares of at most GROUP_MAX tests, as even as they can be.
  math(EXPR shares "(${count} + ${GROUP_MAX} - 1) / ${GROUP_MAX}")
  set(first 0)
  foreach(share RANGE 1 ${shares})
    math(EXPR last "${count} * ${share} / ${shares}")
    set(names)
    set(i ${first})
    while(i LESS last)
      list(GET tests_${suite} ${i} test)
      list(APPEND names "${suite}.${test}")
      math(EXPR i "${i} + 1")
    endwhile()
    math(EXPR size "${last} - ${first}")
    set(first ${last})
    get_filename_component(program ${EXE} NAME)
    set(name "${program}:${suite}")
    if(shares GREATER 1)
      string(APPEND name "#${share}")
    endif()
    string(APPEND name "${SUFFIX}")
    # The whole suite by its pattern when no filter leaves some out.
    if(shares EQUAL 1 AND NOT FILTER)
      set(filter "${suite}.*")
    else()
      list(JOIN names ":" filter)
    endif()
    vym_bracket("${name}" qname)
    vym_bracket("--gtest_filter=${filter}" qfilter)
    set(group_props "${props}")
    set(threads_flag "")
    if(THREADS AND suite MATCHES "^(${THREADS})$")
      set(group_props "${threads_props}")
      set(threads_flag " --threads")
    endif()
    string(APPEND script "add_test(${qname} bash \"${RUNNER}\" ${qname}${threads_flag} ${pass_arg} ${fail_arg}"
                         " -- \"${EXE}\" ${qfilter})\n")
    string(APPEND script "set_tests_properties(${qname} PROPERTIES ${group_props} COST ${size}")
    if(TIMEOUT)
      math(EXPR timeout "${TIMEOUT} * ${size}")
      string(APPEND script " TIMEOUT ${timeout}")
    endif()
    string(APPEND script ")\n")
  endforeach()
endforeach()
file(WRITE ${OUT} "${script}")
