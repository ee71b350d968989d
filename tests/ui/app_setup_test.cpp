// What the program sets up on its application before any window is made.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTemporaryDir>
#include <clocale>
#include <cstdlib>
#include <string>

#include "platform/LogSink.h"
#include "platform/ui/AppFont.h"

// On a system whose numbers use a comma (Qt hands its locale to the C library as it
// starts), numbers are still written and read with a point: in log lines, controls and
// workbook cells alike.
TEST(PrepareApplication, NumbersKeepTheirPointOnASystemThatWritesACommaInThem) {
  // A German locale, made from the system's locale sources into the test's own folder.
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const std::string folder = dir.path().toStdString();
  if (std::system(("localedef -i de_DE -f UTF-8 '" + folder + "/de_DE.UTF-8' >/dev/null 2>&1").c_str()) != 0)
    GTEST_SKIP() << "no locale sources to make de_DE.UTF-8 from (Debian package locales)";
  const std::string before = std::setlocale(LC_ALL, nullptr);
  ::setenv("LOCPATH", folder.c_str(), 1);
  ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr);  // as Qt starts on such a system
  ASSERT_EQ(vesko::Format("%.2f", 12.25), "12,25");
  vesko::PrepareApplication(*qApp);
  EXPECT_EQ(vesko::Format("%.2f", 12.25), "12.25");
  EXPECT_EQ(vesko::Format("%.10g", 0.5), "0.5");
  EXPECT_EQ(std::strtod("12.25", nullptr), 12.25);
  std::setlocale(LC_ALL, before.c_str());
  ::unsetenv("LOCPATH");
}

// The buttons Qt makes itself speak the console's language: a box's "确定", not "OK".
TEST(PrepareApplication, QtsOwnButtonsSpeakChinese) {
  ASSERT_TRUE(vesko::InstallQtTranslation(*qApp)) << "Qt's translations are not installed (Debian package qt6-translations-l10n)";
  QMessageBox box;
  box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
  EXPECT_EQ(box.button(QMessageBox::Ok)->text().toStdString(), "确定");
  EXPECT_EQ(box.button(QMessageBox::Cancel)->text().toStdString(), "取消");
}
