// Test entry point: one QApplication on the offscreen platform, so that window
// tests run without a display and non-window tests have Qt's event loop.
#include "platform/base/errors.h"
#include "platform/base/heap.h"
#include "platform/base/numerico.h"
#include "resources/stringtable.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
  base::keepHeapTop();  // as the program does
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  // As every host of the program's code does once Qt has taken the desktop's locale.
  base::useCNumericLocale();
  base::setTextTable(&resources::stringTableText);
  QApplication::setApplicationName("Velnaris");
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
