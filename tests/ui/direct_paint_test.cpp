// Painting straight into the window at the end of a turn: only where the widget shows,
// and the usual paint where another widget that is not opaque lies over it.
#include <gtest/gtest.h>

#include <QBackingStore>
#include <QEventLoop>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPaintEvent>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include <sys/mman.h>

#include "platform/ui/DirectPaint.h"
#include "platform/ui/Gui.h"
#include "platform/ui/XDisplay.h"
#include "tests/ui/UiTestUtil.h"

namespace vesko {
namespace {

// A widget of one colour; a new colour is drawn straight into the window where it can be.
class Swatch : public QWidget, private DirectPainted {
 public:
  explicit Swatch(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_OpaquePaintEvent); }
  void SetColour(QRgb c) {
    colour_ = c;
    RequestDirectPaint(this, this);
  }
  int paints = 0, directs = 0;

 protected:
  void paintEvent(QPaintEvent* e) override {
    ++paints;
    QPainter(this).fillRect(e->rect(), QColor::fromRgb(colour_));
  }

 private:
  QRegion DirectChanged() override { return rect(); }
  void DirectPaint(DirectTarget& t) override {
    ++directs;
    for (const QRect& r : t.Region())
      for (int y = r.top(); y <= r.bottom(); ++y) std::fill(t.Row(y) + r.left(), t.Row(y) + r.right() + 1, colour_);
  }
  QRgb colour_ = qRgb(255, 255, 255);
};

QWidget* Opaque(QWidget* parent, QRect geometry, QRgb colour) {
  auto* w = new QWidget(parent);
  w->setGeometry(geometry);
  w->setAutoFillBackground(true);
  QPalette p = w->palette();
  p.setColor(w->backgroundRole(), QColor::fromRgb(colour));
  w->setPalette(p);
  return w;
}

// The swatch at (20, 20) in a frame at (10, 10) of a 220 x 120 window, so at (30, 30) of
// the window, 100 x 40; widgets around it as each case sets them.
TEST(DirectPaint, WhatShowsIsCutToTheAncestorsAndByOpaqueWidgetsAbove) {
  struct Case {
    const char* what;
    std::function<void(QWidget& window, QWidget& frame, Swatch& swatch)> set;
    std::optional<QRegion> shows;  // swatch coordinates; none: painted the usual way
  };
  const QRect all(0, 0, 100, 40);
  const Case cases[] = {
      {"alone", [](QWidget&, QWidget&, Swatch&) {}, QRegion(all)},
      {"an opaque sibling above", [](QWidget&, QWidget& f, Swatch&) { Opaque(&f, {60, 30, 50, 50}, qRgb(0, 0, 255)); },
       QRegion(all) - QRect(40, 10, 50, 30)},
      {"an opaque sibling below",
       [](QWidget&, QWidget& f, Swatch& s) { Opaque(&f, {60, 30, 50, 50}, qRgb(0, 0, 255))->stackUnder(&s); },
       QRegion(all)},
      {"a sibling above that is not opaque",
       [](QWidget&, QWidget& f, Swatch&) { (new QLabel("x", &f))->setGeometry(60, 30, 50, 50); }, std::nullopt},
      {"a sibling above, elsewhere", [](QWidget&, QWidget& f, Swatch&) { (new QLabel("x", &f))->setGeometry(150, 5, 20, 20); },
       QRegion(all)},
      {"a hidden sibling above",
       [](QWidget&, QWidget& f, Swatch&) { Opaque(&f, {60, 30, 50, 50}, qRgb(0, 0, 255))->hide(); }, QRegion(all)},
      {"a child that is not opaque", [](QWidget&, QWidget&, Swatch& s) { (new QLabel("x", &s))->setGeometry(5, 5, 20, 20); },
       std::nullopt},
      {"an opaque widget above the frame",
       [](QWidget& w, QWidget&, Swatch&) { Opaque(&w, {0, 0, 50, 50}, qRgb(0, 0, 255)); },
       QRegion(all) - QRect(-30, -30, 50, 50)},
      {"the frame narrower", [](QWidget&, QWidget& f, Swatch&) { f.resize(80, 100); }, QRegion(0, 0, 60, 40)},
      {"hidden", [](QWidget&, QWidget&, Swatch& s) { s.hide(); }, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QWidget window;
    window.resize(220, 120);
    QWidget frame(&window);
    frame.setGeometry(10, 10, 200, 100);
    Swatch swatch(&frame);
    swatch.setGeometry(20, 20, 100, 40);
    c.set(window, frame, swatch);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const std::optional<QRegion> shows = DirectlyPaintable(swatch, QRegion(-10, -10, 300, 300));
    ASSERT_EQ(shows.has_value(), c.shows.has_value());
    if (shows) {
      EXPECT_EQ(*shows, *c.shows);
    }
  }
}

// On screen: a new colour goes straight into the window where the swatch shows and
// nowhere else; under a label it is painted the usual way, the label's text over it.
TEST(DirectPaint, TheWindowShowsTheChangeAndWhatLiesAboveIt) {
  QWidget window;
  window.resize(220, 120);
  Swatch swatch(&window);
  swatch.setGeometry(30, 30, 100, 40);
  Opaque(&window, {100, 20, 60, 30}, qRgb(0, 0, 255));
  QLabel label("888", &window);
  label.setGeometry(40, 35, 30, 20);
  label.hide();
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  test::ProcessPending();
  const auto shown = [&] {
    test::ProcessPending();
    return window.screen()->grabWindow(window.winId()).toImage().convertToFormat(QImage::Format_RGB32);
  };
  const QImage labelAlone = [&] {
    label.show();
    const QImage with = shown().copy(label.geometry());
    label.hide();
    return with;
  }();
  test::ProcessPending();  // the swatch's part under the label, repainted as it goes
  // Seen once: on pixels shared with an X server its first change is a whole repaint.
  swatch.SetColour(qRgb(255, 255, 255));
  shown();

  std::vector<QRegion> drawn;
  SetDirectPaintObserver([&](QWidget* w, const QRegion& r) {
    if (w == &swatch) drawn.push_back(r);
  });
  const int paints = swatch.paints;
  const int directs = swatch.directs;
  swatch.SetColour(qRgb(255, 255, 255));
  swatch.SetColour(qRgb(200, 0, 0));  // asked twice in a turn: drawn once
  QImage screen = shown();
  EXPECT_EQ(swatch.paints, paints);
  EXPECT_EQ(swatch.directs, directs + 1);
  ASSERT_EQ(drawn.size(), 1u);
  EXPECT_EQ(drawn[0], QRegion(0, 0, 100, 40) - QRect(70, -10, 60, 30));
  EXPECT_EQ(screen.pixel(35, 65), qRgb(200, 0, 0));
  EXPECT_EQ(screen.pixel(125, 45), qRgb(0, 0, 255)) << "the opaque widget above stays";
  EXPECT_EQ(screen.pixel(125, 55), qRgb(200, 0, 0));
  EXPECT_NE(screen.pixel(135, 65), qRgb(200, 0, 0)) << "nothing beside it";

  label.show();
  test::ProcessPending();
  drawn.clear();
  swatch.SetColour(qRgb(0, 160, 0));
  screen = shown();
  EXPECT_TRUE(drawn.empty());
  EXPECT_GT(swatch.paints, paints);
  EXPECT_EQ(screen.pixel(35, 65), qRgb(0, 160, 0));
  // The label's text over the new colour, as over the first one.
  const QImage overNew = screen.copy(label.geometry());
  int textPixels = 0;
  for (int y = 0; y < overNew.height(); ++y)
    for (int x = 0; x < overNew.width(); ++x) textPixels += overNew.pixel(x, y) != qRgb(0, 160, 0);
  int textBefore = 0;
  for (int y = 0; y < labelAlone.height(); ++y)
    for (int x = 0; x < labelAlone.width(); ++x) textBefore += labelAlone.pixel(x, y) != qRgb(255, 255, 255);
  EXPECT_GT(textPixels, 0);
  EXPECT_EQ(textPixels, textBefore);
  SetDirectPaintObserver(nullptr);
}

// These also run on an X server (Xvfb), with and without shared pixels: there Qt moves
// and scrolls a widget by copying its pixels on the server, and shows those until they
// are painted the usual way. A swatch that moved, and one in a scrolled area, still show
// each new colour, and are drawn straight once they stay where they are.
TEST(DirectPaint, AMovedOrScrolledWidgetShowsEachNewColour) {
  QWidget window;
  window.resize(320, 200);
  Swatch moved(&window);
  moved.setGeometry(10, 10, 60, 30);
  QScrollArea area(&window);
  area.setGeometry(120, 10, 180, 150);
  auto* content = new QWidget;
  content->resize(160, 500);
  content->setAutoFillBackground(true);
  auto* scrolled = new Swatch(content);
  scrolled->setGeometry(10, 80, 60, 30);
  area.setWidget(content);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  test::ProcessPending();
  const auto shows = [&](Swatch& swatch, QRgb colour) {
    test::ProcessPending();
    const QImage screen = window.screen()->grabWindow(window.winId()).toImage().convertToFormat(QImage::Format_RGB32);
    const QRect at(swatch.mapTo(&window, QPoint(0, 0)), swatch.size());
    for (const QPoint p : {at.topLeft(), at.center(), at.bottomRight()})
      if (screen.pixel(p) != colour) return testing::AssertionFailure() << "at " << p.x() << ", " << p.y();
    return testing::AssertionSuccess();
  };
  const QRgb colours[] = {qRgb(200, 0, 0), qRgb(0, 160, 0), qRgb(0, 0, 220), qRgb(250, 200, 0)};
  for (Swatch* swatch : {&moved, scrolled}) {
    swatch->SetColour(colours[0]);
    EXPECT_TRUE(shows(*swatch, colours[0]));
  }
  moved.move(30, 90);
  area.verticalScrollBar()->setValue(40);
  test::ProcessPending();
  for (int i = 1; i < 4; ++i)
    for (Swatch* swatch : {&moved, scrolled}) {
      SCOPED_TRACE(swatch == &moved ? "moved" : "scrolled");
      SCOPED_TRACE(i);
      const int directs = swatch->directs;
      swatch->SetColour(colours[i]);
      EXPECT_TRUE(shows(*swatch, colours[i]));
      if (i == 3) {
        EXPECT_EQ(swatch->directs, directs + 1) << "drawn straight once it stays";
      }
    }
}

// Qt keeps a window's pixels in memory shared with an X server that offers it; the
// direct paint hands such pixels over without waiting for the server.
TEST(XDisplay, ASharedMappingIsToldFromAPrivateOneByTheProcessMap) {
  const std::string maps =
      "55d0c0000000-55d0c0021000 r--p 00000000 08:01 123 /usr/bin/vesko\n"
      "7f0000000000-7f0000400000 rw-s 00000000 00:01 77 /memfd:xshmfence (deleted)\n"
      "7f0000400000-7f0000800000 rw-p 00000000 00:00 0\n"
      "0-ff rw\n"
      "7fff00000000-7fff00021000 rw-s 00000000 00:01 32769 /SYSV00000000 (deleted)";
  const struct {
    std::uintptr_t at;
    bool shared;
  } cases[] = {{0x55d0c0000010, false}, {0x7f0000000000, true},  {0x7f00003fffff, true}, {0x7f0000400000, false},
               {0x7fff00020fff, true},  {0x7fff00021000, false}, {0x10, false}};
  for (const auto& c : cases) EXPECT_EQ(InSharedMapping(c.at, maps), c.shared) << std::hex << c.at;

  const std::size_t size = 1 << 16;
  void* shared = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  void* own = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(shared, MAP_FAILED);
  ASSERT_NE(own, MAP_FAILED);
  std::ifstream in("/proc/self/maps");
  const std::string self{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  EXPECT_TRUE(InSharedMapping(reinterpret_cast<std::uintptr_t>(shared) + 100, self));
  EXPECT_FALSE(InSharedMapping(reinterpret_cast<std::uintptr_t>(own) + 100, self));
  munmap(shared, size);
  munmap(own, size);

  QWidget window;
  window.resize(100, 50);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  const auto* image = static_cast<QImage*>(window.backingStore()->paintDevice());
  const bool offered = QGuiApplication::platformName() == QLatin1String("xcb") &&
                       !qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM");
  EXPECT_EQ(SharedWithXServer(*image), offered);
}

std::vector<std::string> g_order;
QEventLoop* g_loop = nullptr;
void After() { g_order.push_back("after"); }

// What is asked for at the end of a drain runs once, after the rest of the drain; asked
// for from a modal loop inside posted work, it does not wait for that work to end.
TEST(Gui, WorkAfterPostedWorkRunsOnceAtTheEndOfTheDrainOrAtOnceInANestedLoop) {
  g_order.clear();
  PostToGui([] {
    g_order.push_back("a");
    AfterPostedWork(&After);
    AfterPostedWork(&After);
  });
  PostToGui([] { g_order.push_back("b"); });
  PostToGui([] { g_order.push_back("sentinel"); });
  ASSERT_TRUE(test::ProcessUntil([] { return g_order.size() >= 4; }));
  test::ProcessPending();
  EXPECT_EQ(g_order, (std::vector<std::string>{"a", "b", "sentinel", "after"}));

  g_order.clear();
  bool timedOut = false;
  PostToGui([&timedOut] {
    QEventLoop loop;
    g_loop = &loop;
    QTimer::singleShot(0, [] { AfterPostedWork([] { if (g_loop) g_loop->quit(); }); });
    QTimer::singleShot(5000, &loop, [&] {
      timedOut = true;
      loop.quit();
    });
    loop.exec();
    g_loop = nullptr;
    g_order.push_back("loop ended");
  });
  ASSERT_TRUE(test::ProcessUntil([] { return !g_order.empty(); }, 10000));
  EXPECT_FALSE(timedOut);
}

}  // namespace
}  // namespace vesko
