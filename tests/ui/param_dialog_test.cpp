// The parameter dialog opened from the main window, and the status and diagnostic
// displays fed by frames arriving on a link.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <string>
#include <thread>
#include <vector>

#include "console/ConnectionPanel.h"
#include "console/VeskoDlg.h"
#include "dialogs/param/LaserParamTemplate.h"
#include "dialogs/param/ui/LaserParamDealDlg.h"
#include "dialogs/param/ui/StatusFrames.h"
#include "link/LinkActions.h"
#include "link/LinkState.h"
#include "link/NetLink.h"
#include "platform/ui/ControlAccess.h"
#include "platform/ui/UiLog.h"
#include "platform/ui/UiServices.h"
#include "platform/ui/IpAddressEdit.h"
#include "protocol/DeviceSettings.h"
#include "protocol/LaserParamIds.h"
#include "protocol/Shared.h"
#include "tests/core/TestHex.h"
#include "tests/sensor/CommAnswers.h"
#include "tests/sensor/ParamAnswers.h"
#include "tests/sensor/TestSensor.h"
#include "tests/ui/ClickControl.h"
#include "tests/ui/FastWindow.h"
#include "tests/ui/PickEntry.h"
#include "tests/ui/UiTestUtil.h"

namespace vesko {
namespace {

using namespace param;
constexpr int kBtnLaunchParam = 1142;

using test::FastWindow;
using test::ScriptedBoxes;

// The main window, its workers running; the statistics switch is off at the end.
class ParamDialog : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dlg.Create()); }
  void TearDown() override {
    dlg.Shutdown();
    StatusFrames::App().Display().SetStatistics(false);
    QtUi().Resume();
  }
  CLaserParamDealDlg& Param() { return dlg.LaserParamDlg(); }
  void Launch() {
    ASSERT_TRUE(dlg.Send(Event::Clicked, kBtnLaunchParam));
    ASSERT_TRUE(Param().IsOpen());
  }
  CVeskoDlg dlg{FastWindow()};
};

TEST_F(ParamDialog, OpensFromTheHiddenLauncherWithEveryControlInPlace) {
  EXPECT_EQ(g_bParamDlgOpen.load(), 0);
  Launch();
  CLaserParamDealDlg& p = Param();
  EXPECT_EQ(g_bParamDlgOpen.load(), 1);
  EXPECT_TRUE(p.isModal());
  EXPECT_EQ(p.windowTitle(), QString::fromUtf8("参数配置和查询窗口"));
  EXPECT_EQ(p.LogText(), kLaserParamBanner);
  for (const ControlTemplate& c : LaserParamTemplate().controls) {
    if (c.id == -1) continue;
    QWidget* w = p.Control(c.id);
    ASSERT_NE(w, nullptr) << c.id;
    EXPECT_EQ(w->isVisibleTo(&p), c.visible) << c.id;
    EXPECT_EQ(w->isEnabled(), c.enabled) << c.id;
    EXPECT_EQ(w->geometry(), p.ControlRect(c.id)) << c.id;
  }
  // Where the layout puts a few of them, in pixels (1.5 per dialog unit across, 2 down).
  EXPECT_EQ(p.Control(kLogPane)->geometry(), QRect(465, 40, 360, 778));
  EXPECT_EQ(p.Control(kBtnExit)->geometry(), QRect(254, 754, 92, 40));
  EXPECT_EQ(p.Control(kBtnQueryNetwork)->geometry(), QRect(338, 374, 105, 38));

  // A hidden control is reached by its event and stays hidden.
  ASSERT_TRUE(p.Send(Event::Clicked, kBtnStatistics));
  EXPECT_EQ(p.Text(kBtnStatistics), "结束统计");
  EXPECT_FALSE(p.Control(kBtnStatistics)->isVisibleTo(&p));

  // "清列表框" leaves the banner; "退出" closes and the flag drops.
  p.AppendLog("x\n");
  EXPECT_EQ(p.LogText(), std::string(kLaserParamBanner) + "x\n");
  ASSERT_TRUE(p.Send(Event::Clicked, kBtnClearLog));
  EXPECT_EQ(p.LogText(), kLaserParamBanner);
  ASSERT_TRUE(p.Send(Event::Clicked, kBtnExit));
  EXPECT_FALSE(p.IsOpen());
  EXPECT_EQ(g_bParamDlgOpen.load(), 0);
  EXPECT_EQ(RoutedLogDialog(), kMainDlg);
}

TEST_F(ParamDialog, LauncherRefusesWhileNoDeviceIsConnected) {
  ScriptedBoxes boxes;
  g_bCmdThreadRun = 0;
  ASSERT_TRUE(dlg.Send(Event::Clicked, kBtnLaunchParam));
  g_bCmdThreadRun = 1;
  EXPECT_FALSE(Param().IsOpen());
  EXPECT_EQ(g_bParamDlgOpen.load(), 0);
  const auto asked = boxes.ui.Asked();
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].text, "请首先连接设备\n");
  EXPECT_EQ(asked[0].buttons, MsgButtons::Ok);
}

TEST_F(ParamDialog, EachShowingStartsFromTheTemplateAndTheStatisticsCaptionFollowsTheSwitch) {
  Launch();
  Param().SetText(kEditPort, "4001");
  Param().Select(kComboProtocol, 2);
  ASSERT_TRUE(Param().Send(Event::Clicked, kBtnStatistics));
  EXPECT_TRUE(StatusFrames::App().Display().Statistics());
  Param().AppendLog("old line\n");
  Param().EndDialog(kIdCancel);

  Launch();
  EXPECT_EQ(Param().LogText(), kLaserParamBanner);
  EXPECT_EQ(Param().Text(kEditPort), "");
  EXPECT_EQ(Param().Selected(kComboProtocol), -1);
  // Still on: the button offers to end it, and the first press does.
  EXPECT_EQ(Param().Text(kBtnStatistics), "结束统计");
  ASSERT_TRUE(Param().Send(Event::Clicked, kBtnStatistics));
  EXPECT_FALSE(StatusFrames::App().Display().Statistics());
  EXPECT_EQ(Param().Text(kBtnStatistics), "开始统计");
}

// A reply the command-reply thread logs while the dialog closes and opens again, before
// the window has taken it, is shown: in the new showing's pane after its banner, or in
// the main pane. Opening never empties the pane of text logged into it.
TEST_F(ParamDialog, AReplyLoggedAsTheDialogReopensIsShown) {
  Launch();
  const std::string reply = "读取的软件版本号为:V1.2\n";
  std::thread([&] { OutputLog(reply); }).join();  // routed to the open dialog
  Param().EndDialog(kIdCancel);
  Launch();
  test::ProcessPending();
  EXPECT_EQ(Param().LogText(), kLaserParamBanner + reply);
  EXPECT_EQ(dlg.LogText().find(reply), std::string::npos) << "shown once";
}

TEST_F(ParamDialog, TheMainWindowsWayOutClosesTheOpenDialog) {
  Launch();
  dlg.Shutdown();
  EXPECT_FALSE(Param().IsOpen());
  EXPECT_EQ(g_bParamDlgOpen.load(), 0);
}

std::vector<uint8_t> Be32(uint32_t v) { return {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)}; }
std::vector<uint8_t> Be16(uint16_t v) { return {uint8_t(v >> 8), uint8_t(v)}; }
std::vector<uint8_t> StatusFrame(uint8_t sub, uint32_t apdMv, int16_t chip, int16_t apdTemp, std::size_t extra = 0) {
  std::vector<uint8_t> p = Be32(apdMv);
  for (auto part : {Be32(7000), Be16(uint16_t(chip)), Be16(uint16_t(apdTemp))}) p.insert(p.end(), part.begin(), part.end());
  p.resize(p.size() + extra, 0x5A);
  return test::BuildTestFrame(0xDC, sub, p);
}
std::vector<uint8_t> DiagFrame(uint32_t period, uint16_t high, uint16_t low, uint32_t duty, uint32_t motor) {
  std::vector<uint8_t> p = Be32(period);
  for (auto part : {Be16(high), Be16(low), Be32(duty), Be32(motor)}) p.insert(p.end(), part.begin(), part.end());
  return test::BuildTestFrame(0xD5, 2, p);
}

// Over the serial port: the dialog's buttons go out on the line, and status and
// diagnostic frames from the line reach the displays.
TEST_F(ParamDialog, OverTheSerialPortCommandsGoOutAndFramesAreShown) {
  sensor::TestSensor sensor;
  ASSERT_TRUE(sensor.StartPty());
  dlg.Select(kConnTypeCombo, 1);
  ASSERT_TRUE(dlg.Send(Event::SelChange, kConnTypeCombo));
  dlg.SetEntries(kSerialPortCombo, {sensor.PtyPath() + " #Pseudo terminal"});
  dlg.Select(kSerialPortCombo, 0);
  dlg.Select(kBaudCombo, 4);
  ASSERT_TRUE(dlg.Send(Event::Clicked, kSerialOpenButton));
  ASSERT_EQ(g_nConnType.load(), kConnSerial);

  Launch();
  Param().SetText(kEditFallingEdges, "100");
  Param().SetText(kEditRisingEdges, "200");
  ASSERT_TRUE(Param().Send(Event::Clicked, kBtnSetTargetEdges));
  ASSERT_TRUE(sensor.WaitForFrames(1, std::chrono::seconds(5)));
  EXPECT_EQ(test::ToHex(sensor.Received().at(0)), "AA 88 88 AA C6 04 00 00 00 13 00 64 00 C8 7D 88 AA AA 88");
  // The sensor confirms; then a diagnostic and a status frame arrive on the line.
  ASSERT_TRUE(test::ProcessUntil([&] { return Param().LogText().find("设置成功\n") != std::string::npos; }));
  sensor.Send(sensor::Channel::Serial, DiagFrame(1000000, 1000, 2000, 0, 3000));
  sensor.Send(sensor::Channel::Serial, StatusFrame(1, 5000, 77, 3));
  EXPECT_TRUE(test::ProcessUntil([] { return ui::Text(kMainDlg, kEditChipTemp) == "77"; }));
  EXPECT_EQ(ui::Text(kParamDlg, kEditPeriod), "20000.00");
  dlg.Shutdown();
  g_nConnType = kConnNetwork;
}

// Frames from the test sensor's debug port reach the displays on the GUI thread.
class LinkedParamDialog : public ParamDialog {
 protected:
  void SetUp() override {
    ParamDialog::SetUp();
    ASSERT_TRUE(sensor.StartTcp());
    g_nDebugPort.store(sensor.DebugPort());
    ASSERT_EQ(PanelConnect(0x7F000001, std::to_string(sensor.DataPort()), true, false), 0);
    ASSERT_TRUE(sensor.WaitForConnections(true, false, std::chrono::seconds(3)));
    // The sensor sees the connection before our side has it: a click before that fails
    // to send (a slow machine shows it).
    ASSERT_TRUE(test::ProcessUntil([] { return AppNetLink().DebugConnected(); }));
  }
  void TearDown() override {
    ParamDialog::TearDown();
    g_nDebugPort.store(4002);
  }
  void Send(const std::vector<uint8_t>& frame) { sensor.Send(sensor::Channel::Debug, frame); }
  bool Shows(int dialog, int id, const std::string& text) {
    return test::ProcessUntil([&] { return ui::Text(dialog, id) == text; });
  }
  sensor::TestSensor sensor;
};

TEST_F(LinkedParamDialog, StatusFramesShowVoltagesExtremesAndPostAlarmingOnTheSixtyFirstRepetition) {
  // "清空" first: the extremes start again whatever earlier frames left.
  ASSERT_TRUE(dlg.Send(Event::Clicked, 1003));
  Send(StatusFrame(1, 0x1388, 1, 21));
  ASSERT_TRUE(Shows(kMainDlg, kEditChipTemp, "1"));
  EXPECT_EQ(ui::Text(kMainDlg, kEditApdVolt), "5.00");
  EXPECT_EQ(ui::Text(kMainDlg, kEditApdVoltMax), "5.00");
  EXPECT_EQ(ui::Text(kMainDlg, kEditApdVoltMin), "5.00");
  EXPECT_EQ(ui::Text(kMainDlg, kEditPldVolt), "7.00");
  EXPECT_EQ(ui::Text(kMainDlg, kEditApdTemp), "21");

  // 60 repetitions of 21, then the 61st: one "ALARMING"; 60 more: none.
  const uint64_t before = dlg.AlarmsReceived();
  for (int i = 0; i < 60; ++i) Send(StatusFrame(1, 5000, int16_t(100 + i), 21));
  ASSERT_TRUE(Shows(kMainDlg, kEditChipTemp, "159"));
  test::ProcessPending();
  EXPECT_EQ(dlg.AlarmsReceived(), before);
  Send(StatusFrame(1, 5000, 999, 21));
  for (int i = 0; i < 60; ++i) Send(StatusFrame(1, 5000, int16_t(200 + i), 21));
  ASSERT_TRUE(Shows(kMainDlg, kEditChipTemp, "259"));
  test::ProcessPending();
  EXPECT_EQ(dlg.AlarmsReceived(), before + 1);

  // "详细信息" is ticked at start: a 200-byte frame of sub-command 2 is logged whole.
  const std::vector<uint8_t> big = StatusFrame(2, 4000, 7, 22, 185 - 12);
  ASSERT_EQ(big.size(), 200u);
  Send(big);
  ASSERT_TRUE(Shows(kMainDlg, kEditChipTemp, "7"));
  EXPECT_EQ(ui::Text(kMainDlg, kEditApdVoltMin), "4.00");
  EXPECT_EQ(ui::Text(kMainDlg, kEditApdVoltMax), "5.00");
  const std::string log = dlg.LogText();
  EXPECT_NE(log.find("收到数据，长度为:200,时间："), std::string::npos);
  EXPECT_NE(log.find(FormatHexLog("内容:", big.data(), big.size())), std::string::npos);
  EXPECT_EQ(log.find("收到数据，长度为:27,"), std::string::npos);  // sub-command 1 frames are not logged
}

TEST_F(LinkedParamDialog, DiagnosticFramesReachTheDialogOnlyWhileItIsOpen) {
  // Closed: the frame is not shown, and the next showing starts empty.
  Send(DiagFrame(1000000, 1000, 2000, 45678, 3000));
  Send(StatusFrame(1, 5000, 31, 1));  // sentinel: handled after the diagnostic frame
  ASSERT_TRUE(Shows(kMainDlg, kEditChipTemp, "31"));
  Launch();
  EXPECT_EQ(ui::Text(kParamDlg, kEditPeriod), "");

  Send(DiagFrame(1000000, 1000, 2000, 45678, 3000));
  ASSERT_TRUE(Shows(kParamDlg, kEditPeriodSpeed, "3000"));
  EXPECT_EQ(ui::Text(kParamDlg, kEditPeriod), "20000.00");
  EXPECT_EQ(ui::Text(kParamDlg, kEditDuty), "45.678");
  EXPECT_EQ(ui::Text(kParamDlg, kEditLowSpeed), "1041");
  EXPECT_EQ(ui::Text(kParamDlg, kEditMotorSpeed), "3000");
  EXPECT_EQ(ui::Text(kParamDlg, kEditPeriodMax), "");  // statistics off

  // Statistics on: the extremes follow; off and on again: they start afresh.
  ASSERT_TRUE(Param().Send(Event::Clicked, kBtnStatistics));
  Send(DiagFrame(500000, 1000, 2000, 0, 2900));
  ASSERT_TRUE(Shows(kParamDlg, kEditPeriodSpeed, "6000"));
  EXPECT_EQ(ui::Text(kParamDlg, kEditPeriodMax), "6000");
  EXPECT_EQ(ui::Text(kParamDlg, kEditMotorMin), "2900");
  Send(DiagFrame(1000000, 1000, 2000, 0, 3100));
  ASSERT_TRUE(Shows(kParamDlg, kEditPeriodSpeed, "3000"));
  EXPECT_EQ(ui::Text(kParamDlg, kEditPeriodMin), "3000");
  EXPECT_EQ(ui::Text(kParamDlg, kEditMotorMax), "3100");
  ASSERT_TRUE(Param().Send(Event::Clicked, kBtnStatistics));
  ASSERT_TRUE(Param().Send(Event::Clicked, kBtnStatistics));
  Send(DiagFrame(1000000, 1000, 2000, 0, 3050));
  ASSERT_TRUE(Shows(kParamDlg, kEditMotorSpeed, "3050"));
  EXPECT_EQ(ui::Text(kParamDlg, kEditPeriodMax), "3000");
  EXPECT_EQ(ui::Text(kParamDlg, kEditMotorMax), "3050");
  EXPECT_EQ(ui::Text(kParamDlg, kEditMotorMin), "3050");
}

TEST_F(LinkedParamDialog, RepliesFillTheOpenDialogAndLogIntoItsPane) {
  Launch();
  // Encoder-disc parameters: simulated source, falling 100, rising 200.
  Send(test::BuildTestFrame(0xD7, 1, {1, 1, 0, 0x00, 0x64, 0x00, 0xC8}));
  ASSERT_TRUE(Shows(kParamDlg, kEditRisingEdges, "200"));
  EXPECT_EQ(ui::Text(kParamDlg, kEditFallingEdges), "100");
  EXPECT_EQ(ui::Selected(kParamDlg, kComboSignalSource), 1);
  EXPECT_NE(Param().LogText().find("目标沿数-下降沿：100,目标沿数-上升沿：200\n"), std::string::npos);
  EXPECT_EQ(dlg.LogText().find("目标沿数"), std::string::npos);
}

// The buttons send over the link; the sensor's answers come back into the dialog.
TEST_F(LinkedParamDialog, CommandButtonsSendTheirFramesAndTheAnswersFillTheDialog) {
  Launch();
  CLaserParamDealDlg& p = Param();
  p.SetText(kEditScanStart, "-45");
  p.SetText(kEditScanEnd, "225");
  ASSERT_TRUE(p.Send(Event::Clicked, kBtnSetScanRange));
  // Its answer (logged from the reply thread, before or after the echo) is in before the
  // next button: nothing is in flight while the refused port button writes its two lines.
  ASSERT_TRUE(test::ProcessUntil([&] { return p.LogText().find("设置成功\n") != std::string::npos; }))
      << p.LogText() << dlg.LogText();
  p.Select(kComboProtocol, 2);
  ASSERT_TRUE(p.Send(Event::Clicked, kBtnSetProtocol));
  ASSERT_TRUE(p.Send(Event::Clicked, kBtnSetPort));  // empty: refused, nothing sent
  p.SetText(kEditDutyCycle, "12.3456");
  ASSERT_TRUE(p.Send(Event::Clicked, kBtnSetDutyCycle));
  ASSERT_TRUE(p.Send(Event::Clicked, kBtnQueryAllScan));
  ASSERT_TRUE(p.Send(Event::Clicked, kBtnQueryPid));
  ASSERT_TRUE(p.Send(Event::Clicked, kBtnQueryEncoder));

  const std::vector<std::string> frames = {
      "AA 88 88 AA C3 01 00 00 00 13 EE 6C 57 E4 E0 88 AA AA 88",
      "AA 88 88 AA A1 01 00 00 00 10 02 B2 88 AA AA 88",
      "AA 88 88 AA C1 05 00 00 00 13 00 00 30 39 DE 88 AA AA 88",
      "AA 88 88 AA C4 00 00 00 00 0F CB 88 AA AA 88",
      "AA 88 88 AA C2 01 00 00 00 0F CC 88 AA AA 88",
      "AA 88 88 AA C7 01 00 00 00 0F C9 88 AA AA 88",
  };
  ASSERT_TRUE(sensor.WaitForFrames(frames.size(), std::chrono::seconds(5)));
  const auto received = sensor.Received();
  ASSERT_EQ(received.size(), frames.size());
  for (std::size_t i = 0; i < frames.size(); ++i) EXPECT_EQ(test::ToHex(received[i]), frames[i]) << i;
  EXPECT_EQ(g_nDataProtocol.load(), 2);
  g_nDataProtocol = 0;

  // The answers: every scan parameter, the controller and the disc settings.
  using R = sensor::ParamReport;
  ASSERT_TRUE(Shows(kParamDlg, kEditRisingEdges, std::to_string(R::kRisingEdges)));
  EXPECT_EQ(ui::Text(kParamDlg, kEditBaseAngle), std::to_string(R::kBaseAngle));
  EXPECT_EQ(ui::Selected(kParamDlg, kComboPulseWidth), R::kPulseWidth - 1);
  EXPECT_EQ(ui::Selected(kParamDlg, kComboTriggerMode), R::kTriggerMode - 1);
  EXPECT_EQ(ui::Selected(kParamDlg, kComboReceiveSource), R::kReceiveSource);
  EXPECT_EQ(ui::Text(kParamDlg, kEditTargetSpeed), std::to_string(R::kTargetSpeed));
  EXPECT_EQ(ui::Text(kParamDlg, kEditI), std::to_string(R::kI));
  EXPECT_EQ(ui::Selected(kParamDlg, kComboMotorReport), R::kMotorReport);
  EXPECT_EQ(ui::Selected(kParamDlg, kComboSignalSource), R::kSignalSource);

  // The pane: each start line, its refusal or echo, and the set results in order.
  const std::string log = p.LogText();
  const std::vector<std::string> inOrder = {
      kLaserParamBanner,
      "\n开始设置扫描范围\n",
      "发送数据:aa 88 88 aa c3 01 00 00 00 13 ee 6c 57 e4 e0 88 aa aa 88 \n",
      "\n开始设置激光传感器端口号\n设置失败，请输入端口号\n",
      "\n开始设置占空比\n",
      "\n开始一键查询\n",
      "目标沿数-下降沿：100,目标沿数-上升沿：200\n",
  };
  std::size_t at = 0;
  for (const std::string& piece : inOrder) {
    const std::size_t found = log.find(piece, at);
    ASSERT_NE(found, std::string::npos) << piece << "\n---\n" << log;
    at = found + piece.size();
  }
  EXPECT_NE(log.find("设置成功\n"), std::string::npos);
  EXPECT_EQ(dlg.LogText().find("开始设置扫描范围"), std::string::npos);
}

// The operator queries the hidden motor, scan and encoder-disc settings, touches
// nothing and presses each one's "设置": the sensor must get back what it reported,
// over each field's range.
TEST_F(LinkedParamDialog, SettingsQueriedAndSetUntouchedGoBackAsTheSensorHadThem) {
  using Bytes = std::vector<uint8_t>;
  using sensor::Frame;
  auto be32 = [](int64_t v) { return Bytes{uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)}; };
  auto be16 = [](int v) { return Bytes{uint8_t(v >> 8), uint8_t(v)}; };
  auto cat = [](std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& b : parts) all.insert(all.end(), b.begin(), b.end());
    return all;
  };
  struct Held {
    int64_t speed, p, i, d;
    uint8_t motorReport, pwm;
    uint8_t pulseWidth, trigger, sendEnable;
    int baseAngle;
    uint8_t receiveEnable, receiveSource;
    uint8_t source, simulated, abnormalIrq;
    int falling, rising;
  };
  const std::vector<Held> cases = {
      {0, INT32_MIN, INT32_MAX, -1, 0, 1, 1, 1, 0, 0, 0, 0, 0, 1, 0, 0, 65535},
      {-3000, 0, -35, INT32_MAX, 1, 0, 15, 3, 1, 270, 1, 1, 1, 0, 1, 65535, 0},
      {INT32_MAX, 1200, INT32_MIN, 7, 0, 0, 8, 2, 0, 135, 0, 1, 0, 0, 0, 1, 360},
  };
  for (uint8_t cmd : {0xC1, 0xC3, 0xC6})
    for (uint8_t sub = 1; sub <= 7; ++sub) sensor.SetReply(cmd, sub, {0});
  Launch();
  CLaserParamDealDlg& dialog = Param();
  for (const Held& h : cases) {
    SCOPED_TRACE(h.speed);
    sensor.SetReply(0xC2, 1, cat({be32(h.speed), be32(h.p), be32(h.i), be32(h.d), {h.motorReport, h.pwm}}));
    sensor.SetReply(0xC4, 0, cat({be16(-4500), be16(22500), {h.pulseWidth, h.trigger, h.sendEnable},
                                  be16(h.baseAngle), {h.receiveEnable, h.receiveSource}}));
    sensor.SetReply(0xC7, 1, cat({{h.source, h.simulated, h.abnormalIrq}, be16(h.falling), be16(h.rising)}));
    // Every field emptied first, then waited for as the replies show it.
    const std::vector<std::pair<int, int>> picks = {
        {kComboMotorReport, h.motorReport}, {kComboPwmOutput, h.pwm},       {kComboPulseWidth, h.pulseWidth - 1},
        {kComboTriggerMode, h.trigger - 1}, {kComboSendEnable, h.sendEnable}, {kComboReceiveEnable, h.receiveEnable},
        {kComboReceiveSource, h.receiveSource}, {kComboSignalSource, h.source}, {kComboSimSignal, h.simulated},
        {kComboAbnormalIrq, h.abnormalIrq}};
    for (const auto& [id, index] : picks) dialog.Select(id, -1);
    for (int id : {kEditP, kEditI, kEditD, kEditTargetSpeed, kEditBaseAngle, kEditFallingEdges, kEditRisingEdges})
      dialog.SetText(id, "");
    const std::size_t before = sensor.Received().size();
    for (int query : {kBtnQueryPid, kBtnQueryAllScan, kBtnQueryEncoder})
      ASSERT_TRUE(dialog.Send(Event::Clicked, query));
    EXPECT_TRUE(test::ProcessUntil([&] {
      for (const auto& [id, index] : picks)
        if (ui::Selected(kParamDlg, id) != index) return false;
      const std::vector<std::pair<int, int64_t>> numbers = {
          {kEditP, h.p}, {kEditI, h.i}, {kEditD, h.d}, {kEditTargetSpeed, h.speed}, {kEditBaseAngle, h.baseAngle},
          {kEditFallingEdges, h.falling}, {kEditRisingEdges, h.rising}};
      for (const auto& [id, value] : numbers)
        if (ui::Text(kParamDlg, id) != std::to_string(value)) return false;
      return true;
    }));
    const std::vector<std::pair<int, Bytes>> sets = {
        {kBtnSetP, Frame(0xC1, 1, be32(h.p))},
        {kBtnSetI, Frame(0xC1, 2, be32(h.i))},
        {kBtnSetD, Frame(0xC1, 3, be32(h.d))},
        {kBtnSetTargetSpeed, Frame(0xC1, 4, be32(h.speed))},
        {kBtnSetMotorReport, Frame(0xC1, 6, {h.motorReport})},
        {kBtnSetPwmOutput, Frame(0xC1, 7, {h.pwm})},
        {kBtnSetPulseWidth, Frame(0xC3, 2, {h.pulseWidth})},
        {kBtnSetTriggerMode, Frame(0xC3, 3, {h.trigger})},
        {kBtnSetSendEnable, Frame(0xC3, 4, {h.sendEnable})},
        {kBtnSetBaseAngle, Frame(0xC3, 5, be16(h.baseAngle))},
        {kBtnSetReceiveEnable, Frame(0xC3, 6, {h.receiveEnable})},
        {kBtnSetReceiveSource, Frame(0xC3, 7, {h.receiveSource})},
        {kBtnSetSignalSource, Frame(0xC6, 1, {h.source})},
        {kBtnSetSimSignal, Frame(0xC6, 2, {h.simulated})},
        {kBtnSetAbnormalIrq, Frame(0xC6, 3, {h.abnormalIrq})},
        {kBtnSetTargetEdges, Frame(0xC6, 4, cat({be16(h.falling), be16(h.rising)}))},
    };
    for (const auto& [button, frame] : sets) ASSERT_TRUE(dialog.Send(Event::Clicked, button));
    // A query last: what a refused set might have sent cannot hide behind it.
    ASSERT_TRUE(dialog.Send(Event::Clicked, kBtnQueryEncoder));
    const std::size_t expected = before + 3 + sets.size() + 1;
    ASSERT_TRUE(sensor.WaitForFrames(expected, std::chrono::seconds(5)));
    const auto received = sensor.Received();
    ASSERT_EQ(received.size(), expected);
    for (std::size_t k = 0; k < sets.size(); ++k)
      EXPECT_EQ(test::ToHex(received[before + 3 + k]), test::ToHex(sets[k].second)) << k;
    EXPECT_EQ(test::ToHex(received.back()), test::ToHex(Frame(0xC7, 1, {})));
  }
}

// What the operator does in the dialog, through the window system: clicks into the
// visible groups, typing, picks from the drop-down lists. Each command's pane lines are
// its start line, its echo and the sensor's answer (the echo and the answer in either
// order, the answer coming from the reply thread); a refused input sends nothing.
class OperatorSession : public LinkedParamDialog {
 protected:
  void Click(int id) { test::ClickControl(Param(), id); }
  void Type(int id, const std::string& text) {
    Click(id);
    for (char c : text) QTest::keyClick(Param().windowHandle(), c);
  }
  void TypeIp(const std::string& text) {
    auto* ip = qobject_cast<IpAddressEdit*>(Param().Control(kIpDevice));
    ASSERT_NE(ip, nullptr);
    QLineEdit* first = ip->Field(0);
    test::ClickAt(&Param(), first, first->rect().center());
    for (char c : text) QTest::keyClick(Param().windowHandle(), c);
  }
  // Opens the list with a click and clicks the entry.
  void Pick(int id, int entry) { test::PickEntry(&Param(), qobject_cast<QComboBox*>(Param().Control(id)), entry); }
  // The pane's text logged since `from` (a length of an earlier text).
  std::string Since(std::size_t from) { return Param().LogText().substr(from); }
  // Waits until the pane shows the command's lines: the start line, then the echo of
  // `frame` and the answer in either order.
  void ExpectLines(std::size_t from, const std::string& start, const std::vector<uint8_t>& frame,
                   const std::string& answer) {
    const std::string echo = FormatHexLog("发送数据:", frame.data(), frame.size());
    const std::string a = start + echo + answer, b = start + answer + echo;
    EXPECT_TRUE(test::ProcessUntil([&] {
      const std::string s = Since(from);
      return s == a || s == b;
    })) << Since(from);
  }
  std::size_t Mark() { return Param().LogText().size(); }
  // The frames the sensor received from `from` on, waited for until there are `count`.
  std::vector<std::string> Frames(std::size_t from, std::size_t count) {
    EXPECT_TRUE(sensor.WaitForFrames(from + count, std::chrono::seconds(5)));
    std::vector<std::string> out;
    const auto all = sensor.Received();
    for (std::size_t i = from; i < all.size(); ++i) out.push_back(test::ToHex(all[i]));
    return out;
  }
};

TEST_F(OperatorSession, ScanRangeQueriedSetAndQueriedAgainAgreesInBothWindows) {
  Launch();
  // Query: the sensor's range goes into the main window's edits and the shared settings.
  std::size_t at = Mark();
  Click(kBtnQueryScanRange);
  const auto query = test::BuildTestFrame(0xC4, 1);
  ExpectLines(at, "\n开始读取扫描范围\n", query, "");
  EXPECT_EQ(Frames(0, 1), std::vector<std::string>{test::ToHex(query)});
  EXPECT_TRUE(Shows(kMainDlg, 1386, "225.00"));  // written after the start
  EXPECT_EQ(ui::Text(kMainDlg, 1385), "-45.00");
  EXPECT_EQ(g_fScanStart.load(), -45.0f);
  EXPECT_EQ(g_fScanEnd.load(), 225.0f);
  EXPECT_TRUE(test::ProcessUntil([&] { return dlg.LogText().find("扫描数据查询成功\n") != std::string::npos; }));

  // A refused start sends nothing: the next frame is the one of the accepted range.
  at = Mark();
  Type(param::kEditScanStart, "225.5");
  Type(param::kEditScanEnd, "200");
  Click(kBtnSetScanRange);
  EXPECT_EQ(Since(at), "\n开始设置扫描范围\n输入的扫描起始数值异常，重新输入!!\n");
  Param().SetText(param::kEditScanStart, "");
  at = Mark();
  Type(param::kEditScanStart, "-10.25");
  Click(kBtnSetScanRange);
  const auto set = test::BuildTestFrame(0xC3, 1, {0xFB, 0xFF, 0x4E, 0x20});
  ExpectLines(at, "\n开始设置扫描范围\n", set, "设置成功\n");
  EXPECT_EQ(Frames(1, 1), std::vector<std::string>{test::ToHex(set)});

  // The sensor now holds what was typed; the next query shows it.
  sensor.SetReply(0xC4, 1, {0xFB, 0xFF, 0x4E, 0x20});
  at = Mark();
  Click(kBtnQueryScanRange);
  ExpectLines(at, "\n开始读取扫描范围\n", query, "");
  EXPECT_TRUE(Shows(kMainDlg, 1386, "200.00"));  // written after the start
  EXPECT_EQ(ui::Text(kMainDlg, 1385), "-10.25");
  EXPECT_EQ(g_fScanStart.load(), -10.25f);
  EXPECT_EQ(g_fScanEnd.load(), 200.0f);
  // The dialog's own edits keep what the operator typed.
  EXPECT_EQ(Param().Text(param::kEditScanStart), "-10.25");
  EXPECT_EQ(Param().Text(param::kEditScanEnd), "200");
}

TEST_F(OperatorSession, NetworkAndTransmissionGroupsSendWhatWasTypedAndTheQueryUpdatesTheSettings) {
  Launch();
  std::size_t at = Mark();
  TypeIp("10.0.0.7");
  Click(kBtnSetIp);
  const auto ip = test::BuildTestFrame(0xA3, 1, {10, 0, 0, 7});
  ExpectLines(at, "\n开始设置激光传感器IP\n", ip, "设置成功\n");
  EXPECT_EQ(g_DeviceIp.Text(), "10.0.0.7");

  at = Mark();
  Type(kEditPort, "4001");
  Click(kBtnSetPort);
  const auto port = test::BuildTestFrame(0xA3, 2, {0, 0, 0x0F, 0xA1});
  ExpectLines(at, "\n开始设置激光传感器端口号\n", port, "设置成功\n");
  EXPECT_EQ(g_nDevicePort.load(), 4001);

  // A MAC address with its fourth field empty is refused after the first three.
  at = Mark();
  Type(kEditMac1, "1A");
  Type(kEditMac2, "2b");
  Type(kEditMac3, "3");
  Click(kBtnSetMac);
  EXPECT_EQ(Since(at), "\n开始设置激光传感器MAC地址\n设置失败，输入MAC地址异常\n");
  at = Mark();
  Type(kEditMac4, "4D");
  Type(kEditMac5, "5E");
  Type(kEditMac6, "6F");
  Click(kBtnSetMac);
  const auto mac = test::BuildTestFrame(0xA3, 3, {0x1A, 0x2B, 0x03, 0x4D, 0x5E, 0x6F});
  ExpectLines(at, "\n开始设置激光传感器MAC地址\n", mac, "设置成功\n");

  // The query: the sensor's own address and port become the shared settings and show
  // in the main window; its closing line goes to the main log.
  at = Mark();
  Click(kBtnQueryNetwork);
  const auto netQuery = test::BuildTestFrame(0xA4, 0);
  ExpectLines(at, "\n开始一键查询\n", netQuery, "");
  EXPECT_TRUE(Shows(kMainDlg, 1413, std::to_string(sensor::CommReport::kPort)));
  EXPECT_EQ(ui::IpAddress(kMainDlg, 1393), sensor::CommReport::kIp);
  EXPECT_EQ(g_DeviceIp.Load(), sensor::CommReport::kIp);
  EXPECT_EQ(g_nDevicePort.load(), sensor::CommReport::kPort);
  EXPECT_TRUE(test::ProcessUntil([&] { return dlg.LogText().find("通讯配置参数查询成功") != std::string::npos; }));

  // Data transmission: the protocol and mode picked from their lists, then the query.
  sensor.SetReply(0xA1, 1, {0});
  sensor.SetReply(0xA1, 2, {0});
  at = Mark();
  Click(kBtnSetTransferMode);
  EXPECT_EQ(Since(at), "\n开始设置传输模式\n请首先选择“传输模式”!!\n");
  at = Mark();
  Pick(kComboProtocol, 1);
  Click(kBtnSetProtocol);
  const auto protocol = test::BuildTestFrame(0xA1, 1, {1});
  ExpectLines(at, "\n开始设置协议类型\n", protocol, "");
  EXPECT_EQ(g_nDataProtocol.load(), 1);
  EXPECT_TRUE(test::ProcessUntil([&] { return dlg.LogText().find("设置成功\n") != std::string::npos; }));
  at = Mark();
  Pick(kComboTransferMode, 3);
  Click(kBtnSetTransferMode);
  const auto mode = test::BuildTestFrame(0xA1, 2, {3});
  ExpectLines(at, "\n开始设置传输模式\n", mode, "");
  // The basic query's answer: protocol 0, passive, 100 ms, -45 to 225, timestamp, CAN.
  sensor.SetReply(0xA2, 0, {0, 1, 0, 0, 0, 100, 0xEE, 0x6C, 0x57, 0xE4, 1, 2});
  at = Mark();
  Click(kBtnQueryTransfer);
  const auto basic = test::BuildTestFrame(0xA2, 0);
  ExpectLines(at, "\n开始一键查询\n", basic, "");
  EXPECT_TRUE(test::ProcessUntil([] { return ui::Selected(kMainDlg, 1481) == 2; }));  // its last control
  EXPECT_NE(dlg.LogText().find("基础配置参数查询成功\n"), std::string::npos);
  EXPECT_EQ(g_nDataProtocol.load(), 0);
  EXPECT_EQ(g_nUploadInterval.load(), 100);
  EXPECT_EQ(ui::Text(kMainDlg, 1380), "100");
  EXPECT_EQ(ui::Selected(kMainDlg, 1376), 0);
  EXPECT_EQ(ui::Text(kMainDlg, 1385), "-45.00");

  const std::vector<std::string> sent = {test::ToHex(ip), test::ToHex(port), test::ToHex(mac), test::ToHex(netQuery),
                                         test::ToHex(protocol), test::ToHex(mode), test::ToHex(basic)};
  EXPECT_EQ(Frames(0, sent.size()), sent);
  g_nDataProtocol = 0;
}

// The dialog closed while the sensor's answers are on their way and opened again: the
// new showing has its banner, no value of the answers in its controls, and the
// answers' lines are shown once.
TEST_F(OperatorSession, ClosedWhileAnswersArriveItReopensClean) {
  Launch();
  // The queries' buttons are hidden: reached by their ids.
  ASSERT_TRUE(Param().Send(Event::Clicked, kBtnQueryPid));
  ASSERT_TRUE(Param().Send(Event::Clicked, kBtnQueryEncoder));
  Click(kBtnExit);
  ASSERT_FALSE(Param().IsOpen());
  ASSERT_TRUE(sensor.WaitForFrames(2, std::chrono::seconds(5)));
  // A sentinel answer behind both: once it is in the main log, both were decoded.
  Send(test::BuildTestFrame(0xD7, 2, {0, 0, 0, 9}));
  ASSERT_TRUE(test::ProcessUntil([&] { return dlg.LogText().find("边沿检测总数：9\n") != std::string::npos; }));
  // Its line comes before its control write: a second answer, one that writes into no
  // control of the dialog, shows once the first is wholly done.
  Send(test::BuildTestFrame(0xB2, 16, {'V', '1'}));
  ASSERT_TRUE(test::ProcessUntil([&] { return dlg.LogText().find("读取的软件版本号为:V1") != std::string::npos; }));
  Launch();
  test::ProcessPending();
  EXPECT_EQ(Param().LogText(), kLaserParamBanner);
  for (int id : {kEditTargetSpeed, kEditP, kEditRisingEdges, kEditEdgeCount}) EXPECT_EQ(Param().Text(id), "") << id;
  EXPECT_EQ(Param().Selected(kComboSignalSource), -1);
}

}  // namespace
}  // namespace vesko
