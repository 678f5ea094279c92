include(GoogleTest)

# velnaris_library(<target> <sources...> DEPS <targets...>)
# One static library per source folder; headers are included as "<folder>/<file>.h"
# from the source root. The folders join the build in the order of
# VELNARIS_FOLDERS, so a library of ours that is not defined yet belongs to a
# folder listed later: a dependency upwards, refused here.
function(velnaris_library target)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  foreach(dep IN LISTS ARG_DEPS)
    if(dep MATCHES "^velnaris_" AND NOT TARGET ${dep})
      message(FATAL_ERROR "${target} uses ${dep}, of a folder listed after its own in VELNARIS_FOLDERS")
    endif()
  endforeach()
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
  # A test program's own files are its cases and fixtures: they compile with
  # the optimisations that keep them debuggable (-Og), in well under half the
  # time of -O2. The libraries they test keep the build type's level, so
  # what runs under test is what ships.
  if(NOT CMAKE_BUILD_TYPE STREQUAL "Debug")
    target_compile_options(${target} PRIVATE -Og)
  endif()
  # The files of a test program compile in batches of eight, one
  # translation unit each, so the Qt, GoogleTest and window-layer headers
  # every test file includes are parsed once a batch, not once a file. A new
  # test file that repeats a helper's name of another file of its batch gets
  # a redefinition error: give its helper another name or use the shared one
  # of tests/support.
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE BATCH UNITY_BUILD_BATCH_SIZE 8)
  # A test file's fixtures in its unnamed namespace are no fault inside a
  # batch, which GCC would warn of as if the file were a header.
  target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
  gtest_discover_tests(${target}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
    DISCOVERY_TIMEOUT 60)
endfunction()

# velnaris_split_debug(<target>)
# What workstations publish to one another through the database folder
# carries no debugging information: after linking, it is moved into
# <name>.debug beside the file, which keeps a link that debuggers follow.
# Called before any other step after linking, so that those steps see the
# file as it is published.
function(velnaris_split_debug target)
  if(CMAKE_OBJCOPY)
    set(debug $<TARGET_FILE_DIR:${target}>/$<TARGET_FILE_BASE_NAME:${target}>.debug)
    add_custom_command(TARGET ${target} POST_BUILD
      COMMAND ${CMAKE_OBJCOPY} --only-keep-debug $<TARGET_FILE:${target}> ${debug}
      COMMAND ${CMAKE_OBJCOPY} --strip-debug --add-gnu-debuglink=${debug} $<TARGET_FILE:${target}>
      VERBATIM)
  endif()
endfunction()
