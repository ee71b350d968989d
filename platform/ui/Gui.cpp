#include "platform/ui/Gui.h"

#include <QCoreApplication>
#include <QEvent>
#include <QThread>
#include <algorithm>
#include <deque>
#include <iterator>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace vesko {

namespace {

// Posted work waits in one queue of ours; the event loop only gets a wake-up without
// any state of its own. The hand-over thus goes through our lock, one FIFO for every
// thread, and a burst of posts costs one event.
struct GuiQueue {
  std::mutex mutex;
  std::deque<std::function<void()>> work;
  bool wakePosted = false;
  QObject* pump = nullptr;  // lives on the GUI thread; drains the queue when woken
};

GuiQueue& Queue() {
  static GuiQueue queue;
  return queue;
}

// What is to run once the drain under way is done, and the event-loop level the drain
// runs at (-1: none). GUI thread only. Work that opens a modal loop inside a drain does
// not hold back what is asked for in that loop: it asks from a deeper level.
int g_drainLevel = -1;
std::vector<void (*)()> g_afterDrain;
// The work the drains under way have taken and not run yet, the outermost drain's first.
// GUI thread only.
std::vector<std::deque<std::function<void()>>*> g_taken;

void DrainGuiQueue() {
  GuiQueue& q = Queue();
  std::deque<std::function<void()>> batch;
  {
    std::lock_guard lock(q.mutex);
    batch.swap(q.work);
    q.wakePosted = false;
  }
  const int outer = g_drainLevel;
  g_drainLevel = QThread::currentThread()->loopLevel();
  g_taken.push_back(&batch);
  while (!batch.empty()) {
    std::function<void()> fn = std::move(batch.front());
    batch.pop_front();
    fn();
  }
  g_taken.pop_back();
  g_drainLevel = outer;
  // Each may ask for more; what it asks for then runs as posted work of its own.
  std::vector<void (*)()> after;
  after.swap(g_afterDrain);
  for (void (*fn)() : after) fn();
}

// Receives the wake-ups. The event itself carries nothing and is never looked at.
class GuiPump : public QObject {
 protected:
  void customEvent(QEvent*) override { DrainGuiQueue(); }
};

const QEvent::Type kWakeEvent = QEvent::Type(QEvent::User + 0x5C);

// This thread's batches, and what they hold back.
thread_local int t_batchDepth = 0;
thread_local std::vector<std::function<void()>> t_held;

// Appends fns[0..n) to the queue in one go and wakes the GUI thread if it is not woken yet.
void PostAll(std::function<void()>* fns, std::size_t n) {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app || n == 0) return;
  GuiQueue& q = Queue();
  QObject* wake = nullptr;
  QEvent* event = nullptr;
  {
    std::lock_guard lock(q.mutex);
    for (std::size_t i = 0; i < n; ++i) q.work.push_back(std::move(fns[i]));
    if (!q.pump) {
      q.pump = new GuiPump;
      q.pump->moveToThread(app->thread());
      // Goes with the application object (on the GUI thread, as it ends).
      QObject::connect(app, &QObject::destroyed, [] {
        QObject* pump;
        {
          std::lock_guard lock(Queue().mutex);
          pump = std::exchange(Queue().pump, nullptr);
          Queue().wakePosted = false;
        }
        delete pump;
      });
    }
    if (!q.wakePosted) {
      q.wakePosted = true;
      wake = q.pump;
      // Made under our lock, which the GUI thread takes before it deletes the event:
      // so its making is known to come first even where Qt's own locks are not seen.
      event = new QEvent(kWakeEvent);
    }
  }
  if (wake) QCoreApplication::postEvent(wake, event);
}

}  // namespace

void PostToGui(std::function<void()> fn) {
  if (!fn || !QCoreApplication::instance()) return;
  if (t_batchDepth > 0) {
    t_held.push_back(std::move(fn));
    return;
  }
  PostAll(&fn, 1);
}

GuiPostBatch::GuiPostBatch() { ++t_batchDepth; }

GuiPostBatch::~GuiPostBatch() {
  if (--t_batchDepth > 0) return;
  std::vector<std::function<void()>> held;
  held.swap(t_held);
  PostAll(held.data(), held.size());
  held.clear();
  held.swap(t_held);  // its room serves the next batch
}

void ModalLoopStarting() {
  std::deque<std::function<void()>> held;
  for (std::deque<std::function<void()>>* taken : g_taken) {
    std::move(taken->begin(), taken->end(), std::back_inserter(held));
    taken->clear();
  }
  if (held.empty()) return;
  GuiQueue& q = Queue();
  QObject* wake = nullptr;
  QEvent* event = nullptr;
  {
    std::lock_guard lock(q.mutex);
    // Older than anything posted since they were taken: they go first.
    std::move(q.work.begin(), q.work.end(), std::back_inserter(held));
    q.work.swap(held);
    if (!q.wakePosted && q.pump) {
      q.wakePosted = true;
      wake = q.pump;
      event = new QEvent(kWakeEvent);
    }
  }
  if (wake) QCoreApplication::postEvent(wake, event);
}

void AfterPostedWork(void (*fn)()) {
  if (g_drainLevel < 0 || g_drainLevel != QThread::currentThread()->loopLevel()) {
    PostToGui(fn);
    return;
  }
  if (std::find(g_afterDrain.begin(), g_afterDrain.end(), fn) == g_afterDrain.end()) g_afterDrain.push_back(fn);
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
