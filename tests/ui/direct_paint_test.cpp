// Painting straight into the window at the end of a turn: only where the widget shows,
// and the usual paint where another widget that is not opaque lies over it.
#include <gtest/gtest.h>

#include <QEventLoop>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPaintEvent>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/DirectPaint.h"
#include "platform/ui/Gui.h"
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
    if (shows) EXPECT_EQ(*shows, *c.shows);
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

  std::vector<QRegion> drawn;
  SetDirectPaintObserver([&](QWidget* w, const QRegion& r) {
    if (w == &swatch) drawn.push_back(r);
  });
  const int paints = swatch.paints;
  swatch.SetColour(qRgb(255, 255, 255));
  swatch.SetColour(qRgb(200, 0, 0));  // asked twice in a turn: drawn once
  QImage screen = shown();
  EXPECT_EQ(swatch.paints, paints);
  EXPECT_EQ(swatch.directs, 1);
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
