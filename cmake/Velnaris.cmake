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
  velnaris_precompiled(${target} ${ARG_DEPS})
endfunction()

# Precompiled headers: the Qt and standard headers nearly every file includes
# are parsed once for all the libraries that use only QtCore, once for all
# those with windows and once for all the test programs (with GoogleTest's),
# not once per file. A library's kind follows from what it links: Qt's
# widgets, directly or through a library that has them, or QtCore alone. The
# first library of a kind builds its header and the later ones reuse it; the
# compile flags of one kind are the same, and a header built with other flags
# is only a warning (-Winvalid-pch) and a slower compile, never a wrong one.
set(VELNARIS_PCH_CORE
  <QtGlobal> <QString> <QStringList> <QList> <QByteArray> <QHash> <QSet> <QMap> <QVariant>
  <QDir> <QFile> <QFileInfo> <QDateTime> <QRegularExpression> <QObject>
  <algorithm> <cmath> <functional> <map> <memory> <optional> <string> <utility> <vector>)
set(VELNARIS_PCH_WIDGETS ${VELNARIS_PCH_CORE}
  <QWidget> <QApplication> <QPixmap> <QImage> <QFontMetrics> <QPainter> <QMouseEvent> <QKeyEvent>
  <QTimer> <QPointer>)
set(VELNARIS_PCH_TESTS ${VELNARIS_PCH_WIDGETS} <QProcess> <QTemporaryDir> <QSignalSpy> <QTest> <gtest/gtest.h>)

function(velnaris_precompiled target)
  set(kind core)
  foreach(dep IN LISTS ARGN)
    set(depkind)
    if(dep STREQUAL "Qt6::Widgets")
      set(depkind widgets)
    elseif(dep MATCHES "^Qt6::" AND NOT dep STREQUAL "Qt6::Core")
      set(depkind none)  # another Qt module alone: flags of their own
    elseif(TARGET ${dep})
      get_target_property(depkind ${dep} VELNARIS_PCH_KIND)
    endif()
    if(depkind STREQUAL "widgets")
      set(kind widgets)
    elseif(depkind STREQUAL "none" AND NOT kind STREQUAL "widgets")
      set(kind none)
    endif()
  endforeach()
  velnaris_precompiled_kind(${target} ${kind})
endfunction()

# velnaris_precompiled_kind(<target> core|widgets|tests|none)
function(velnaris_precompiled_kind target kind)
  set_target_properties(${target} PROPERTIES VELNARIS_PCH_KIND ${kind})
  if(kind STREQUAL "none" OR VELNARIS_FUZZ)
    return()
  endif()
  get_property(donor GLOBAL PROPERTY VELNARIS_PCH_DONOR_${kind})
  if(donor)
    target_precompile_headers(${target} REUSE_FROM ${donor})
  else()
    string(TOUPPER ${kind} list)
    target_precompile_headers(${target} PRIVATE ${VELNARIS_PCH_${list}})
    set_property(GLOBAL PROPERTY VELNARIS_PCH_DONOR_${kind} ${target})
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
  velnaris_precompiled_kind(${target} tests)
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
