#include "console/CommandButtons.h"

#include <memory>

#include "console/Commands.h"
#include "console/DialogControlReader.h"
#include "link/SendPath.h"
#include "protocol/DeviceSettings.h"
#include "protocol/Shared.h"

namespace vesko {

namespace {

void StoreSetting(Setting setting, int64_t value) {
  switch (setting) {
    case Setting::DataProtocol:
      g_nDataProtocol = int(value);
      break;
    case Setting::UploadInterval:
      g_nUploadInterval = int32_t(value);
      break;
    case Setting::None:
      break;
  }
}

}  // namespace

void AddCommandHandlers(HandlerTable& table, Dialog& dlg) {
  // One reader for every button; the handlers share it and live as long as the table.
  auto inputs = std::make_shared<DialogControlReader>(dlg);
  for (const CommandRow& row : MainCommandRows()) {
    table[std::string(row.handler)] = [inputs, &row] {
      CommandEnv env{AppLog(), *inputs, SendFrame};
      env.store = StoreSetting;
      RunCommand(row, env);
    };
  }
}

}  // namespace vesko
