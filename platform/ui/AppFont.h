// The console's font. The dialogs were laid out for a 9-point CJK font whose Latin letters
// are half as wide as its ideographs; the face below keeps those proportions. Symbols
// the face lacks, or holds only as empty glyphs, come from the fallback named after it.
#pragma once

#include <QFont>

class QApplication;

namespace vesko {

inline constexpr const char* kUiFontFamily = "WenQuanYi Zen Hei Mono";
inline constexpr const char* kUiFallbackFamily = "DejaVu Sans";
inline constexpr int kUiFontPoints = 9;

// The console's font at the given size, its fallback named.
QFont UiFont(int points = kUiFontPoints);
// Sets the application-wide font (call once, before any window is made).
void ApplyAppFont(QApplication& app);
// Qt's own texts (the buttons of message boxes, the file dialogs) in Chinese, as the
// console's own texts are, from Qt's translations where the system has them installed;
// false when it has not, and they stay English.
bool InstallQtTranslation(QApplication& app);
// What the program sets up on its QApplication before any window is made: the font
// above, Qt's own texts in Chinese, and numbers written and read with a decimal point.
// Qt takes the system's locale for the C library too, and a system whose numbers use a
// comma would otherwise have every "%f" of a log line, a control and a workbook cell
// written "12,5", and the typed numbers read back refused.
void PrepareApplication(QApplication& app);
// Whether the system has a font that draws Chinese. Without one every text of the
// windows shows as empty boxes; the start says so on standard error.
bool HasChineseFont();

// Pixels per dialog unit for a font: a quarter of its average character width (that of
// the 52 Latin letters, rounded to whole pixels) across and an eighth of its height down.
struct DialogUnits {
  double x = 0, y = 0;
};
DialogUnits DialogUnitsOf(const QFont& font);

}  // namespace vesko
