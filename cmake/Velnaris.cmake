include(GoogleTest)

# velnaris_library(<target> <sources...> DEPS <targets...>)
# One static library per source folder; headers are included as "<folder>/<file>.h"
# from the source root.
function(velnaris_library target)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  add_library(${target} STATIC ${ARG_UNPARSED_ARGUMENTS})
  target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${target} PUBLIC ${ARG_DEPS})
  set_target_properties(${target} PROPERTIES AUTOMOC ON)
endfunction()

# velnaris_test(<target> <sources...> DEPS <targets...>)
# One test program per test folder; every case runs in its own process under
# the offscreen platform, so cases never share windows or files.
function(velnaris_test target)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  add_executable(${target} ${ARG_UNPARSED_ARGUMENTS})
  target_link_libraries(${target} PRIVATE velnaris_testsupport ${ARG_DEPS})
  set_target_properties(${target} PROPERTIES AUTOMOC ON)
  gtest_discover_tests(${target}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
    DISCOVERY_TIMEOUT 60)
endfunction()
