// The main window on its full template: start-up defaults, layout, the message map,
// the chart views, scans from the test sensor drawn through the real scan thread, and
// the way out joining every worker.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QTimer>
#include <chrono>
#include <climits>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>
#include <unistd.h>

#include "console/ChartViews.h"
#include "console/MainMessageMap.h"
#include "console/VeskoDlg.h"
#include "link/Discovery.h"
#include "link/LinkActions.h"
#include "link/LinkState.h"
#include "link/NetLink.h"
#include "platform/Worker.h"
#include "platform/ui/ChartWidget.h"
#include "platform/ui/LineEdit.h"
#include "platform/ui/UiLog.h"
#include "platform/ui/UiServices.h"
#include "protocol/ScanThread.h"
#include "protocol/Shared.h"
#include "tests/sensor/ScanFrames.h"
#include "tests/sensor/TestSensor.h"
#include "tests/ui/FastWindow.h"
#include "tests/ui/UiTestUtil.h"
#include "tests/ui/WaysOut.h"

namespace vesko {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// A sysfs tree with USB serial adapters, for the port list of combo 1083.
class FakeTtys {
 public:
  FakeTtys() : root_(fs::temp_directory_path() / ("vesko-ui-sys-" + std::to_string(::getpid()))) {
    fs::remove_all(root_);
    fs::create_directories(root_ / "class" / "tty");
  }
  ~FakeTtys() { fs::remove_all(root_); }
  std::string Root() const { return root_.string(); }
  void AddUsb(const std::string& name) {
    const fs::path usb = root_ / "devices" / ("usb-" + name);
    const fs::path intf = usb / "1-1:1.0" / name;
    fs::create_directories(intf);
    std::ofstream(usb / "product") << "USB2.0-Serial\n";
    fs::create_directories(root_ / "class" / "tty" / name);
    fs::create_directory_symlink(intf, root_ / "class" / "tty" / name / "device");
  }

 private:
  fs::path root_;
};

using test::LoopbackDiscovery;
using test::ScriptedBoxes;

CVeskoDlg::Options Fast(const std::string& sysRoot = "/nonexistent-sys") { return test::FastWindow(sysRoot); }

// Points the link at the test sensor: the debug port by the global, the address and
// the data port through the window's own fields.
void AimAt(CVeskoDlg& dlg, const sensor::TestSensor& s) {
  g_nDebugPort.store(s.DebugPort());
  dlg.SetText(1415, "127.0.0.1");
  dlg.SetText(1417, std::to_string(s.DataPort()));
}

// The window's way out stops the message boxes of workers for good; the tests after
// these get them back.
class MainWindow : public ::testing::Test {
 protected:
  void TearDown() override {
    // What the test's workers left posted (status frames from its sensor) runs now, with
    // the window gone, not in the next test's window after its "清空".
    test::ProcessPending();
    QtUi().Resume();
  }
};

TEST_F(MainWindow, StartsWithEveryDefault) {
  FakeTtys sys;
  sys.AddUsb("ttyUSB0");
  g_nLinkState.store(kLinkStart);
  g_bUseDebugPort.store(0);
  g_nDataProtocol.store(2);
  g_nPlayIndex.store(5);
  CVeskoDlg dlg(Fast(sys.Root()));
  ASSERT_TRUE(dlg.Create());

  struct Text { int id; const char* text; } texts[] = {
      {1172, "网络"}, {1415, "192.168.0.111"}, {1417, "4001"}, {1085, "115200"}, {1350, "使能"},
      {1352, "使能"}, {1156, "100"}, {1157, "1000"}, {1364, "3"}, {1083, "ttyUSB0 #USB2.0-Serial"},
  };
  for (const Text& t : texts) EXPECT_EQ(dlg.Text(t.id), t.text) << t.id;
  for (int id : {1211, 1262, 1263, 1093, 1115, 1147, 1151, 1300}) EXPECT_TRUE(dlg.Checked(id)) << id;
  for (int id : {1092, 1253, 1144, 1150, 1473, 1134}) EXPECT_FALSE(dlg.Checked(id)) << id;
  struct Able { int id; bool enabled; } ables[] = {
      {1001, false}, {1002, false}, {1173, true}, {1174, true},
      // Manual playback: single steps on, the automatic controls off.
      {1148, true}, {1149, true}, {1152, true}, {1153, true},
      {1154, false}, {1155, false}, {1156, false}, {1157, false},
  };
  for (const Able& a : ables) EXPECT_EQ(dlg.Enabled(a.id), a.enabled) << a.id;

  EXPECT_EQ(dlg.windowTitle(), QString::fromUtf8("北京澜拓维科技有限公司"));
  EXPECT_EQ(g_szDeviceIp.Get(), "192.168.0.111");
  EXPECT_EQ(g_nDebugPort.load(), 4002);
  EXPECT_EQ(g_nDataPort.load(), 4001);
  EXPECT_EQ(g_bUseDebugPort.load(), 1);
  EXPECT_EQ(g_bUseDataPort.load(), 1);
  EXPECT_EQ(g_nDataProtocol.load(), 0);
  EXPECT_EQ(g_bSaveWave.load(), 0);
  EXPECT_EQ(g_nPlayIndex.load(), -1);
  EXPECT_EQ(g_nPlayCount.load(), 0);
  for (auto name : {kEvtFactoryTest, kEvtUpdateSoft, kEvtStrobeUpdateState, kEvtUpdateSuccess}) {
    auto e = OpenNamedEvent(name);
    ASSERT_NE(e, nullptr) << name;
    EXPECT_TRUE(e->IsSet()) << name;
  }
  const ChartModel& chart = dlg.Chart().Model();
  EXPECT_FALSE(chart.View3D());
  EXPECT_FALSE(chart.Axis(ChartAxisId::Horizontal).Automatic());
  EXPECT_EQ(chart.Axis(ChartAxisId::Horizontal).FixedRange().minimum, -45.0);
  EXPECT_EQ(chart.Axis(ChartAxisId::Horizontal).FixedRange().maximum, 225.0);
  EXPECT_EQ(dlg.LogText(), kLogBanner);
  EXPECT_TRUE(dlg.TimerActive(1));
  EXPECT_TRUE(dlg.CommandThreadRunning());
  EXPECT_TRUE(AppScanThread().Running());
  EXPECT_NE(LoopbackDiscovery().LocalPort(), 0);
  EXPECT_NE(g_uMsgAlarming.load(), 0u);
  dlg.Shutdown();
}

TEST_F(MainWindow, TimerOneListsNewPortsOnlyWhileNoLinkIsUp) {
  FakeTtys sys;
  CVeskoDlg dlg(Fast(sys.Root()));
  dlg.Create();
  EXPECT_TRUE(dlg.Entries(1083).empty());

  sys.AddUsb("ttyUSB3");
  g_nLinkState.store(kLinkUp);
  dlg.FireTimer(1);
  EXPECT_TRUE(dlg.Entries(1083).empty());

  g_nLinkState.store(kLinkDown);
  dlg.FireTimer(1);
  EXPECT_EQ(dlg.Entries(1083), std::vector<std::string>{"ttyUSB3 #USB2.0-Serial"});
  EXPECT_EQ(dlg.Selected(1083), 0);
  g_nLinkState.store(kLinkStart);
  dlg.Shutdown();
}

// Where the template puts controls, in pixels of the window (the dialog-unit scale of
// the window's font: 1.5 across, 2 down); the chart takes its template rectangle too.
TEST_F(MainWindow, ControlsSitWhereTheTemplatePutsThem) {
  CVeskoDlg dlg(Fast());
  dlg.Create();
  const QRect chart = dlg.Chart().geometry();
  EXPECT_EQ(chart, dlg.ControlRect(1082));
  EXPECT_EQ(chart, QRect(20, 472, 980, 350));
  EXPECT_EQ(dlg.ControlRect(1005), QRect(671, 16, 503, 434));
  EXPECT_EQ(dlg.ControlRect(1173), QRect(294, 112, 41, 36));
  EXPECT_EQ(dlg.ControlRect(1004), QRect(1050, 782, 90, 38));
  EXPECT_FALSE(dlg.Control(1253)->isVisibleTo(&dlg));
  EXPECT_TRUE(dlg.Control(1093)->isVisibleTo(&dlg));
  dlg.Shutdown();
}

TEST_F(MainWindow, EveryMessageMapRowDispatches) {
  ScriptedBoxes boxes;
  sensor::TestSensor sensor;
  ASSERT_TRUE(sensor.StartTcp());
  CVeskoDlg dlg(Fast());
  dlg.Create();
  AimAt(dlg, sensor);
  dlg.Select(1083, -1);  // no serial port chosen: "打开" refuses
  const MessageMapEntry* exitRow = nullptr;
  for (const MessageMapEntry& row : MainMessageMap()) {
    if (row.handler == "OnBtnExit" || row.handler == "OnClose") {
      exitRow = &row;
      continue;
    }
    // A row that opens a child dialog: the dialog is closed once it shows.
    QTimer::singleShot(0, [] {
      for (int id : {kParamDlg, kCalibDlg, kUpdateDlg, kFactoryDlg, kWireDlg, kZoneDlg})
        if (Dialog* child = Dialog::Find(id)) child->EndDialog(kIdCancel);
    });
    if (row.handler == "OnSysCommand") {
      QTimer::singleShot(0, [] {
        if (Dialog* about = Dialog::Find(kAboutDlg)) about->ControlAs<QPushButton>(kIdOk)->click();
      });
    }
    if (row.handler == "OnBtnCalibration") {  // modal: closed from its own loop
      QTimer::singleShot(0, [] {
        if (Dialog* calib = Dialog::Find(kCalibDlg)) calib->EndDialog(kIdCancel);
      });
    }
    // A child dialog that runs modally (the zone editor) is closed by its close box.
    QTimer::singleShot(0, [&dlg] {
      if (auto* child = qobject_cast<Dialog*>(QApplication::activeModalWidget()); child && child != &dlg) child->close();
    });
    EXPECT_TRUE(dlg.DispatchRow(row)) << row.handler;
    EXPECT_FALSE(dlg.IsShutDown()) << row.handler;
  }
  ASSERT_NE(exitRow, nullptr);
  EXPECT_TRUE(dlg.DispatchRow(*exitRow));
  EXPECT_TRUE(dlg.IsShutDown());
  // Every name has a handler of its own or is on the list of those still to come.
  EXPECT_EQ(dlg.UnboundHandlers(), std::vector<std::string>{});
  // The list of handlers still to come names rows of the map, nothing else.
  for (std::string_view name : PendingMainHandlers()) {
    bool inMap = false;
    for (const MessageMapEntry& row : MainMessageMap()) inMap |= row.handler == name;
    EXPECT_TRUE(inMap) << name;
  }
}

TEST_F(MainWindow, ViewHandlersSetTheChartAndClearEmptiesIt) {
  CVeskoDlg dlg(Fast());
  dlg.Create();
  ChartModel& chart = dlg.Chart().Model();
  const ChartAxis& h = chart.Axis(ChartAxisId::Horizontal);
  const ChartAxis& depth = chart.Axis(ChartAxisId::Depth);
  chart.Series0().AddXY(10, 20, kChartRed);

  struct Step {
    int control;
    bool view3d, hAuto;
    double hMin, hMax;
  } steps[] = {
      {1092, false, true, 0, 0},        // xy: the axis follows the data
      {1093, false, false, -45, 225},   // polar: fixed again
      {1253, true, false, -45, 225},    // 3D
      {1092, false, true, 0, 0},
  };
  for (const Step& s : steps) {
    ASSERT_TRUE(dlg.Send(Event::Clicked, s.control));
    EXPECT_EQ(chart.View3D(), s.view3d) << s.control;
    EXPECT_EQ(h.Automatic(), s.hAuto) << s.control;
    if (!s.hAuto) {
      EXPECT_EQ(h.FixedRange().minimum, s.hMin) << s.control;
      EXPECT_EQ(h.FixedRange().maximum, s.hMax) << s.control;
    }
    EXPECT_EQ(chart.Series0().Count(), 1u) << "views leave the series alone: " << s.control;
  }
  EXPECT_TRUE(depth.Visible());
  EXPECT_TRUE(depth.Automatic());
  EXPECT_TRUE(depth.LabelsOnAxis());

  for (bool ticked : {true, false}) {
    dlg.SetCheck(1090, ticked);
    dlg.Send(Event::Clicked, 1090);
    EXPECT_EQ(chart.Series0().MarksVisible(), ticked);
  }

  for (int id : {1208, 1209, 1210, 1288, 1354, 1355, 1356, 1357}) dlg.SetText(id, "9.9");
  dlg.Send(Event::Clicked, 1003);
  test::ProcessPending();
  EXPECT_EQ(chart.Series0().Count(), 0u);
  for (int id : {1208, 1209, 1210, 1288, 1354, 1355, 1356, 1357}) EXPECT_EQ(dlg.Text(id), "") << id;
  dlg.Shutdown();
}

// The hidden storing controls read the reference distance the way the record writer
// expects it; a number past the int range stops at its end instead of wrapping.
TEST_F(MainWindow, StoringReadsTheReferenceDistance) {
  CVeskoDlg dlg(Fast());
  dlg.Create();
  struct Case { const char* text; int value; } cases[] = {
      {"250", 250}, {" 12cm", 12}, {"abc", 0}, {"-7", -7}, {"99999999999", INT_MAX}, {"-99999999999", INT_MIN},
  };
  for (const Case& c : cases) {
    dlg.SetText(1118, c.text);
    dlg.Send(Event::Clicked, 1119);
    EXPECT_EQ(g_nExcelRefDistance.load(), c.value) << c.text;
    EXPECT_EQ(g_byExcelState.load(), 1);
    EXPECT_FALSE(dlg.Enabled(1119));
    EXPECT_TRUE(dlg.Enabled(1120));
    dlg.Send(Event::Clicked, 1120);
    EXPECT_EQ(g_byExcelState.load(), 2);
    EXPECT_TRUE(dlg.Enabled(1119));
  }
  dlg.Shutdown();
}

// The sensor streams scans on the data port; the scan thread decodes them and the
// window draws them, whole, into the polar view.
TEST_F(MainWindow, StreamedScansReachTheChartThroughTheScanThread) {
  sensor::TestSensor sensor;
  ASSERT_TRUE(sensor.StartTcp());
  CVeskoDlg dlg(Fast());
  dlg.Create();
  auto* counter = dlg.ControlAs<LineEdit>(kScanCountWriteEdit);
  ASSERT_NE(counter, nullptr);
  AimAt(dlg, sensor);
  ASSERT_EQ(PanelConnect(0x7F000001, std::to_string(sensor.DataPort()), true, true), 0);
  ASSERT_TRUE(sensor.WaitForConnections(true, true, std::chrono::seconds(3)));
  sensor.Stream(sensor::Channel::Data, sensor::StreamKind::Own, 50, 541);
  ASSERT_TRUE(test::ProcessUntil([&] { return dlg.ScansDrawn() >= 1; }));
  const ChartSeries& series = dlg.Chart().Model().Series0();
  EXPECT_EQ(series.Count(), 541u);  // "单次清空": each scan replaces the last
  EXPECT_EQ(dlg.Plotter().DisplayMode(), kModeAngle);
  // The scan counters (disabled) keep each new figure and draw it themselves.
  ASSERT_TRUE(test::ProcessUntil([&] { return counter->Text().toInt() > 0; }));
  EXPECT_TRUE(counter->Keeping());
  EXPECT_EQ(counter->Text().toStdString(), dlg.Text(kScanCountWriteEdit));
  sensor.Stream(sensor::Channel::Data, sensor::StreamKind::Own, 0);
  dlg.Shutdown();
  g_nDebugPort.store(4002);
}

// A window that does not keep up gets the newest scan once, not a queue of them: ten
// scans posted while the window is held are drawn as one, the last.
TEST_F(MainWindow, ScansPostedWhileTheWindowIsHeldAreDrawnOnceAsTheNewest) {
  CVeskoDlg dlg(Fast());
  dlg.Create();
  test::ProcessPending();
  g_bResetDisplay = 0;
  const uint64_t drawn = dlg.ScansDrawn(), replaced = dlg.Mailbox().Replaced();
  constexpr int kPosts = 10;
  for (int i = 0; i < kPosts; ++i) {
    const sensor::Bytes f = sensor::OwnScanFrame(-4500, 0, sensor::SampleDistances(std::size_t(10 + i)));
    g_FrameRing.Push(f.data(), f.size(), FrameKind::Own);
  }
  // Decoded and posted by the scan thread while this (the window's) thread does not
  // take a single event.
  const auto until = Clock::now() + std::chrono::seconds(5);
  while (dlg.Mailbox().Replaced() < replaced + kPosts - 1 && Clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_EQ(dlg.Mailbox().Replaced(), replaced + kPosts - 1);
  EXPECT_EQ(dlg.ScansDrawn(), drawn);
  test::ProcessPending();
  EXPECT_EQ(dlg.ScansDrawn(), drawn + 1);
  EXPECT_EQ(dlg.Chart().Model().Series0().Count(), std::size_t(10 + kPosts - 1));
  dlg.Shutdown();
}

// Every way out joins every worker within a second, also with the link up and scans
// coming in.
TEST_F(MainWindow, EveryWayOutJoinsEveryWorkerWithinASecond) {
  for (const test::WayOut& c : test::WaysOut()) {
    sensor::TestSensor sensor;
    ASSERT_TRUE(sensor.StartTcp());
    CVeskoDlg dlg(Fast());
    dlg.Create();
    AimAt(dlg, sensor);
    ASSERT_EQ(PanelConnect(0x7F000001, std::to_string(sensor.DataPort()), true, true), 0) << c.name;
    ASSERT_TRUE(sensor.WaitForConnections(true, true, std::chrono::seconds(3))) << c.name;
    sensor.Stream(sensor::Channel::Data, sensor::StreamKind::Own, 50, 541);
    ASSERT_TRUE(test::ProcessUntil([&] { return dlg.ScansDrawn() >= 1; })) << c.name;

    const auto start = Clock::now();
    c.leave(dlg);
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(1)) << c.name;
    EXPECT_TRUE(dlg.IsShutDown()) << c.name;
    EXPECT_FALSE(dlg.IsOpen()) << c.name;
    EXPECT_FALSE(dlg.CommandThreadRunning()) << c.name;
    EXPECT_FALSE(AppScanThread().Running()) << c.name;
    EXPECT_FALSE(AppNetLink().Running()) << c.name;
    EXPECT_EQ(LoopbackDiscovery().LocalPort(), 0) << c.name;
    EXPECT_EQ(g_bCmdThreadRun.load(), 0) << c.name;
    EXPECT_EQ(g_bWaveThreadRun.load(), 0) << c.name;
    EXPECT_NE(&AppLog(), &UiLog()) << c.name;
    sensor.Stream(sensor::Channel::Data, sensor::StreamKind::Own, 0);
  }
  g_nDebugPort.store(4002);
}

// Start-up makes its threads in order: the two discovery threads, the command-reply
// thread, the scan thread. Any of them that cannot be made ends the program with its
// box, and none is left marked as running.
TEST_F(MainWindow, AWorkerThatCannotStartEndsTheProgramWithItsBox) {
  struct Case { int refuse; const char* box; } cases[] = {
      {0, "\n命令处理线程启动失败\n"},  // discovery broadcasts
      {1, "\n命令处理线程启动失败\n"},  // discovery replies
      {2, "\n命令处理线程启动失败\n"},
      {3, "\n波形数据接收线程启动失败\n"},
  };
  for (const Case& c : cases) {
    ScriptedBoxes boxes;
    int exitCode = -1;
    CVeskoDlg::Options o = Fast();
    o.exitProcess = [&](int code) { exitCode = code; };
    CVeskoDlg dlg(o);
    RefuseThreadStart(c.refuse);
    EXPECT_FALSE(dlg.Create()) << c.refuse;
    RefuseThreadStart(-1);
    ASSERT_EQ(boxes.ui.Asked().size(), 1u) << c.refuse;
    EXPECT_EQ(boxes.ui.Asked()[0].text, c.box);
    EXPECT_EQ(exitCode, 0) << c.refuse;
    EXPECT_TRUE(dlg.IsShutDown());
    EXPECT_FALSE(dlg.CommandThreadRunning());
    EXPECT_FALSE(AppScanThread().Running());
    EXPECT_EQ(LoopbackDiscovery().LocalPort(), 0) << c.refuse;
    EXPECT_EQ(g_bCmdThreadRun.load(), 0) << c.refuse;
    EXPECT_EQ(g_bWaveThreadRun.load(), 0) << c.refuse;
  }
}

}  // namespace
}  // namespace vesko
