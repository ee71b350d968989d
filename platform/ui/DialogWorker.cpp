#include "platform/ui/DialogWorker.h"

#include <system_error>

#include "platform/ui/Dialog.h"

namespace vesko {

std::optional<int> ShowingWorker::RunModal(Dialog& dlg, Body body) {
  // Asked again while the dialog shows (its launcher reached under it): that showing
  // goes on with its own worker, which must not be stopped under it; the dialog's loop
  // is running already and would not run a second time.
  if (dlg.IsOpen()) return dlg.result();
  // A worker of an earlier showing is gone before this one starts.
  worker_.StopAndJoin();
  bool started = false;
  try {
    started = !std::exchange(failNext_, false) && worker_.Start(std::move(body));
  } catch (const std::system_error&) {
    started = false;
  }
  if (!started) return std::nullopt;
  const int result = dlg.DoModal();
  worker_.StopAndJoin();
  return result;
}

}  // namespace vesko
