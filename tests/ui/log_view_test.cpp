// The log pane: what it shows against the read-only plain-text edit it stands in for,
// how appends continue lines and count, trimming under a selection, and the operator's
// mouse, keys and menu.
#include <gtest/gtest.h>

#include <QAction>
#include <algorithm>
#include <chrono>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QImage>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QWheelEvent>
#include <QWindow>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/AppFont.h"
#include "platform/ui/LogView.h"
#include "protocol/ScanDecoder.h"
#include "tests/sensor/ScanFrames.h"
#include "tests/ui/ReferencePane.h"
#include "tests/ui/UiTestUtil.h"

namespace vesko {
namespace {

int DifferingPixels(const QImage& a, const QImage& b, const QRect& area) {
  int differ = 0;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x) differ += a.pixel(x, y) != b.pixel(x, y);
  return differ;
}

void Press(QWidget* w, QEvent::Type type, QPoint at, Qt::KeyboardModifiers mods = Qt::NoModifier,
           ulong timestamp = 0) {
  const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
  QMouseEvent e(type, QPointF(at), w->mapToGlobal(QPointF(at)), Qt::LeftButton, held, mods);
  e.setTimestamp(timestamp);
  QCoreApplication::sendEvent(w, &e);
}

void Drag(QWidget* w, QPoint at) {
  QMouseEvent e(QEvent::MouseMove, QPointF(at), w->mapToGlobal(QPointF(at)), Qt::NoButton, Qt::LeftButton,
                Qt::NoModifier);
  QCoreApplication::sendEvent(w, &e);
}

// A key as the operator types it: to the focused pane, with its shortcut check first.
bool Key(QWidget* w, int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
  QKeyEvent override(QEvent::ShortcutOverride, key, mods);
  QCoreApplication::sendEvent(w, &override);
  QKeyEvent press(QEvent::KeyPress, key, mods);
  QCoreApplication::sendEvent(w, &press);
  return press.isAccepted();
}

// A shown pane holding "line 0" to "line 99", each with its line break.
std::unique_ptr<LogView> HundredLinePane(LogView::Options options = {}) {
  auto view = std::make_unique<LogView>(options);
  view->resize(200, 120);
  view->show();
  std::string text;
  for (int i = 0; i < 100; ++i) text += "line " + std::to_string(i) + "\n";
  view->AppendText(text);
  return view;
}

const std::string kScanText =
    "\nNorvane协议\n距离结果帧，起始角度：100.00，角度分辨率：0.25，点数：3\n"
    "1000 2000 3000\n\t缩进\tand tabs\n";
// Long enough to wrap several times at the test width, with words and a run without.
const std::string kLongLine =
    "发送数据:aa 88 88 aa 0e 01 00 00 00 0f 01 88 aa aa 88 the quick brown fox jumps over the lazy dog "
    "0123456789012345678901234567890123456789012345678901234567890123456789 扫描数据扫描数据扫描数据扫描数据\n";

// The same text, size and scroll position draw the same pixels: frame, background,
// text, wrapped lines, CJK, the bottom margin and the selection colours. The scroll bar
// counts visual lines in the edit and whole lines here, so with wrapped lines its
// slider differs and only the text area is compared.
TEST(LogView, DrawsWhatTheReadOnlyPlainTextEditDrew) {
  std::string many;
  for (int i = 0; i < 40; ++i) many += "第" + std::to_string(i) + "行 line " + std::to_string(i) + "\n";
  struct Case {
    const char* name;
    std::vector<std::string> appends;
    bool bottom;
    bool wraps;
    bool selectAll;
  } cases[] = {
      {"few lines, top", {"开始读取软件版本号\n", "读取的软件版本号为:", "V1.2\n"}, false, false, false},
      {"many lines, top", {many}, false, false, false},
      {"many lines, bottom", {many, "last line without break"}, true, false, false},
      {"many lines, bottom, selected", {many}, true, false, true},
      {"scan text and a wrapped line, top", {kLongLine, kScanText, many}, false, true, false},
      {"scan text and a wrapped line, bottom", {many, kScanText, kLongLine, kLongLine}, true, true, false},
      {"wrapped line cut at the top, bottom", {many, kLongLine + kLongLine + kLongLine}, true, true, false},
      {"wrapped text selected", {kScanText, kLongLine}, false, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto reference = test::ReferencePane();
    LogView view;
    for (QWidget* w : {static_cast<QWidget*>(reference.get()), static_cast<QWidget*>(&view)}) {
      w->resize(260, 180);
      w->show();
    }
    for (const std::string& text : c.appends) {
      test::AppendTo(*reference, text);
      view.AppendText(text);
    }
    test::ProcessPending();
    if (c.selectAll) {
      reference->selectAll();
      view.SelectAll();
    }
    for (QAbstractScrollArea* area : {static_cast<QAbstractScrollArea*>(reference.get()),
                                      static_cast<QAbstractScrollArea*>(&view)}) {
      QScrollBar* bar = area->verticalScrollBar();
      bar->setValue(c.bottom ? bar->maximum() : 0);
    }
    test::ProcessPending();
    ASSERT_EQ(reference->toPlainText(), view.toPlainText());
    const QImage want = reference->grab().toImage();
    const QImage got = view.grab().toImage();
    ASSERT_EQ(want.size(), got.size());
    const QRect area = c.wraps ? QRect(QPoint(0, 0), view.viewport()->geometry().bottomRight() + QPoint(0, 1))
                               : QRect(QPoint(0, 0), want.size());
    const int differ = DifferingPixels(want, got, area);
    if (differ > 0) {
      const std::string stem = std::string(::testing::TempDir()) + "logview_" + std::to_string(&c - cases);
      want.save(QString::fromStdString(stem + "_edit.png"));
      got.save(QString::fromStdString(stem + "_view.png"));
    }
    EXPECT_EQ(differ, 0) << "images in " << ::testing::TempDir();
  }
}

// The scan dump's column header stands over its columns: a double click on a point line
// under the middle of each header word takes that column's value. The header spaces its
// words for tab stops every half inch, as the desktop's rich edit sets them.
TEST(LogView, TheScanDumpHeaderStandsOverItsColumns) {
  ScanDecoder decoder;
  auto record = std::make_unique<ScanRecord>();
  std::string text;
  const sensor::Bytes frame = sensor::OwnScanFrame(10000, 0, {1000, 2000, 3000});
  decoder.Decode(frame.data(), frame.size(), FrameKind::Own, {.dumpScans = true}, *record, text);
  LogView view;
  view.setFont(UiFont());  // the main window's
  view.resize(600, 200);
  view.show();
  view.AppendText(text);
  test::ProcessPending();
  ASSERT_GE(view.LineCount(), 5);
  const QStringList lines = view.toPlainText().split('\n');
  ASSERT_EQ(lines[3].toStdString(), "角度  距离(cm)  角度  距离(cm)  角度  距离(cm)  ");
  ASSERT_EQ(view.FirstVisibleLine(), 0);

  const QFontMetricsF fm(view.font());
  const int valuesY = 4 + int(4.5 * fm.lineSpacing());  // line 4, the points
  const char* values[] = {"100.00", "1000", "100.50", "2000", "101.00", "3000"};
  int from = 0;
  for (const char* want : values) {
    const int at = int(lines[3].indexOf(QRegularExpression("\\S"), from));
    const int end = int(lines[3].indexOf(' ', at));
    from = end;
    const qreal middle = 4 + (fm.horizontalAdvance(lines[3].left(at)) + fm.horizontalAdvance(lines[3].left(end))) / 2;
    const QPoint click = view.viewport()->mapTo(&view, QPoint(int(middle), valuesY));
    QTest::mouseDClick(view.windowHandle(), Qt::LeftButton, Qt::NoModifier, click);
    test::ProcessPending();
    EXPECT_EQ(view.SelectedText().toStdString(), want)
        << "under \"" << lines[3].mid(at, end - at).toStdString() << "\" at x " << middle;
  }
}

// Appends split text as a text document's cursor does: the counts and the text are a
// document's, whatever the chunks.
TEST(LogView, AppendsContinueLinesAndCountAsADocument) {
  const std::vector<std::vector<std::string>> cases = {
      {},
      {""},
      {"a"},
      {"a", "b", "\n"},
      {"line\n", "\n", "half", " rest\n"},
      {"crlf\r\nand\rcr\n"},
      {"ends in cr\r", "\nnext"},
      {"段落\u2029分隔", "中文\n"},
      {"\n\n\n"},
  };
  for (const auto& chunks : cases) {
    QTextDocument doc;
    LogView view;
    std::string joined;
    for (const std::string& chunk : chunks) {
      QTextCursor end(&doc);
      end.movePosition(QTextCursor::End);
      end.insertText(QString::fromStdString(chunk));
      view.AppendText(chunk);
      joined += chunk + "|";
    }
    SCOPED_TRACE(joined);
    EXPECT_EQ(view.toPlainText(), doc.toPlainText());
    EXPECT_EQ(view.LineCount(), doc.blockCount());
    EXPECT_EQ(view.CharacterCount(), doc.characterCount());
    for (int i = 0; i < view.LineCount(); ++i)
      EXPECT_EQ(view.LineLength(i), doc.findBlockByNumber(i).length() - 1) << "line " << i;
  }
}

TEST(LogView, SetTextReplacesAndClears) {
  LogView view;
  int appends = 0;
  QObject::connect(&view, &LogView::Appended, [&] { ++appends; });
  view.AppendText(std::string_view("old\nlines\n"));
  view.SelectAll();
  view.SetPlainText(QStringLiteral("新的\n文本"));
  EXPECT_EQ(view.toPlainText(), QStringLiteral("新的\n文本"));
  EXPECT_FALSE(view.HasSelection());
  EXPECT_EQ(view.LineCount(), 2);
  view.SetPlainText(QString());
  EXPECT_EQ(view.toPlainText(), QString());
  EXPECT_EQ(view.LineCount(), 1);
  EXPECT_EQ(view.CharacterCount(), 1);
  view.AppendText(std::string_view(""));
  EXPECT_EQ(appends, 1) << "only the one non-empty append";
}

// Removing the oldest lines keeps the part of a selection below them and drops one that
// lay only on them; copying afterwards reads the kept text (ASan watches the indexes).
TEST(LogView, TrimmingUnderASelectionShiftsOrDropsIt) {
  struct Case {
    int selectFrom, selectTo;  // character positions in the text below
    int cut;
    const char* selected;      // after the cut; "" when dropped
  } cases[] = {
      {0, 5, 2, ""},                // on the removed lines only
      {0, 9, 2, ""},                // up to the start of the first kept line
      {3, 12, 2, "two"},            // reaching into the kept lines
      {9, 15, 1, "two\nth"},        // below the cut: unchanged
      {0, 23, 9, "four"},           // never the last line
  };
  const std::string text = "one\nzero\ntwo\nthree\nfour";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.selectFrom);
    LogView view;
    view.resize(200, 100);
    view.show();
    view.AppendText(text);
    test::ProcessPending();
    // Select with the real mouse path: a press at the start, shift+click at the end.
    const QFontMetricsF fm(view.font());
    auto point = [&](int pos) {
      const std::string before = text.substr(0, std::size_t(pos));
      const int line = int(std::count(before.begin(), before.end(), '\n'));
      const std::string col = before.substr(before.rfind('\n') == std::string::npos ? 0 : before.rfind('\n') + 1);
      return QPoint(4 + int(fm.horizontalAdvance(QString::fromStdString(col))),
                    4 + int((line + 0.5) * fm.lineSpacing()));
    };
    Press(view.viewport(), QEvent::MouseButtonPress, point(c.selectFrom));
    Press(view.viewport(), QEvent::MouseButtonRelease, point(c.selectFrom));
    Press(view.viewport(), QEvent::MouseButtonPress, point(c.selectTo), Qt::ShiftModifier);
    Press(view.viewport(), QEvent::MouseButtonRelease, point(c.selectTo), Qt::ShiftModifier);
    ASSERT_EQ(view.SelectedText().toStdString(), text.substr(std::size_t(c.selectFrom), std::size_t(c.selectTo - c.selectFrom)));

    view.RemoveFirstLines(c.cut);
    EXPECT_EQ(view.SelectedText().toStdString(), c.selected);
    EXPECT_EQ(view.HasSelection(), *c.selected != '\0');
    view.grab();  // draws the selection over the kept lines
    view.AppendText(std::string_view("\nmore"));
    EXPECT_EQ(view.SelectedText().toStdString(), c.selected) << "an append keeps the selection";
  }
}

// Removing the oldest lines leaves the view as a pane given only the kept lines shows
// it: the same range, page, top line and pixels, at the end or scrolled up, whether the
// cut stays above the lines that fill the view at the end or reaches into them.
TEST(LogView, TrimmedPaneShowsWhatAPaneOfTheKeptLinesShows) {
  std::string text;
  for (int i = 0; i < 60; ++i) text += i % 7 == 5 ? kLongLine : "line " + std::to_string(i) + "\n";
  text += kLongLine + "last";
  struct Case {
    const char* name;
    int cut;           // lines removed; with pastMaximum, beyond the bar's maximum
    bool pastMaximum;
    bool bottom;       // else scrolled to line 10
  } cases[] = {
      {"a few, at the end", 5, false, true},
      {"a few, scrolled up", 5, false, false},
      {"up to the end's top line", 0, true, true},
      {"into the lines at the end", 2, true, true},
      {"more than the scrolled-to line", 0, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LogView view, fresh;
    for (LogView* v : {&view, &fresh}) {
      v->resize(260, 180);
      v->show();
    }
    view.AppendText(text);
    test::ProcessPending();
    QScrollBar* bar = view.verticalScrollBar();
    ASSERT_GT(bar->maximum(), 20);
    bar->setValue(c.bottom ? bar->maximum() : 10);
    const int cut = c.pastMaximum ? bar->maximum() + c.cut : c.cut;
    view.RemoveFirstLines(cut);
    fresh.AppendText(view.toPlainText().toStdString());
    QScrollBar* freshBar = fresh.verticalScrollBar();
    freshBar->setValue(c.bottom ? freshBar->maximum() : std::max(0, 10 - cut));
    test::ProcessPending();
    EXPECT_EQ(bar->maximum(), freshBar->maximum());
    EXPECT_EQ(bar->pageStep(), freshBar->pageStep());
    EXPECT_EQ(bar->value(), freshBar->value());
    EXPECT_EQ(view.FirstVisibleLine(), fresh.FirstVisibleLine());
    const QImage got = view.grab().toImage(), want = fresh.grab().toImage();
    EXPECT_EQ(DifferingPixels(want, got, got.rect()), 0);
  }
}

// What the window shows (its backing store) after each append equals a full redraw of
// the pane, scroll bar included: appends that leave the bar's look as it was, and ones
// that move its slider, shrink it, or bring it back after a clear.
TEST(LogView, WindowShowsAFullRedrawAfterEachAppend) {
  LogView view;
  view.resize(260, 180);
  view.show();
  ASSERT_TRUE(test::ProcessUntil([&] { return view.windowHandle() && view.windowHandle()->isExposed(); }));
  QScrollBar* bar = view.verticalScrollBar();
  std::string many;
  for (int i = 0; i < 40; ++i) many += " 12.50\t  345\t 13.00\t  346\t 13.50\t" + std::to_string(i) + "\n";
  struct Step {
    const char* name;
    std::string text;
    bool clearFirst = false;
    int scrollTo = -1;  // the bar's value before the append; -1: at the end, as the dialog keeps it
  } steps[] = {
      {"a few lines", "line a\nline b\n"},
      {"enough to scroll", many},
      {"more: the slider shrinks", many + many},
      {"far more: the slider at its least, at the bottom", many + many + many + many + many},
      {"the same again", many + many + many + many + many},
      {"scrolled to the top, then more", many, false, 0},
      {"scrolled into the middle, then more", many, false, 30},
      {"cleared, then a few", "line c\n", true},
      {"cleared, then many", many + many + many, true},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    if (step.clearFirst) view.SetPlainText(QString());
    if (step.scrollTo >= 0) bar->setValue(step.scrollTo);
    test::ProcessPending();
    view.AppendText(step.text);
    if (step.scrollTo < 0) bar->setValue(bar->maximum());
    test::ProcessPending();
    const QImage shown = view.screen()->grabWindow(view.winId()).toImage().convertToFormat(QImage::Format_RGB32);
    const QImage full = view.grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(shown.size(), full.size());
    EXPECT_EQ(DifferingPixels(full, shown, full.rect()), 0);
  }
}

// Drag, double click, triple click and Ctrl+A select; Ctrl+C and the menu copy to the
// clipboard as plain text with "\n" between lines.
TEST(LogView, SelectsWithTheMouseAndCopiesWithTheKeysAndTheMenu) {
  LogView view;
  view.resize(300, 200);
  view.show();
  view.AppendText(std::string_view("alpha beta gamma\n第二行 文字\nthird line\nfourth\n"));
  test::ProcessPending();
  QWidget* port = view.viewport();
  const QFontMetricsF fm(view.font());
  auto at = [&](const char* before, int line) {
    return QPoint(4 + int(fm.horizontalAdvance(QString::fromUtf8(before))), 4 + int((line + 0.5) * fm.lineSpacing()));
  };
  QClipboard* clipboard = QGuiApplication::clipboard();
  auto copied = [&](auto select) {
    clipboard->setText(QStringLiteral("sentinel"));
    select();
    EXPECT_TRUE(Key(&view, Qt::Key_C, Qt::ControlModifier));
    return clipboard->text().toStdString();
  };

  EXPECT_EQ(copied([&] {
              Press(port, QEvent::MouseButtonPress, at("alpha ", 0));
              Drag(port, at("third", 2));
              Press(port, QEvent::MouseButtonRelease, at("third", 2));
            }),
            "beta gamma\n第二行 文字\nthird");
  EXPECT_EQ(copied([&] {
              Press(port, QEvent::MouseButtonPress, at("alpha be", 0), Qt::NoModifier, 1000);
              Press(port, QEvent::MouseButtonRelease, at("alpha be", 0), Qt::NoModifier, 1010);
              Press(port, QEvent::MouseButtonDblClick, at("alpha be", 0), Qt::NoModifier, 1100);
              Press(port, QEvent::MouseButtonRelease, at("alpha be", 0), Qt::NoModifier, 1110);
            }),
            "beta");
  EXPECT_EQ(copied([&] { Press(port, QEvent::MouseButtonPress, at("alpha be", 0), Qt::NoModifier, 1200); }),
            "alpha beta gamma\n")
      << "a third click takes the line";
  Press(port, QEvent::MouseButtonRelease, at("alpha be", 0), Qt::NoModifier, 1210);
  EXPECT_EQ(copied([&] {
              Press(port, QEvent::MouseButtonPress, at("alpha be", 0), Qt::NoModifier, 3000);
              Press(port, QEvent::MouseButtonRelease, at("alpha be", 0), Qt::NoModifier, 3010);
              Press(port, QEvent::MouseButtonDblClick, at("alpha be", 0), Qt::NoModifier, 3100);
              Drag(port, at("thi", 2));
              Press(port, QEvent::MouseButtonRelease, at("thi", 2), Qt::NoModifier, 3200);
            }),
            "beta gamma\n第二行 文字\nthird")
      << "a drag after a double click grows by whole words";
  EXPECT_EQ(copied([&] { EXPECT_TRUE(Key(&view, Qt::Key_A, Qt::ControlModifier)); }),
            "alpha beta gamma\n第二行 文字\nthird line\nfourth\n");

  // A click without a drag leaves nothing to copy: the clipboard keeps its text.
  EXPECT_EQ(copied([&] {
              Press(port, QEvent::MouseButtonPress, at("third", 2), Qt::NoModifier, 5000);
              Press(port, QEvent::MouseButtonRelease, at("third", 2), Qt::NoModifier, 5010);
            }),
            "sentinel");

  // The context menu: Copy is off without a selection; Select All, then Copy.
  auto openMenu = [&] {
    QContextMenuEvent e(QContextMenuEvent::Mouse, at("th", 2), port->mapToGlobal(at("th", 2)));
    QCoreApplication::sendEvent(port, &e);
    QMenu* menu = view.findChild<QMenu*>();
    EXPECT_NE(menu, nullptr);
    return menu;
  };
  auto action = [](QMenu* menu, const char* name) { return menu->findChild<QAction*>(QString::fromLatin1(name)); };
  QMenu* menu = openMenu();
  ASSERT_TRUE(menu && action(menu, "edit-copy") && action(menu, "select-all"));
  EXPECT_FALSE(action(menu, "edit-copy")->isEnabled());
  action(menu, "select-all")->trigger();
  delete menu;
  menu = openMenu();
  ASSERT_TRUE(menu && action(menu, "edit-copy"));
  EXPECT_TRUE(action(menu, "edit-copy")->isEnabled());
  action(menu, "edit-copy")->trigger();
  EXPECT_EQ(clipboard->text().toStdString(), "alpha beta gamma\n第二行 文字\nthird line\nfourth\n");
  delete menu;
}

// A drag held below the view scrolls it and takes the lines that come into view.
TEST(LogView, DragHeldBelowTheViewScrollsAndExtends) {
  const auto pane = HundredLinePane(LogView::Options{std::chrono::milliseconds(1)});
  LogView& view = *pane;
  view.verticalScrollBar()->setValue(0);
  test::ProcessPending();
  const int page = view.verticalScrollBar()->pageStep();
  const int lineY = 4 + QFontMetrics(view.font()).lineSpacing() / 2;
  QWidget* port = view.viewport();
  Press(port, QEvent::MouseButtonPress, QPoint(2, lineY));
  Drag(port, QPoint(10, port->height() + 30));
  EXPECT_TRUE(test::ProcessUntil([&] { return view.FirstVisibleLine() >= 3; }));
  Press(port, QEvent::MouseButtonRelease, QPoint(10, port->height() + 30));
  const std::string selected = view.SelectedText().toStdString();
  EXPECT_EQ(selected.rfind("line 0\nline 1\n", 0), 0u) << selected;
  EXPECT_NE(selected.find("line " + std::to_string(page + 1) + "\n"), std::string::npos) << selected;
}

// Keys and the wheel move the view by lines and pages; keys the pane has no use for go
// on to the window (Escape closes a dialog).
TEST(LogView, KeysAndWheelScroll) {
  const auto pane = HundredLinePane();
  LogView& view = *pane;
  test::ProcessPending();
  QScrollBar* bar = view.verticalScrollBar();
  ASSERT_GT(bar->maximum(), 80);
  const int page = bar->pageStep();
  ASSERT_GT(page, 1);
  struct Step {
    int key;
    Qt::KeyboardModifiers mods;
    int expected;  // -1: the maximum
  } steps[] = {
      {Qt::Key_PageDown, Qt::NoModifier, page},  {Qt::Key_Down, Qt::NoModifier, page + 1},
      {Qt::Key_Up, Qt::NoModifier, page},        {Qt::Key_PageUp, Qt::NoModifier, 0},
      {Qt::Key_End, Qt::ControlModifier, -1},    {Qt::Key_Home, Qt::ControlModifier, 0},
      {Qt::Key_End, Qt::NoModifier, -1},         {Qt::Key_Home, Qt::NoModifier, 0},
      {Qt::Key_Space, Qt::NoModifier, page},
  };
  for (const Step& s : steps) {
    EXPECT_TRUE(Key(&view, s.key, s.mods)) << s.key;
    EXPECT_EQ(bar->value(), s.expected < 0 ? bar->maximum() : s.expected) << s.key;
    EXPECT_EQ(view.FirstVisibleLine(), bar->value()) << "one step per line";
  }
  EXPECT_FALSE(Key(&view, Qt::Key_Escape)) << "left to the dialog";

  bar->setValue(10);
  QWheelEvent wheel(QPointF(20, 20), view.viewport()->mapToGlobal(QPointF(20, 20)), QPoint(), QPoint(0, -120),
                    Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QCoreApplication::sendEvent(view.viewport(), &wheel);
  EXPECT_EQ(bar->value(), 10 + QApplication::wheelScrollLines());
}

}  // namespace
}  // namespace vesko
