#include "platform/ui/DirectPaint.h"

#include <QBackingStore>
#include <QBrush>
#include <QPainter>
#include <QPalette>
#include <QPointer>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <utility>
#include <vector>

#include "platform/ui/Gui.h"
#include "platform/ui/XDisplay.h"

namespace vesko {

namespace {

struct Request {
  QPointer<QWidget> widget;
  DirectPainted* painted;
};

// What a window's widgets draw in one flush.
struct Job {
  QWidget* widget;
  DirectPainted* painted;
  QRegion region;  // widget coordinates
  QPoint origin;   // the widget's on the window
};

struct State {
  std::vector<Request> pending, taken;
  std::vector<Job> jobs;
  bool scheduled = false;
  std::function<void(QWidget*, const QRegion&)> observer;
  // The window images asked whether they are shared with the X server, newest last: their
  // serial numbers (the high half of the cache key: the low half counts writes), their
  // pixels and the answer.
  struct SharedAnswer {
    qint64 serial;
    const uchar* bits;
    bool shared;
  };
  std::vector<SharedAnswer> sharedAnswers;
  // Where each widget drawn on pixels shared with the X server stood on its window when
  // it was last drawn whole (see Settled).
  std::vector<std::pair<QPointer<QWidget>, QPoint>> placed;
};

State& TheState() {
  static auto* state = new State;  // GUI thread; lives as long as posted work may
  return *state;
}

// Whether a widget covers all of its rect with its own paint, as Qt counts it when it
// leaves out what lies beneath.
bool Opaque(const QWidget& w) {
  if (!w.mask().isEmpty()) return false;
  if (w.testAttribute(Qt::WA_OpaquePaintEvent)) return true;
  if (!w.autoFillBackground()) return false;
  const QBrush ground = w.palette().brush(w.backgroundRole());
  return ground.style() != Qt::NoBrush && ground.isOpaque();
}

// Cuts shown (in the coordinates of the widget at offset in parent) by the children of
// parent stacked above the one at index: opaque ones are taken out; false when another
// lies over it.
bool CutBySiblingsAbove(const QWidget& parent, qsizetype index, QPoint offset, QRegion& shown) {
  const QObjectList& kids = parent.children();
  for (qsizetype i = index + 1; i < kids.size() && !shown.isEmpty(); ++i) {
    if (!kids[i]->isWidgetType()) continue;
    const QWidget* s = static_cast<const QWidget*>(kids[i]);
    if (s->isWindow() || !s->isVisible()) continue;
    const QRect r = s->geometry().translated(-offset);
    if (!shown.intersects(r)) continue;
    if (!Opaque(*s) || s->internalWinId()) return false;
    shown -= r;
  }
  return true;
}

// Whether the pixels of image (a window's backing store) are shared with the X server;
// asked of the system only for an image not seen lately.
bool Shared(const QImage& image) {
  constexpr std::size_t kKept = 8;  // windows open at once, as a rule far fewer
  auto& answers = TheState().sharedAnswers;
  const qint64 serial = image.cacheKey() >> 32;
  for (const auto& a : answers)
    if (a.serial == serial && a.bits == image.constBits()) return a.shared;
  if (answers.size() == kKept) answers.erase(answers.begin());
  answers.push_back({serial, image.constBits(), SharedWithXServer(image)});
  return answers.back().shared;
}

// The window pixels of top, when they can be written straight: 32 bits, one per pixel.
QImage* WindowImage(QWidget& top) {
  QBackingStore* store = top.backingStore();
  QWindow* handle = top.windowHandle();
  if (!store || !handle || !handle->isExposed() || store->size() != top.size()) return nullptr;
  QPaintDevice* device = store->paintDevice();
  if (!device || device->devType() != QInternal::Image) return nullptr;
  QImage& image = *static_cast<QImage*>(device);
  const QImage::Format f = image.format();
  if (image.devicePixelRatio() != 1 || image.size() != top.size() ||
      (f != QImage::Format_RGB32 && f != QImage::Format_ARGB32 && f != QImage::Format_ARGB32_Premultiplied))
    return nullptr;
  return &image;
}

// Whether w, on pixels shared with the X server, may be drawn straight at origin (on its
// window). Qt moves an opaque widget (a scroll area moves its children so) by copying
// its pixels on the X server, and takes them from there, not from the shared pixels,
// until they are painted with a paint begun on the backing store. So a widget seen for
// the first time, or that stands elsewhere than when it was, is repainted whole the
// usual way first.
bool Settled(QWidget& w, QPoint origin) {
  auto& placed = TheState().placed;
  std::erase_if(placed, [](const auto& p) { return p.first.isNull(); });
  auto it = std::find_if(placed.begin(), placed.end(), [&](const auto& p) { return p.first.data() == &w; });
  if (it != placed.end() && it->second == origin) return true;
  if (it == placed.end()) placed.emplace_back(&w, origin);
  else it->second = origin;
  return false;
}

void Flush();

void Schedule() {
  State& s = TheState();
  if (s.scheduled) return;
  s.scheduled = true;
  AfterPostedWork(&Flush);
}

// Draws the jobs of one window (jobs[first, last)) and flushes them; false when its
// pixels cannot be written straight.
bool PaintWindow(QWidget& top, std::size_t first, std::size_t last) {
  State& s = TheState();
  QImage* pixels = WindowImage(top);
  if (!pixels) return false;
  QImage& image = *pixels;
  QBackingStore* store = top.backingStore();
  // Pixels shared with the X server are written without a paint begun: beginning one
  // would first wait for the server to have read what the last flush handed over (a
  // round trip to it, which wakes two threads, on every scan). Every pixel drawn here
  // is handed over again by the flush below, so a server that read one of them as it
  // changed reads it once more, and what shows is always the newest paint.
  const bool begun = !Shared(image);
  QRegion all;
  for (std::size_t i = first; i < last; ++i) {
    Job& job = s.jobs[i];
    if (!begun && !Settled(*job.widget, job.origin)) {
      job.widget->repaint();  // draws the change too
      job.region = QRegion();
      continue;
    }
    all += job.region.translated(job.origin);
  }
  if (all.isEmpty()) return true;
  if (begun) store->beginPaint(all);
  for (std::size_t i = first; i < last; ++i) {
    const Job& job = s.jobs[i];
    if (job.region.isEmpty()) continue;
    {
      DirectTarget target(*job.widget, image, job.origin, job.region);
      job.painted->DirectPaint(target);
    }
    if (s.observer) s.observer(job.widget, job.region);
  }
  if (begun) store->endPaint();
  store->flush(all, top.windowHandle());
  return true;
}

void Flush() {
  State& s = TheState();
  s.scheduled = false;
  s.taken.clear();
  s.taken.swap(s.pending);
  s.jobs.clear();
  for (const Request& r : s.taken) {
    QWidget* w = r.widget.data();
    if (!w) continue;
    const QRegion changed = r.painted->DirectChanged();
    if (changed.isEmpty()) continue;
    const std::optional<QRegion> shown = DirectlyPaintable(*w, changed);
    if (!shown) {
      w->update(changed);
      continue;
    }
    if (shown->isEmpty()) continue;
    s.jobs.push_back({w, r.painted, *shown, w->mapTo(w->window(), QPoint(0, 0))});
  }
  // By window, in the order asked; a flush for each.
  std::stable_sort(s.jobs.begin(), s.jobs.end(),
                   [](const Job& a, const Job& b) { return a.widget->window() < b.widget->window(); });
  for (std::size_t first = 0; first < s.jobs.size();) {
    QWidget* top = s.jobs[first].widget->window();
    std::size_t last = first + 1;
    while (last < s.jobs.size() && s.jobs[last].widget->window() == top) ++last;
    if (!PaintWindow(*top, first, last))
      for (std::size_t i = first; i < last; ++i) s.jobs[i].widget->update(s.jobs[i].region);
    first = last;
  }
  s.jobs.clear();
}

}  // namespace

DirectTarget::DirectTarget(QWidget& widget, QImage& image, QPoint origin, QRegion region)
    : widget_(widget), image_(image), origin_(origin), region_(std::move(region)) {}

DirectTarget::~DirectTarget() = default;

QPainter& DirectTarget::Painter() {
  if (!painter_) {
    QPainter& p = painter_.emplace(&image_);
    p.translate(origin_);
    p.setClipRegion(region_);
    // As a painter opened on the widget starts.
    p.setFont(widget_.font());
    p.setPen(widget_.palette().color(widget_.foregroundRole()));
    p.setBrush(widget_.palette().brush(widget_.backgroundRole()));
    p.setLayoutDirection(widget_.layoutDirection());
  }
  return *painter_;
}

void RequestDirectPaint(QWidget* widget, DirectPainted* painted) {
  State& s = TheState();
  for (const Request& r : s.pending)
    if (r.widget.data() == widget) return;
  s.pending.push_back({widget, painted});
  Schedule();
}

std::optional<QRegion> DirectlyPaintable(const QWidget& widget, const QRegion& region) {
  const QWidget* w = &widget;
  if (!w->isVisible() || !w->updatesEnabled() || !w->mask().isEmpty() || w->graphicsEffect() ||
      w->devicePixelRatioF() != 1 ||
      (!w->isWindow() && w->internalWinId()))
    return std::nullopt;
  QRegion shown = region & w->rect();
  // Its own children lie over it.
  if (!CutBySiblingsAbove(*w, -1, QPoint(0, 0), shown)) return std::nullopt;
  QPoint offset(0, 0);  // of the widget in the one whose children are looked at
  for (const QWidget* child = w; !child->isWindow() && !shown.isEmpty();) {
    const QWidget* parent = child->parentWidget();
    if (!parent || !parent->updatesEnabled() || !parent->mask().isEmpty() || parent->graphicsEffect() ||
        (!parent->isWindow() && parent->internalWinId()))
      return std::nullopt;
    offset += child->pos();
    shown &= parent->rect().translated(-offset);
    if (!CutBySiblingsAbove(*parent, parent->children().indexOf(child), offset, shown)) return std::nullopt;
    child = parent;
  }
  return shown;
}

void SetDirectPaintObserver(std::function<void(QWidget*, const QRegion&)> observer) {
  TheState().observer = std::move(observer);
}

}  // namespace vesko
