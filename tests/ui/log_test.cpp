// The log sink: pane choice, fallback, hex form, order and wholeness across threads,
// the pane cap and scrolling.
#include <gtest/gtest.h>

#include <QScrollBar>
#include <chrono>
#include <atomic>
#include <sstream>
#include <thread>

#include "platform/Controls.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/ControlAccess.h"
#include "platform/ui/LogView.h"
#include "platform/ui/UiLog.h"
#include "protocol/ScanThread.h"
#include "tests/sensor/ScanFrames.h"
#include "tests/ui/UiTestUtil.h"

namespace vesko {
namespace {

DialogTemplate PaneDialog(int dialog, int pane) {
  DialogTemplate t;
  t.id = dialog;
  t.width = 200;
  t.height = 100;
  ControlTemplate c{pane, ControlKind::RichEdit, "", {}, {0, 0, 200, 100}};
  c.readOnly = true;
  t.controls = {c};
  return t;
}

std::string PaneText(const Dialog& d, int pane) { return d.LogPane(pane)->toPlainText().toStdString(); }

// Sets the child dialogs' open flags for one test and clears them after.
struct OpenFlags {
  OpenFlags(int param, int calib, int factory) {
    g_bParamDlgOpen = param;
    g_bCalibDlgOpen = calib;
    g_bFactoryDlgOpen = factory;
  }
  ~OpenFlags() { g_bParamDlgOpen = g_bCalibDlgOpen = g_bFactoryDlgOpen = 0; }
};

class LogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    main_.Create();
    param_.Create();
    calib_.Create();
    factory_.Create();
    // The panes exist; which dialog counts as open is each test's choice.
    g_bParamDlgOpen = g_bCalibDlgOpen = g_bFactoryDlgOpen = 0;
  }
  Dialog main_{PaneDialog(kMainDlg, kMainLogPane)};
  Dialog param_{PaneDialog(kParamDlg, kParamLogPane)};
  Dialog calib_{PaneDialog(kCalibDlg, kCalibLogPane)};
  Dialog factory_{PaneDialog(kFactoryDlg, kFactoryLogPane)};
  UiLogSink sink_;
};

TEST_F(LogTest, RouterFollowsTheOpenDialogWhileMainTextStaysInTheMainPane) {
  OpenFlags flags(1, 0, 0);
  std::thread([this] {
    sink_.Write(LogTarget::Router, "读取的软件版本号为:V1\n");
    sink_.Write(LogTarget::Main, "\n开始读取软件版本号\n");
  }).join();
  test::ProcessPending();
  EXPECT_EQ(PaneText(param_, kParamLogPane), "读取的软件版本号为:V1\n");
  EXPECT_EQ(PaneText(main_, kMainLogPane), "\n开始读取软件版本号\n");
}

TEST_F(LogTest, RouterPrecedenceAndOnlyOneMeansOpen) {
  struct Case {
    int param, calib, factory;
    int pane;
  } cases[] = {
      {1, 1, 1, kParamLogPane}, {0, 1, 1, kCalibLogPane}, {2, 1, 0, kCalibLogPane},
      {0, 0, 1, kFactoryLogPane}, {2, 2, 2, kMainLogPane}, {0, 0, 0, kMainLogPane},
  };
  for (const Case& c : cases) {
    OpenFlags flags(c.param, c.calib, c.factory);
    for (Dialog* d : {&main_, &param_, &calib_, &factory_}) d->SetText(d->Template().controls[0].id, "");
    sink_.Write(LogTarget::Router, "x");
    for (Dialog* d : {&main_, &param_, &calib_, &factory_}) {
      const int pane = d->Template().controls[0].id;
      EXPECT_EQ(PaneText(*d, pane), pane == c.pane ? "x" : "")
          << "flags " << c.param << c.calib << c.factory << " pane " << pane;
    }
  }
}

TEST_F(LogTest, TextForAPaneThatClosedBeforeTheDrainGoesToTheMainPane) {
  OpenFlags flags(1, 0, 0);
  std::thread([this] {
    sink_.Write(LogTarget::Router, "设置成功\n");
    sink_.Write(LogTarget::Zone, "区域\n");  // no zone editor at all
  }).join();
  param_.EndDialog(kIdCancel);
  test::ProcessPending();
  EXPECT_EQ(PaneText(main_, kMainLogPane), "设置成功\n区域\n");
}

TEST_F(LogTest, OwnPaneTargetsReachTheirDialogWhateverTheRouterPicks) {
  OpenFlags flags(1, 1, 1);  // the router would pick the parameter dialog
  std::thread([this] {
    sink_.Write(OwnPaneTarget(kCalibDlg), "c");
    sink_.Write(OwnPaneTarget(kFactoryDlg), "f");
    sink_.Write(OwnPaneTarget(kParamDlg), "p");
    sink_.Write(OwnPaneTarget(kMainDlg), "m");
  }).join();
  test::ProcessPending();
  EXPECT_EQ(PaneText(calib_, kCalibLogPane), "c");
  EXPECT_EQ(PaneText(factory_, kFactoryLogPane), "f");
  EXPECT_EQ(PaneText(param_, kParamLogPane), "p");
  EXPECT_EQ(PaneText(main_, kMainLogPane), "m");
}

TEST_F(LogTest, HexLogIsLowerCaseWithABlankAfterEveryByte) {
  const uint8_t bytes[] = {0xAA, 0x88};
  UiLogSink* installed = &sink_;
  SetAppLog(installed);
  AppendHexLog("发送数据:", bytes, 2);
  OutputHexLog("", bytes, 0);
  SetAppLog(nullptr);
  EXPECT_EQ(PaneText(main_, kMainLogPane), "发送数据:aa 88 \n\n");
}

TEST_F(LogTest, ManyThreadsKeepEveryLineWholeAndInOrder) {
  constexpr int kThreads = 4, kLines = 3000;
  std::atomic<int> finished{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([this, t, &finished] {
      for (int n = 0; n < kLines; ++n)
        sink_.Write(n % 2 ? LogTarget::Main : LogTarget::Router, "thread " + std::to_string(t) + " line " +
                                                                     std::to_string(n) + " ---------------\n");
      ++finished;
    });
  // The GUI thread drains while they write.
  ASSERT_TRUE(test::ProcessUntil([&] { return finished == kThreads && sink_.Pending() == 0; }, 60000));
  for (auto& th : threads) th.join();
  test::ProcessPending();

  std::istringstream lines(PaneText(main_, kMainLogPane));
  std::vector<int> next(kThreads, 0);
  std::string line;
  int count = 0;
  while (std::getline(lines, line)) {
    int t = -1, n = -1;
    char tail[32] = {};
    ASSERT_EQ(std::sscanf(line.c_str(), "thread %d line %d %31s", &t, &n, tail), 3) << line;
    ASSERT_STREQ(tail, "---------------") << line;
    ASSERT_TRUE(t >= 0 && t < kThreads) << line;
    ASSERT_EQ(n, next[t]) << "thread " << t << " out of order";
    ++next[t];
    ++count;
  }
  EXPECT_EQ(count, kThreads * kLines);
}

TEST_F(LogTest, PaneKeepsItsLastLinesAndShowsTheBottom) {
  main_.SetPaneLimits(kMainLogPane, PaneLimits{100, 1 << 20});
  for (int n = 0; n < 1000; ++n) sink_.Write(LogTarget::Main, "line " + std::to_string(n) + "\n");
  LogView* pane = main_.LogPane(kMainLogPane);
  EXPECT_LE(pane->LineCount(), 101);
  std::string text = PaneText(main_, kMainLogPane);
  EXPECT_EQ(text.rfind("line 999\n"), text.size() - 9);
  EXPECT_EQ(text.rfind("line ", 0), 0u);  // cut at a line start
  EXPECT_EQ(main_.Text(kMainLogPane), text);  // the store follows the cut
  test::ProcessPending();
  EXPECT_EQ(pane->verticalScrollBar()->value(), pane->verticalScrollBar()->maximum());
  EXPECT_GT(pane->verticalScrollBar()->maximum(), 0);

  // A byte cap holds as well.
  main_.SetText(kMainLogPane, "");
  main_.SetPaneLimits(kMainLogPane, PaneLimits{100000, 4000});
  for (int n = 0; n < 1000; ++n) sink_.Write(LogTarget::Main, std::string(50, 'x') + "\n");
  EXPECT_LE(pane->CharacterCount(), 4000);
}

TEST_F(LogTest, ClearingAPaneTakesTheTextQueuedBeforeIt) {
  std::thread([] { UiLog().Write(LogTarget::Main, "queued\n"); }).join();
  ClearLogPane(kMainDlg, kMainLogPane, kLogBanner);
  std::thread([] { UiLog().Write(LogTarget::Main, "after\n"); }).join();
  test::ProcessPending();
  EXPECT_EQ(PaneText(main_, kMainLogPane), std::string(kLogBanner) + "after\n");
}

// A clear from a worker empties its pane exactly between the text written before and
// after it, however late the GUI thread drains; a clear of a pane that is not open
// empties nothing else.
TEST_F(LogTest, APaneClearKeepsItsPlaceAmongTheText) {
  main_.SetText(kMainLogPane, "old\n");
  std::thread([this] {
    sink_.Write(LogTarget::Main, "before\n");
    sink_.ClearPane(LogTarget::Main);
    sink_.Write(LogTarget::Main, "after\n");
    sink_.ClearPane(LogTarget::Zone);  // no zone editor
    sink_.Write(LogTarget::Param, "param\n");
    sink_.Write(LogTarget::Main, "last\n");
  }).join();
  test::ProcessPending();
  EXPECT_EQ(PaneText(main_, kMainLogPane), "after\nlast\n");
  EXPECT_EQ(main_.Text(kMainLogPane), "after\nlast\n");
  EXPECT_EQ(PaneText(param_, kParamLogPane), "param\n");
}

// The scan dump through the program's own log and controls: the scan thread runs while
// the window is busy (nothing drained), and the clear after the 100th dumped scan
// empties the pane before that scan's text, not after it.
TEST_F(LogTest, ScanDumpClearNeverErasesTheScanAfterIt) {
  SetAppLog(&UiLog());
  SetAppControls(&UiControls());
  // A window closed by an earlier test leaves a display reset pending (closing asks for
  // one), which would drop the first scan here.
  g_bResetDisplay = 0;
  g_bDataRequested = 0;
  FrameRing frames;
  RawChunkRing chunks;
  ScanRecordPool pool(4);
  std::atomic<int> run{0};
  ScanThread::Deps d;
  d.frames = &frames;
  d.chunks = &chunks;
  d.pool = &pool;
  d.runFlag = &run;
  d.readOptions = [] { return ScanTextOptions{true, false}; };
  ScanThread thread(d);
  std::thread([&] {
    for (int i = 1; i <= 150; ++i) {
      // Each scan's start angle is its number, so the pane shows which scans it holds.
      const sensor::Bytes f = sensor::OwnScanFrame(int16_t(i * 100), 0, {100, 200, 300});
      frames.Push(f.data(), f.size(), FrameKind::Own);
      thread.Pass();
    }
  }).join();
  ASSERT_TRUE(test::ProcessUntil([&] { return UiLog().Pending() == 0; }));
  test::ProcessPending();
  SetAppLog(nullptr);
  SetAppControls(nullptr);

  const std::string text = PaneText(main_, kMainLogPane);
  std::size_t scans = 0;
  for (std::size_t at = text.find("Norvane协议"); at != std::string::npos; at = text.find("Norvane协议", at + 1)) ++scans;
  EXPECT_EQ(scans, 51u) << "scans 100 to 150";
  EXPECT_EQ(text.find("\nNorvane协议\n距离结果帧，起始角度：100.00，"), 0u) << text.substr(0, 200);
  EXPECT_NE(text.find("起始角度：150.00，"), std::string::npos);
}

// Bulk text that comes soon after a drain waits for the batch interval, and a short
// line written after it waits with it, so the order holds; when it goes, the whole
// batch is one append. Text that comes after a quiet spell goes at once.
TEST_F(LogTest, BulkTextIsAppendedInBatches) {
  // The steady clock counts from boot. Here it reads as on a machine just booted, so a
  // sink that timed its first drain from the clock's zero would hold its first text back.
  const auto booted = std::chrono::steady_clock::time_point{} + std::chrono::milliseconds(1);
  UiLogSink sink(UiLogSink::Options{1000, std::chrono::hours(1), [booted] { return booted; }});
  int appends = 0;
  QObject::connect(main_.LogPane(kMainLogPane), &LogView::Appended, [&] { ++appends; });
  const std::string bulk = std::string(1500, 'x') + "\n";
  std::thread([&] { sink.Write(LogTarget::Main, bulk); }).join();
  test::ProcessPending();
  EXPECT_EQ(PaneText(main_, kMainLogPane), bulk) << "nothing was drained before: at once";

  std::thread([&] {
    for (int i = 0; i < 5; ++i) sink.Write(LogTarget::Main, std::to_string(i) + bulk);
    sink.Write(LogTarget::Main, "short\n");
  }).join();
  test::ProcessPending();
  EXPECT_EQ(PaneText(main_, kMainLogPane), bulk) << "the batch waits";
  sink.Flush();
  std::string expected = bulk;
  for (int i = 0; i < 5; ++i) expected += std::to_string(i) + bulk;
  EXPECT_EQ(PaneText(main_, kMainLogPane), expected + "short\n");
  EXPECT_EQ(appends, 2);
}

}  // namespace
}  // namespace vesko
