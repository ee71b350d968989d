// The wireless configuration dialog (modeless) and the error-calibration dialog (modal),
// opened from the main window, with replies arriving on a thread of their own.
#include <gtest/gtest.h>

#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <thread>

#include "console/VeskoDlg.h"
#include "dialogs/calib/ui/AccuracyCalibrateDlg.h"
#include "dialogs/wireless/ui/DealWireConfigDlg.h"
#include "platform/ui/ControlAccess.h"
#include "platform/ui/LogView.h"
#include "platform/ui/UiLog.h"
#include "platform/ui/UiServices.h"
#include "protocol/ReplyDispatch.h"
#include "protocol/Shared.h"
#include "link/LinkActions.h"
#include "link/LinkState.h"
#include "link/NetLink.h"
#include "tests/core/ReplyTestKit.h"
#include "tests/core/TestHex.h"
#include "tests/sensor/ScanFrames.h"
#include "tests/sensor/TestSensor.h"
#include "tests/ui/ClickControl.h"
#include "tests/ui/FastWindow.h"
#include "tests/ui/UiTestUtil.h"

namespace vesko {
namespace {

using test::ProcessUntil;

constexpr int kBtnWireless = 1476;
constexpr int kBtnCalibration = 1272;

struct Sent {
  uint8_t cmd, sub;
  std::vector<uint8_t> payload;
  bool operator==(const Sent&) const = default;
};

// A main window whose wireless dialog records what it sends; message boxes scripted.
class ChildDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    SetAppUi(&boxes);
    g_WireDevices.Clear();
    g_bWireLinkUp = 0;
    CVeskoDlg::Options o;
    o.replyPause = std::chrono::milliseconds(0);
    o.discovery = &test::LoopbackDiscovery();
    o.wireDialog.timerMs = 60 * 60 * 1000;  // ticks are fired by hand
    o.wireDialog.send = [this](const uint8_t* f, uint32_t n) {
      std::lock_guard lock(mutex);
      if (n >= 15) sent.push_back({f[4], f[5], std::vector<uint8_t>(f + 10, f + n - 5)});
      return 0;
    };
    dlg = std::make_unique<CVeskoDlg>(std::move(o));
    ASSERT_TRUE(dlg->Create());
  }
  void TearDown() override {
    dlg->Shutdown();
    dlg.reset();
    SetAppUi(nullptr);
    g_WireDevices.Clear();
    g_bWireLinkUp = 0;
  }
  std::vector<Sent> TakeSent() {
    std::lock_guard lock(mutex);
    return std::exchange(sent, {});
  }
  // A reply decoded on a thread of its own, as the command-reply thread does.
  static void Reply(uint8_t cmd, uint8_t sub, const std::string& payload) {
    std::thread([=] {
      ReplyContext ctx(AppLog(), AppControls());
      DecodeReply(test::MakeReply(cmd, sub, payload), ctx);
    }).join();
  }
  std::vector<std::string> Messages() {
    std::vector<std::string> out;
    for (const auto& q : boxes.Asked()) out.push_back(q.text);
    return out;
  }

  ScriptedUi boxes;
  std::mutex mutex;
  std::vector<Sent> sent;
  std::unique_ptr<CVeskoDlg> dlg;
};

TEST_F(ChildDialogs, LaunchersRefuseWithoutADevice) {
  g_bCmdThreadRun = 0;
  EXPECT_TRUE(dlg->Send(Event::Clicked, kBtnWireless));
  EXPECT_TRUE(dlg->Send(Event::Clicked, kBtnCalibration));
  g_bCmdThreadRun = 1;
  EXPECT_EQ(Messages(), (std::vector<std::string>{"请首先连接设备\n", "请首先连接设备\n"}));
  EXPECT_EQ(dlg->WireConfigDialog(), nullptr);
  EXPECT_EQ(dlg->CalibDialog(), nullptr);
  EXPECT_FALSE(ui::IsDialogOpen(kWireDlg));
  EXPECT_TRUE(TakeSent().empty());
  for (std::string_view name : {"OnBtnCalibration", "OnBtnWirelessConfig"})
    EXPECT_EQ(std::count(PendingMainHandlers().begin(), PendingMainHandlers().end(), name), 0) << name;
}

TEST_F(ChildDialogs, OneWirelessDialogItsQueriesAndTimers) {
  ASSERT_TRUE(dlg->Send(Event::Clicked, kBtnWireless));
  CDealWireConfig* wire = dlg->WireConfigDialog();
  ASSERT_NE(wire, nullptr);
  EXPECT_TRUE(wire->IsOpen());
  EXPECT_EQ(g_bWireDlgOpen.load(), 1);
  EXPECT_EQ(TakeSent(), (std::vector<Sent>{{0xE8, 5, {}}}));  // the link state, at once
  EXPECT_TRUE(wire->TimerActive(kWireLinkedTimer));
  EXPECT_TRUE(wire->TimerActive(kWireScanTimer));
  EXPECT_EQ(ui::Entries(kWireDlg, wire::kListDevices).size(), 0u);
  EXPECT_EQ(wire->windowTitle(), QString::fromUtf8("无线通讯配置"));

  wire->FireTimer(kWireLinkedTimer);  // no link yet: nothing
  wire->FireTimer(kWireScanTimer);
  g_bWireLinkUp = 1;
  wire->FireTimer(kWireLinkedTimer);
  EXPECT_EQ(TakeSent(), (std::vector<Sent>{{0xE8, 4, {0x00, 0x03}}, {0xE8, 0, {}}}));

  // A second click shows the same dialog again; nothing new is sent.
  ASSERT_TRUE(dlg->Send(Event::Clicked, kBtnWireless));
  EXPECT_EQ(dlg->WireConfigDialog(), wire);
  EXPECT_TRUE(TakeSent().empty());

  // Closed by its close box: timers stop, the flag drops; the next click opens the same
  // object again, which queries and lists anew.
  wire->close();
  EXPECT_FALSE(wire->IsOpen());
  EXPECT_EQ(g_bWireDlgOpen.load(), 0);
  EXPECT_FALSE(wire->TimerActive(kWireScanTimer));
  Reply(0xF8, 2, "00 3A 05 12 34");  // seen while closed: kept in the table
  ASSERT_TRUE(dlg->Send(Event::Clicked, kBtnWireless));
  EXPECT_EQ(dlg->WireConfigDialog(), wire);
  EXPECT_TRUE(wire->IsOpen());
  EXPECT_EQ(TakeSent(), (std::vector<Sent>{{0xE8, 5, {}}}));
  EXPECT_EQ(ui::Rows(kWireDlg, wire::kListDevices),
            (std::vector<std::vector<std::string>>{{"0", "00 3a 05 12 34 "}}));
}

TEST_F(ChildDialogs, RepliesReachTheOpenWirelessDialogOnTheGuiThread) {
  ASSERT_TRUE(dlg->Send(Event::Clicked, kBtnWireless));
  CDealWireConfig* wire = dlg->WireConfigDialog();
  ASSERT_NE(wire, nullptr);
  EXPECT_TRUE(ui::Enabled(kWireDlg, wire::kBtnConnect));
  EXPECT_TRUE(ui::Enabled(kWireDlg, wire::kBtnDisconnect));

  Reply(0xF8, 2, "00 3A 05 12 34");
  Reply(0xF8, 2, "00 3A 05 12 35");
  using Rows = std::vector<std::vector<std::string>>;
  const Rows two = {{"0", "00 3a 05 12 34 "}, {"1", "00 3a 05 12 35 "}};
  EXPECT_TRUE(ProcessUntil([&] { return ui::Rows(kWireDlg, wire::kListDevices) == two; }));
  {  // the cells are ruled off: a line under each row and right of each column, none inside
    auto* list = wire->ControlAs<QTreeWidget>(wire::kListDevices);
    ASSERT_NE(list, nullptr);
    const QImage shown = list->viewport()->grab().toImage();
    const QRgb grid = list->palette().color(QPalette::Midlight).rgb();
    const QRect cell = list->visualItemRect(list->topLevelItem(0)) & list->visualRect(list->model()->index(0, 0));
    const QPoint inside = cell.center() + QPoint(cell.width() / 2 - 3, 0);
    EXPECT_EQ(shown.pixel(cell.center().x(), cell.bottom()), grid);
    EXPECT_EQ(shown.pixel(cell.right(), cell.center().y()), grid);
    EXPECT_NE(shown.pixel(inside), grid);
  }

  Reply(0xF7, 0, "00 3A 05 12 34 00");  // linked
  EXPECT_TRUE(ProcessUntil([] { return !ui::Enabled(kWireDlg, wire::kBtnConnect); }));
  EXPECT_TRUE(ui::Enabled(kWireDlg, wire::kBtnDisconnect));
  Reply(0xF8, 0, "01 00 3A 05 12 34");
  EXPECT_TRUE(ProcessUntil([] { return ui::Text(kWireDlg, wire::kEditLinkedAddress) == "00 3a 05 12 34 "; }));
  Reply(0xF7, 3, "00");  // unlinked
  EXPECT_TRUE(ProcessUntil([] { return ui::Enabled(kWireDlg, wire::kBtnConnect); }));
  EXPECT_FALSE(ui::Enabled(kWireDlg, wire::kBtnDisconnect));

  // Picking a listed device puts its ID into the edit; "连接" links to it.
  wire->Select(wire::kListDevices, 1);
  ASSERT_TRUE(wire->Send(Event::Click, wire::kListDevices));
  EXPECT_EQ(ui::Text(kWireDlg, wire::kEditDeviceId), "003a051235");
  TakeSent();
  ASSERT_TRUE(wire->Send(Event::Clicked, wire::kBtnConnect));
  EXPECT_EQ(TakeSent(), (std::vector<Sent>{{0xE7, 0, {0x00, 0x3A, 0x05, 0x12, 0x35, 0x01}}}));
  // With no row marked a click writes nothing.
  wire->SetText(wire::kEditDeviceId, "3A051234");
  wire->Select(wire::kListDevices, -1);
  ASSERT_TRUE(wire->Send(Event::Click, wire::kListDevices));
  EXPECT_EQ(ui::Text(kWireDlg, wire::kEditDeviceId), "3A051234");
  // An empty ID is refused in a box; nothing is sent.
  wire->SetText(wire::kEditDeviceId, "");
  ASSERT_TRUE(wire->Send(Event::Clicked, wire::kBtnConnect));
  EXPECT_EQ(Messages(), std::vector<std::string>{"请输入连接设备序列号"});
  ASSERT_TRUE(wire->Send(Event::Clicked, wire::kBtnDisconnect));
  EXPECT_EQ(TakeSent(), (std::vector<Sent>{{0xE7, 3, {}}}));

  // After closing, replies change the table only; a change posted before the close
  // finds no dialog and is dropped.
  Reply(0xF7, 0, "00 3A 05 12 34 00");
  wire->close();
  Reply(0xF8, 2, "00 3A 05 12 36");
  test::ProcessPending();
  EXPECT_EQ(g_WireDevices.Count(), 3u);
  EXPECT_FALSE(ui::IsDialogOpen(kWireDlg));
}

// Stale devices leave the list and the rows behind them move up: the device the operator
// marked stays marked on its new row, and once it has left itself no row is marked, so a
// click on the list never puts another device's ID into the edit.
TEST_F(ChildDialogs, AMarkedDeviceStaysMarkedWhenStaleRowsLeave) {
  ASSERT_TRUE(dlg->Send(Event::Clicked, kBtnWireless));
  CDealWireConfig* wire = dlg->WireConfigDialog();
  ASSERT_NE(wire, nullptr);
  auto scans = [](uint8_t last, int count) {
    std::thread([=] {
      ReplyContext ctx(AppLog(), AppControls());
      for (int i = 0; i < count; ++i) DecodeReply(test::MakeReply(0xF8, 2, Format("00 3A 05 12 %02X", last)), ctx);
    }).join();
  };
  using Rows = std::vector<std::vector<std::string>>;
  scans(0x34, 1);
  scans(0x35, 1);
  scans(0x36, 1);
  ASSERT_TRUE(ProcessUntil([] { return ui::Rows(kWireDlg, wire::kListDevices).size() == 3; }));
  wire->Select(wire::kListDevices, 1);  // the second device

  // The first device has missed 201 results: it leaves, the second moves up to row 0.
  scans(0x36, 199);
  ASSERT_TRUE(ProcessUntil([] {
    return ui::Rows(kWireDlg, wire::kListDevices) == Rows{{"0", "00 3a 05 12 35 "}, {"1", "00 3a 05 12 36 "}};
  }));
  EXPECT_EQ(ui::Selected(kWireDlg, wire::kListDevices), 0);
  wire->SetText(wire::kEditDeviceId, "");
  ASSERT_TRUE(wire->Send(Event::Click, wire::kListDevices));
  EXPECT_EQ(ui::Text(kWireDlg, wire::kEditDeviceId), "003a051235");

  // The marked device leaves itself: nothing is marked, and a click writes nothing.
  scans(0x36, 1);
  ASSERT_TRUE(ProcessUntil([] { return ui::Rows(kWireDlg, wire::kListDevices) == Rows{{"0", "00 3a 05 12 36 "}}; }));
  EXPECT_EQ(ui::Selected(kWireDlg, wire::kListDevices), -1);
  wire->SetText(wire::kEditDeviceId, "3A051234");
  ASSERT_TRUE(wire->Send(Event::Click, wire::kListDevices));
  EXPECT_EQ(ui::Text(kWireDlg, wire::kEditDeviceId), "3A051234");
}

TEST_F(ChildDialogs, CalibrationDialogPaneAndControls) {
  bool checked = false;
  QTimer::singleShot(0, [&] {
    auto* calibDlg = dlg->CalibDialog();
    ASSERT_NE(calibDlg, nullptr);
    // Whatever fails below, the dialog closes so its loop ends.
    struct Closer {
      Dialog* d;
      ~Closer() { d->EndDialog(kIdCancel); }
    } closer{calibDlg};
    EXPECT_EQ(g_bCalibDlgOpen.load(), 1);
    auto pane = [&] { return calibDlg->LogPane(calib::kLogPane)->toPlainText().toStdString(); };
    EXPECT_EQ(pane(), kCalibBanner);
    // Every set and query button leaves the pane and the link alone.
    for (int id : CalibInertButtons()) EXPECT_TRUE(calibDlg->Send(Event::Clicked, id)) << id;
    test::ProcessPending();
    EXPECT_EQ(pane(), kCalibBanner);
    // A calibration reply lands in the pane and the control.
    Reply(0xD9, 2, "FF FF FF F6");
    EXPECT_TRUE(ProcessUntil([&] { return pane() == std::string(kCalibBanner) + "基础温度：-10 ℃\n"; }));
    EXPECT_TRUE(ProcessUntil([] { return ui::Text(kCalibDlg, calib::kEditBaseTemp) == "-10"; }));
    // "清列表框": the banner alone again.
    EXPECT_TRUE(calibDlg->Send(Event::Clicked, calib::kBtnClearLog));
    EXPECT_EQ(pane(), kCalibBanner);
    checked = true;
    EXPECT_TRUE(calibDlg->Send(Event::Clicked, calib::kBtnExit));
  });
  ASSERT_TRUE(dlg->Send(Event::Clicked, kBtnCalibration));  // returns when it closed
  EXPECT_TRUE(checked);
  EXPECT_EQ(g_bCalibDlgOpen.load(), 0);
  EXPECT_TRUE(TakeSent().empty());

  // Closed: the same reply goes to the main pane and writes no control.
  Reply(0xD9, 2, "FF FF FF F5");
  EXPECT_TRUE(ProcessUntil([&] { return dlg->LogText().find("基础温度：-11 ℃\n") != std::string::npos; }));
  EXPECT_EQ(ui::Text(kCalibDlg, calib::kEditBaseTemp), "");

  // Opened again: a fresh pane with the banner once, the values of before gone.
  QTimer::singleShot(0, [&] {
    auto* calibDlg = dlg->CalibDialog();
    if (!calibDlg) return;
    EXPECT_EQ(calibDlg->LogPane(calib::kLogPane)->toPlainText().toStdString(), kCalibBanner);
    EXPECT_EQ(ui::Text(kCalibDlg, calib::kEditBaseTemp), "");
    calibDlg->close();
  });
  ASSERT_TRUE(dlg->Send(Event::Clicked, kBtnCalibration));
  EXPECT_EQ(g_bCalibDlgOpen.load(), 0);
}

// The whole road against the test sensor's wireless module: the dialog's frames go out
// over the network link, the module's answers come back through the receiver, the
// dispatcher and the command-reply thread, and reach the dialog on the GUI thread.
// The main window linked to the test sensor over both TCP ports; the wireless dialog's
// timers tick only when a test fires them.
CVeskoDlg::Options WirelessOptions() {
  CVeskoDlg::Options o;
  o.replyPause = std::chrono::milliseconds(0);
  o.discovery = &test::LoopbackDiscovery();
  o.wireDialog.timerMs = 60 * 60 * 1000;
  return o;
}

void LinkTo(CVeskoDlg& dlg, sensor::TestSensor& sensor) {
  ASSERT_TRUE(sensor.StartTcp());
  ASSERT_TRUE(dlg.Create());
  g_nDebugPort.store(sensor.DebugPort());
  ASSERT_EQ(PanelConnect(0x7F000001, std::to_string(sensor.DataPort()), true, true), 0);
  ASSERT_TRUE(sensor.WaitForConnections(true, true, std::chrono::seconds(3)));
}

TEST(WirelessDialog, LinksThroughTheTestSensorsModule) {
  ScriptedUi boxes;
  SetAppUi(&boxes);
  g_WireDevices.Clear();
  g_bWireLinkUp = 0;
  sensor::TestSensor sensor;
  CVeskoDlg dlg(WirelessOptions());
  LinkTo(dlg, sensor);
  if (HasFatalFailure()) return;
  // Both connection lines are in before the commands start, so none comes between a
  // command's lines below (a slow machine logs them late).
  ASSERT_TRUE(ProcessUntil([&] {
    const std::string log = dlg.LogText();
    return log.find(kNetDebugConnectedText) != std::string::npos && log.find(kNetDataConnectedText) != std::string::npos;
  })) << dlg.LogText();

  ASSERT_TRUE(dlg.Send(Event::Clicked, kBtnWireless));
  CDealWireConfig* wire = dlg.WireConfigDialog();
  ASSERT_NE(wire, nullptr);
  wire->FireTimer(kWireScanTimer);
  using Rows = std::vector<std::vector<std::string>>;
  const Rows inRange = {{"0", "00 3a 05 12 34 "}, {"1", "00 3a 05 12 35 "}};
  EXPECT_TRUE(ProcessUntil([&] { return ui::Rows(kWireDlg, wire::kListDevices) == inRange; }));

  wire->SetText(wire::kEditDeviceId, "20213A051235");
  ASSERT_TRUE(wire->Send(Event::Clicked, wire::kBtnConnect));
  EXPECT_TRUE(ProcessUntil([] { return !ui::Enabled(kWireDlg, wire::kBtnConnect); }));
  EXPECT_TRUE(ui::Enabled(kWireDlg, wire::kBtnDisconnect));
  EXPECT_EQ(g_bWireLinkUp.load(), 1);
  wire->FireTimer(kWireLinkedTimer);
  EXPECT_TRUE(ProcessUntil([] { return ui::Text(kWireDlg, wire::kEditLinkedAddress) == "00 3a 05 12 35 "; }));

  ASSERT_TRUE(wire->Send(Event::Clicked, wire::kBtnDisconnect));
  EXPECT_TRUE(ProcessUntil([] { return ui::Enabled(kWireDlg, wire::kBtnConnect); }));
  EXPECT_EQ(g_bWireLinkUp.load(), 0);
  EXPECT_TRUE(ProcessUntil([&] {
    const std::string log = dlg.LogText();
    return log.find("\n开始设置无线设备连接对象\n设置成功\n") != std::string::npos &&
           log.find("\n正在与无线设备连接对象断开连接\n设置成功,无线连接断开\n") != std::string::npos;
  })) << dlg.LogText();
  dlg.Shutdown();
  SetAppUi(nullptr);
  g_WireDevices.Clear();
}

// Each device the module finds, picked in the list and linked with "连接", both clicked
// as the operator does: the module is asked for the device it reported.
TEST(WirelessDialog, APickedDeviceIsLinkedByTheAddressTheModuleReported) {
  ScriptedUi boxes;
  SetAppUi(&boxes);
  g_WireDevices.Clear();
  g_bWireLinkUp = 0;
  const std::vector<sensor::Bytes> inRange = {{0x00, 0x00, 0x00, 0x00, 0x00},
                                              {0x00, 0xFC, 0x07, 0xFF, 0xFF},
                                              {0x00, 0x9A, 0x00, 0xAB, 0x0C},
                                              {0x00, 0x01, 0x06, 0x00, 0xFF}};
  sensor::TestSensor sensor;
  sensor.SetAnswer(0xE8, 4, [inRange](const sensor::Bytes&) {
    std::vector<sensor::Bytes> replies;
    for (const sensor::Bytes& a : inRange) replies.push_back(sensor::Frame(0xF8, 2, a));
    return replies;
  });
  // Never linked: the buttons stay as they are.
  sensor.SetAnswer(0xE7, 0, [](const sensor::Bytes&) { return std::vector<sensor::Bytes>{}; });
  CVeskoDlg dlg(WirelessOptions());
  LinkTo(dlg, sensor);
  if (HasFatalFailure()) return;

  ASSERT_TRUE(dlg.Send(Event::Clicked, kBtnWireless));
  CDealWireConfig* wire = dlg.WireConfigDialog();
  ASSERT_NE(wire, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(wire->windowHandle()));
  wire->FireTimer(kWireScanTimer);
  auto* list = wire->ControlAs<QTreeWidget>(wire::kListDevices);
  ASSERT_NE(list, nullptr);
  ASSERT_TRUE(ProcessUntil([&] { return list->topLevelItemCount() == int(inRange.size()); }));

  for (std::size_t row = 0; row < inRange.size(); ++row) {
    const std::size_t frames = sensor.Received().size();
    const QRect cell = list->visualItemRect(list->topLevelItem(int(row)));
    test::ClickAt(wire, list->viewport(), cell.center());
    test::ClickControl(*wire, wire::kBtnConnect);
    sensor::Bytes link = inRange[row];
    link.push_back(0x01);
    ASSERT_TRUE(sensor.WaitForFrames(frames + 1, std::chrono::seconds(5)))
        << row << " " << ui::Text(kWireDlg, wire::kEditDeviceId);
    EXPECT_EQ(test::ToHex(sensor.Received().back()), test::ToHex(sensor::Frame(0xE7, 0, link)))
        << row << " " << ui::Text(kWireDlg, wire::kEditDeviceId);
  }
  dlg.Shutdown();
  SetAppUi(nullptr);
  g_WireDevices.Clear();
}

}  // namespace
}  // namespace vesko
