#include "platform/ui/Gui.h"

#include <QCoreApplication>
#include <QThread>
#include <map>
#include <mutex>
#include <string>

namespace vesko {

void PostToGui(std::function<void()> fn) {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app || !fn) return;
  // A queued call on the application object: events posted to one receiver keep
  // their order, so one thread's posts run in order.
  QMetaObject::invokeMethod(app, std::move(fn), Qt::QueuedConnection);
}

bool IsGuiThread() {
  QCoreApplication* app = QCoreApplication::instance();
  return app && QThread::currentThread() == app->thread();
}

unsigned RegisterWindowMessage(std::string_view name) {
  if (name.empty()) return 0;
  static std::mutex mutex;
  static std::map<std::string, unsigned, std::less<>> ids;
  std::lock_guard lock(mutex);
  auto it = ids.find(name);
  if (it != ids.end()) return it->second;
  unsigned id = 0xC000u + unsigned(ids.size());
  ids.emplace(std::string(name), id);
  return id;
}

}  // namespace vesko
