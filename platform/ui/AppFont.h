// The console's font. The dialogs were laid out for a 9-point CJK font; the desktop has
// none of that name, so the font is named explicitly.
#pragma once

class QApplication;

namespace vesko {

inline constexpr const char* kUiFontFamily = "WenQuanYi Micro Hei";
inline constexpr int kUiFontPoints = 9;

// Sets the application-wide font (call once, before any window is made).
void ApplyAppFont(QApplication& app);

}  // namespace vesko
