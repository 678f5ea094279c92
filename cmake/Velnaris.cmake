include(GoogleTest)

# Precompiled headers (VELNARIS_PCH): the Qt and standard headers nearly
# every file includes are parsed once per kind of target instead of once per
# file, which takes about a third off each file's compile. A precompiled
# header is only taken by a file compiled with the same Qt modules defined,
# so there is one per kind: the libraries on Qt Core (or Qt Gui), those on Qt
# Widgets, and the test programs (-Og, with QtTest and GoogleTest); a library
# on another module (QtTest) compiles without one. Our
# own headers stay out: a change to one of them rebuilds what includes it,
# not everything. Off where ccache keeps the objects (./dev outside CI): the
# cache takes unchanged files from other clones, which a build folder's own
# precompiled header would stop.
if(VELNARIS_PCH)
  set(velnaris_pch_core <QByteArray> <QDateTime> <QHash> <QList> <QMap> <QObject> <QSet> <QString>
      <QStringList> <QVariant> <algorithm> <functional> <memory> <optional> <vector>)
  set(velnaris_pch_widgets ${velnaris_pch_core} <QColor> <QEvent> <QFont> <QPainter> <QWidget>)
  file(WRITE ${CMAKE_BINARY_DIR}/velnaris_pch.cpp "// The precompiled headers' own file: nothing but them.\n")
  file(WRITE ${CMAKE_BINARY_DIR}/velnaris_pch_main.cpp "int main() { return 0; }\n")
  add_library(velnaris_pch_core STATIC ${CMAKE_BINARY_DIR}/velnaris_pch.cpp)
  target_link_libraries(velnaris_pch_core PRIVATE Qt6::Core)
  target_precompile_headers(velnaris_pch_core PRIVATE ${velnaris_pch_core})
  add_library(velnaris_pch_widgets STATIC ${CMAKE_BINARY_DIR}/velnaris_pch.cpp)
  target_link_libraries(velnaris_pch_widgets PRIVATE Qt6::Widgets)
  target_precompile_headers(velnaris_pch_widgets PRIVATE ${velnaris_pch_widgets})
  # An executable, so that it compiles as the test programs do (-fPIE).
  add_executable(velnaris_pch_tests ${CMAKE_BINARY_DIR}/velnaris_pch_main.cpp)
  target_link_libraries(velnaris_pch_tests PRIVATE Qt6::Widgets Qt6::Test GTest::gtest GTest::gmock)
  target_precompile_headers(velnaris_pch_tests PRIVATE ${velnaris_pch_widgets} <gtest/gtest.h> <gmock/gmock.h>)
  if(NOT CMAKE_BUILD_TYPE STREQUAL "Debug")
    target_compile_options(velnaris_pch_tests PRIVATE -Og)
  endif()
  target_compile_options(velnaris_pch_tests PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
  # A precompiled header the compiler cannot take says so instead of being
  # skipped without a word.
  add_compile_options(-Winvalid-pch)
endif()

# The Qt modules a library of ours compiles with, from its dependencies and
# theirs: Core, Gui (which a file compiled with the Core header takes too:
# the header's Qt Core never asks whether Qt Gui is there), Widgets, or
# Other (QtTest or another module).
function(velnaris_qt_kind out)
  set(rank 0)
  foreach(dep IN LISTS ARGN)
    set(k 0)
    if(dep STREQUAL "Qt6::Core")
      set(k 1)
    elseif(dep STREQUAL "Qt6::Gui")
      set(k 2)
    elseif(dep STREQUAL "Qt6::Widgets")
      set(k 3)
    elseif(dep MATCHES "^Qt6::")
      set(k 9)
    elseif(dep MATCHES "^velnaris_" AND TARGET ${dep})
      get_target_property(k ${dep} VELNARIS_QT_RANK)
      if(NOT k)
        set(k 0)
      endif()
    endif()
    if(k GREATER rank)
      set(rank ${k})
    endif()
  endforeach()
  set(${out} ${rank} PARENT_SCOPE)
endfunction()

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
  velnaris_qt_kind(rank ${ARG_DEPS})
  set_target_properties(${target} PROPERTIES VELNARIS_QT_RANK ${rank})
  if(VELNARIS_PCH AND (rank EQUAL 1 OR rank EQUAL 2))
    target_precompile_headers(${target} REUSE_FROM velnaris_pch_core)
  elseif(VELNARIS_PCH AND rank EQUAL 3)
    target_precompile_headers(${target} REUSE_FROM velnaris_pch_widgets)
  endif()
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
  # batch, which GCC would warn of as if the file were a header. Nor is an
  # EXPECT or ASSERT after an "if" without braces: GoogleTest's macros end in
  # an "else" of their own, closed off, which GCC still takes for a dangling
  # one. Nor a row of a table of cases that names its first members only:
  # the rest keep their defaults, which is what the row means.
  target_compile_options(${target} PRIVATE
    "$<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage;-Wno-dangling-else;-Wno-missing-field-initializers>")
  if(VELNARIS_PCH)
    target_precompile_headers(${target} REUSE_FROM velnaris_pch_tests)
  endif()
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

# velnaris_warnings_are_errors(<folder>...)
# Product code builds without a warning, and a new one fails the build
# (a CI run's with it): every library, module and program the folders and
# the folders below them make compiles with -Werror. The tests, benchmarks
# and fuzz targets are not in these folders and keep their warnings as
# warnings; the Qt and system headers come in as system headers, which warn
# of nothing. GCC only, the compiler the build is made with: the clang
# folder of the fuzz targets (VELNARIS_FUZZ) warns as clang does, not fails.
function(velnaris_warnings_are_errors)
  foreach(folder IN LISTS ARGN)
    cmake_path(ABSOLUTE_PATH folder BASE_DIRECTORY ${CMAKE_SOURCE_DIR})
    get_property(targets DIRECTORY ${folder} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
      get_target_property(type ${target} TYPE)
      if(type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$")
        target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Werror>)
      endif()
    endforeach()
    get_property(below DIRECTORY ${folder} PROPERTY SUBDIRECTORIES)
    if(below)
      velnaris_warnings_are_errors(${below})
    endif()
  endforeach()
endfunction()
