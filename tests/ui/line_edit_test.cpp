// The dialogs' single-line edit: while disabled it keeps written figures and draws them
// itself, exactly where and how QLineEdit draws them; readers and handlers see no
// difference.
#include <gtest/gtest.h>

#include <QImage>
#include <QLineEdit>
#include <QPalette>
#include <QScreen>
#include <QTest>
#include <QWindow>
#include <functional>
#include <utility>
#include <thread>

#include "platform/ui/Dialog.h"
#include "platform/ui/LineEdit.h"
#include "tests/ui/UiTestUtil.h"

namespace vesko {
namespace {

QImage Picture(QWidget& w) { return w.grab().toImage().convertToFormat(QImage::Format_ARGB32); }

// Pixels that differ between two pictures of one size (all of them if the sizes differ).
int Differing(const QImage& a, const QImage& b) {
  if (a.size() != b.size()) return a.width() * a.height() + 1;
  int n = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) n += a.pixel(x, y) != b.pixel(x, y);
  return n;
}

TEST(LineEdit, ADisabledEditDrawsItsTextAsQLineEditDoes) {
  struct Case {
    const char* text;
    bool kept;  // drawn by the edit itself (else QLineEdit lays it out as ever)
  };
  const Case cases[] = {
      {"0", true},         {"127", true},
      {"-5", true},        {"12345678", true},
      {"", true},          {"当前扫描数", false},
      {"3.5 %", true},     {"1234567890123456789012345", false},  // wider than the edit: it scrolls
  };
  // The counters' sizes and a larger one; with and without a filled background.
  for (const QSize size : {QSize(60, 20), QSize(60, 21), QSize(120, 33)}) {
    for (const bool filled : {false, true}) {
      for (const Case& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        SCOPED_TRACE(testing::Message() << c.text << " " << size.width() << "x" << size.height() << " filled " << filled);
        QLineEdit stock;
        LineEdit ours;
        ours.setText("9999");  // shown while it was enabled
        for (QLineEdit* e : {&stock, static_cast<QLineEdit*>(&ours)}) {
          e->resize(size);
          e->setReadOnly(true);
          e->setAutoFillBackground(filled);
          e->setEnabled(false);
        }
        stock.setText(text);
        stock.setCursorPosition(0);  // a text wider than the edit shows its start
        EXPECT_TRUE(ours.Write(text));
        EXPECT_EQ(ours.Keeping(), c.kept);
        EXPECT_EQ(ours.Text(), text);
        // Kept: QLineEdit was not given the text at all.
        EXPECT_EQ(ours.text(), c.kept ? QString("9999") : text);
        const QImage expected = Picture(stock);
        EXPECT_EQ(Differing(Picture(ours), expected), 0);
        EXPECT_EQ(Differing(Picture(ours), expected), 0);  // from the kept frame

        // The frame is drawn again when the palette changes.
        QPalette palette = stock.palette();
        palette.setColor(QPalette::Disabled, QPalette::Base, QColor(250, 240, 200));
        palette.setColor(QPalette::Disabled, QPalette::Text, QColor(20, 90, 160));
        stock.setPalette(palette);
        ours.setPalette(palette);
        EXPECT_EQ(Differing(Picture(ours), Picture(stock)), 0);
      }
    }
  }
}

// What the window shows now: the edits as painted into it, new texts and changes of
// settings repainting only what they change.
TEST(LineEdit, AShownEditKeepsDrawingAsQLineEditDoesAsTextsAndSettingsChange) {
  for (const bool filled : {false, true}) {
    SCOPED_TRACE(testing::Message() << "filled " << filled);
    QWidget window;
    window.resize(150, 40);
    QLineEdit stock(&window);
    LineEdit ours(&window);
    stock.setGeometry(5, 10, 60, 20);
    ours.setGeometry(80, 10, 60, 20);
    for (QLineEdit* e : {&stock, static_cast<QLineEdit*>(&ours)}) {
      e->setReadOnly(true);
      e->setAutoFillBackground(filled);
      e->setEnabled(false);
    }
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const auto shown = [&] {
      test::ProcessPending();
      const QImage all = window.screen()->grabWindow(window.winId()).toImage().convertToFormat(QImage::Format_ARGB32);
      return std::pair(all.copy(stock.geometry()), all.copy(ours.geometry()));
    };
    // Each step is done to both edits; ours draws the figures itself while it may.
    const std::function<void(QLineEdit&)> steps[] = {
        [](QLineEdit&) {},
        [](QLineEdit& e) { e.setTextMargins(6, 0, 0, 0); },
        [](QLineEdit& e) { e.setAlignment(Qt::AlignRight | Qt::AlignVCenter); },
        [](QLineEdit& e) { e.setAlignment(Qt::AlignLeft | Qt::AlignVCenter); },
        [](QLineEdit& e) { e.setFrame(false); },
        [](QLineEdit& e) { e.setFrame(true); },
        [](QLineEdit& e) { e.setFont(QFont(e.font().family(), e.font().pointSize() + 3)); },
        [](QLineEdit& e) { e.resize(50, 24); },
    };
    // A new text in each step, and two that every step shows again: what was drawn of a
    // text before a change is not what it shows after.
    int step = 0, text = 1;
    for (const auto& change : steps) {
      change(stock);
      change(ours);
      for (int i = 0; i < 3; ++i, ++text) {
        const int shownText = i == 2 ? text : i + 1;
        SCOPED_TRACE(testing::Message() << "step " << step << " text " << shownText);
        stock.setText(QString::number(shownText * 7));
        ours.Write(QString::number(shownText * 7));
        const auto [expected, actual] = shown();
        EXPECT_EQ(Differing(actual, expected), 0);
      }
      ++step;
    }
  }
}

constexpr int kDlg = 902;
constexpr int kCounter = 10;  // disabled, read-only, as the scan counters
constexpr int kInput = 11;

DialogTemplate CounterTemplate() {
  DialogTemplate t;
  t.id = kDlg;
  t.caption = "计数";
  t.width = 120;
  t.height = 60;
  ControlTemplate counter;
  counter.id = kCounter;
  counter.kind = ControlKind::Edit;
  counter.rect = {10, 10, 40, 13};
  counter.readOnly = true;
  counter.enabled = false;
  ControlTemplate input = counter;
  input.id = kInput;
  input.rect = {10, 30, 40, 13};
  input.readOnly = false;
  input.enabled = true;
  t.controls = {counter, input};
  return t;
}

TEST(LineEdit, WritesToADisabledEditAreSeenByReadersAndHandlersAndKeptOverEnabling) {
  Dialog d(CounterTemplate());
  d.Create();
  auto* counter = d.ControlAs<LineEdit>(kCounter);
  ASSERT_NE(counter, nullptr);
  int changes = 0;
  std::string seen;
  d.Map(Event::EditChange, kCounter, [&] {
    ++changes;
    seen = d.Text(kCounter);
  });

  d.SetText(kCounter, "17");
  EXPECT_TRUE(counter->Keeping());
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(seen, "17");  // the store has it before the handler runs
  std::string fromWorker;
  std::thread([&] { fromWorker = ui::Text(kDlg, kCounter); }).join();
  EXPECT_EQ(fromWorker, "17");
  d.SetText(kCounter, "17");  // nothing changes: no event
  EXPECT_EQ(changes, 1);

  // A worker's write, posted to the GUI thread.
  std::thread([] { ui::SetText(kDlg, kCounter, "18"); }).join();
  test::ProcessPending();
  EXPECT_EQ(d.Text(kCounter), "18");
  EXPECT_EQ(changes, 2);
  EXPECT_EQ(seen, "18");

  // Enabled, QLineEdit has the text (the change was told already); disabled again, the
  // next write is kept again.
  counter->setEnabled(true);
  EXPECT_FALSE(counter->Keeping());
  EXPECT_EQ(counter->text(), QString("18"));
  EXPECT_EQ(changes, 2);
  EXPECT_TRUE(d.Enabled(kCounter));
  EXPECT_EQ(d.Text(kCounter), "18");
  counter->setEnabled(false);
  EXPECT_EQ(counter->text(), QString("18"));
  d.SetText(kCounter, "19");
  EXPECT_TRUE(counter->Keeping());
  EXPECT_EQ(changes, 3);

  // Whoever takes the widget reads the newest text from QLineEdit itself.
  EXPECT_EQ(d.ControlAs<QLineEdit>(kCounter)->text(), QString("19"));
  EXPECT_FALSE(counter->Keeping());

  // An enabled edit takes every write QLineEdit's way.
  d.SetText(kInput, "5");
  EXPECT_FALSE(d.ControlAs<LineEdit>(kInput)->Keeping());
  EXPECT_EQ(d.ControlAs<QLineEdit>(kInput)->text(), QString("5"));

  // Opened again, the dialog starts from its template, whatever was kept.
  d.SetText(kCounter, "20");
  d.EndDialog(kIdCancel);
  d.Create();
  EXPECT_EQ(d.Text(kCounter), "");
  EXPECT_FALSE(counter->Keeping());
  EXPECT_EQ(counter->text(), QString());
}

}  // namespace
}  // namespace vesko
