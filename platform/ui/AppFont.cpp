#include "platform/ui/AppFont.h"

#include <QApplication>
#include <QFont>

namespace vesko {

void ApplyAppFont(QApplication& app) {
  QFont font(QString::fromUtf8(kUiFontFamily), kUiFontPoints);
  // Fallbacks in case the package is missing: any CJK sans face the desktop has.
  font.setFamilies({QString::fromUtf8(kUiFontFamily), QStringLiteral("Noto Sans CJK SC"),
                    QStringLiteral("Droid Sans Fallback"), QStringLiteral("sans-serif")});
  app.setFont(font);
}

}  // namespace vesko
