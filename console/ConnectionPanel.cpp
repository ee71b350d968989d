#include "console/ConnectionPanel.h"

namespace vesko {

void ConnectionPanel::AddHandlers(HandlerTable&) {}

}  // namespace vesko
