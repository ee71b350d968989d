#include "platform/ui/XDisplay.h"

#include <QByteArray>
#include <QtGlobal>

namespace vesko {

void PrepareXDisplay() {
  if (!qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM")) qputenv("QT_XCB_NO_MITSHM", QByteArray("1"));
}

}  // namespace vesko
