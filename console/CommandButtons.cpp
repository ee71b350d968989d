#include "console/CommandButtons.h"

namespace vesko {

void AddCommandHandlers(HandlerTable&, Dialog&) {}

}  // namespace vesko
