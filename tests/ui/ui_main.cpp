// The UI tests run on one QApplication (offscreen platform unless told otherwise).
#include <gtest/gtest.h>

#include <QApplication>

#include "platform/ui/AppFont.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  vesko::PrepareApplication(app);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
