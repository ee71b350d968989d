/*
 * Prepares the QApplication: sets the console font with its fallback, installs Qt's Chinese
 * translation once, and keeps the C library's numbers on a decimal point. Also reports whether a
 * Chinese font exists, and turns a font's metrics into pixels per dialog unit.
 */
#include "platform/ui/AppFont.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QLibraryInfo>
#include <QTranslator>
#include <clocale>

namespace vesko {

QFont UiFont(int points) {
  QFont font(QString::fromUtf8(kUiFontFamily), points);
  font.setFamilies({QString::fromUtf8(kUiFontFamily), QString::fromUtf8(kUiFallbackFamily)});
  return font;
}

void ApplyAppFont(QApplication& app) { app.setFont(UiFont()); }

bool InstallQtTranslation(QApplication& app) {
  static QTranslator* installed = nullptr;  // GUI thread; one for the application's life
  // Once a translator is in, later calls return true without loading again; after a failure it
  // stays null, so a later call tries again.
  if (installed) return true;
  auto* translator = new QTranslator(&app);
  if (!translator->load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
      !QCoreApplication::installTranslator(translator)) {
    delete translator;
    return false;
  }
  installed = translator;
  return true;
}

void PrepareApplication(QApplication& app) {
  ApplyAppFont(app);
  InstallQtTranslation(app);
  std::setlocale(LC_NUMERIC, "C");
}

bool HasChineseFont() { return !QFontDatabase::families(QFontDatabase::SimplifiedChinese).isEmpty(); }

DialogUnits DialogUnitsOf(const QFont& font) {
  const QFontMetrics fm(font);
  const int letters = fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  // Example: letters 312 px wide gives 312 / 26 = 12, then (12 + 1) / 2 = 6, so x = 1.5; a height
  // of 16 gives y = 2.
  const int average = (letters / 26 + 1) / 2;
  return {average / 4.0, fm.height() / 8.0};
}

}  // namespace vesko
