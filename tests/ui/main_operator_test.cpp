// The main window as the operator uses it, linked to the test sensor: clicks into the
// visible groups, typing and picks from the drop-down lists, all through the window
// system. Each group is queried, set and queried again; the sensor keeps what it is
// sent, so the second query shows what the operator typed or picked, in the reply's
// format. The log lines are compared whole, and the sensor's side of the link byte for
// byte, so a refused input that sent anything is seen.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <chrono>
#include <cmath>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "console/MainCommands.h"
#include "console/VeskoDlg.h"
#include "link/LinkState.h"
#include "link/NetLink.h"
#include "platform/ChartModel.h"
#include "platform/LogSink.h"
#include "platform/ui/ChartWidget.h"
#include "platform/ui/ControlAccess.h"
#include "platform/ui/IpAddressEdit.h"
#include "platform/ui/UiServices.h"
#include "protocol/DeviceSettings.h"
#include "protocol/Shared.h"
#include "tests/core/TestHex.h"
#include "tests/sensor/TestSensor.h"
#include "tests/ui/CommandKit.h"
#include "tests/ui/ClickControl.h"
#include "tests/ui/FastWindow.h"
#include "tests/ui/PickEntry.h"
#include "tests/ui/UiTestUtil.h"

namespace vesko {
namespace {

using sensor::Bytes;
using sensor::Channel;

Bytes Be32(uint32_t v) { return {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)}; }
Bytes PayloadOf(const Bytes& f) { return Bytes(f.begin() + 10, f.end() - 5); }
Bytes Cat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// What the sensor holds of its basic and network settings: the sets change it, the
// queries report it. Touched on the sensor's worker only.
struct HeldSettings {
  uint8_t protocol = 0, mode = 1;
  Bytes interval = Be32(50);
  Bytes range = {0xFB, 0xE6, 0x4E, 0x39};  // -10.50 to 200.25
  uint8_t timestamp = 1, channel = 2;
  Bytes address = {0, 0, 0, 0};
  Bytes port = Be32(4001);
};

// One operator step: what is done before the click, the button, the lines it logs in
// the main pane (start line, refusal or echo, and the sensor's answer), and the bytes
// the sensor receives for it (none for a refused input).
struct Step {
  const char* name;
  std::function<void()> input;
  int button;
  std::string lines;
  Bytes sent;
  bool hidden = false;  // a control the template hides: reached by its event
};

class MainOperator : public ::testing::Test {
 protected:
  void SetUp() override {
    g_ReplyQueue.Clear();
    HoldSettings();
    ASSERT_TRUE(sensor.StartTcp());
    dlg = std::make_unique<CVeskoDlg>(test::FastWindow());
    dlg->Open();
    ASSERT_TRUE(test::ProcessUntil([&] { return dlg->windowHandle() && dlg->windowHandle()->isExposed(); }));
    // The connection panel is not under test here: its fields are set, "连接" clicked.
    g_nDebugPort = sensor.DebugPort();
    dlg->SetText(1415, "127.0.0.1");
    dlg->SetText(1417, std::to_string(sensor.DataPort()));
    Click(1173);
    ASSERT_TRUE(sensor.WaitForConnections(true, true, std::chrono::seconds(3)));
    // Both links' lines are in before the first step's.
    ASSERT_TRUE(test::ProcessUntil([&] {
      const std::string log = dlg->LogText();
      return log.find("调试端口，连接服务器成功") != std::string::npos &&
             log.find("数据端口，连接服务器成功") != std::string::npos;
    }));
  }
  void TearDown() override {
    dlg->Shutdown();
    dlg.reset();
    test::ProcessPending();
    QtUi().Resume();
    g_nDebugPort = 4002;
    test::ResetDeviceSettings();
  }

  // The sensor answers the basic and network sets and queries from what it holds.
  void HoldSettings() {
    auto confirm = [](uint8_t cmd, uint8_t sub) { return std::vector<Bytes>{sensor::Frame(cmd + 0x10, sub, {0})}; };
    // Intervals under 20 ms are refused, with the shortest it takes.
    sensor.SetAnswer(0xA1, 3, [this, confirm](const Bytes& f) {
      const Bytes p = PayloadOf(f);
      if (p.size() == 4 && p[0] == 0 && p[1] == 0 && p[2] == 0 && p[3] < 20)
        return std::vector<Bytes>{sensor::Frame(0xB1, 3, Cat({1}, Be32(20)))};
      held.interval = p;
      return confirm(0xA1, 3);
    });
    sensor.SetAnswer(0xA1, 4, [this, confirm](const Bytes& f) {
      held.range = PayloadOf(f);
      return confirm(0xA1, 4);
    });
    const std::vector<std::pair<uint8_t, uint8_t HeldSettings::*>> bytes = {{1, &HeldSettings::protocol},
                                                                            {2, &HeldSettings::mode},
                                                                            {5, &HeldSettings::timestamp},
                                                                            {6, &HeldSettings::channel}};
    for (auto [sub, field] : bytes)
      sensor.SetAnswer(0xA1, sub, [this, sub, field, confirm](const Bytes& f) {
        held.*field = f.at(10);
        return confirm(0xA1, sub);
      });
    sensor.SetAnswer(0xA2, 0, [this](const Bytes&) {
      Bytes p = {held.protocol, held.mode};
      p = Cat(Cat(p, held.interval), held.range);
      p.push_back(held.timestamp);
      p.push_back(held.channel);
      return std::vector<Bytes>{sensor::Frame(0xB2, 0, p)};
    });
    sensor.SetAnswer(0xA3, 1, [this, confirm](const Bytes& f) {
      held.address = PayloadOf(f);
      return confirm(0xA3, 1);
    });
    sensor.SetAnswer(0xA3, 2, [this, confirm](const Bytes& f) {
      held.port = PayloadOf(f);
      return confirm(0xA3, 2);
    });
    sensor.SetAnswer(0xA4, 0, [this](const Bytes&) {
      Bytes p = Cat(Cat(held.address, held.port), Be32(115200));
      p.push_back(2);
      p = Cat(Cat(p, Be32(0x181)), Be32(0x201));
      return std::vector<Bytes>{sensor::Frame(0xB4, 0, p)};
    });
  }

  QWindow* Window() { return dlg->windowHandle(); }
  void Click(int id) { test::ClickControl(*dlg, id); }
  // Clicks into the edit, selects what it holds and types over it.
  void Type(QWidget* edit, const std::string& text) {
    test::ClickAt(dlg.get(), edit, edit->rect().center());
    QTest::keyClick(Window(), Qt::Key_A, Qt::ControlModifier);
    if (text.empty()) QTest::keyClick(Window(), Qt::Key_Backspace);
    for (char c : text) QTest::keyClick(Window(), c);
  }
  void Type(int id, const std::string& text) {
    QWidget* edit = dlg->Control(id);
    ASSERT_NE(edit, nullptr) << id;
    Type(edit, text);
  }
  // Each of the four fields of an address control typed over.
  void TypeIp(int id, const std::vector<std::string>& fields) {
    auto* ip = qobject_cast<IpAddressEdit*>(dlg->Control(id));
    ASSERT_NE(ip, nullptr);
    for (int i = 0; i < 4; ++i) Type(ip->Field(i), fields[std::size_t(i)]);
  }
  // Opens the list with a click and clicks the entry.
  void Pick(int id, int entry) {
    ASSERT_TRUE(dlg->Control(id)->isVisible()) << id;
    test::PickEntry(dlg.get(), qobject_cast<QComboBox*>(dlg->Control(id)), entry);
  }

  std::size_t Mark() { return dlg->LogText().size(); }
  std::string Since(std::size_t from) { return dlg->LogText().substr(from); }
  // Runs the steps in order; each step's lines must be the whole of what the pane gets
  // for it (the answer waited for). Then everything the sensor received since `from`
  // must be the steps' bytes, in order, and nothing else.
  void Run(const std::vector<Step>& steps) {
    const std::size_t from = sensor.ReceivedBytes(Channel::Debug).size();
    Bytes expected;
    for (const Step& s : steps) {
      if (s.input) s.input();
      const std::size_t at = Mark();
      if (s.hidden)
        EXPECT_TRUE(dlg->Send(Event::Clicked, s.button)) << s.name;
      else
        Click(s.button);
      EXPECT_TRUE(test::ProcessUntil([&] { return Since(at) == s.lines; })) << s.name << "\n" << Since(at);
      expected = Cat(expected, s.sent);
    }
    // A version query last: what a refused step might have sent cannot hide behind it.
    const std::size_t at = Mark();
    Click(1160);
    EXPECT_TRUE(test::ProcessUntil([&] { return Since(at) == "\n开始读取软件版本号\n读取的软件版本号为:V1.0.3\n"; }))
        << Since(at);
    expected = Cat(expected, sensor::Frame(0xA2, 16, {}));
    EXPECT_TRUE(sensor.WaitForBytes(Channel::Debug, from + expected.size(), std::chrono::seconds(5)));
    const Bytes all = sensor.ReceivedBytes(Channel::Debug);
    EXPECT_EQ(test::ToHex(Bytes(all.begin() + std::ptrdiff_t(std::min(from, all.size())), all.end())),
              test::ToHex(expected));
  }
  bool Shows(int id, const std::string& text) {
    return test::ProcessUntil([&] { return ui::Text(kMainDlg, id) == text; });
  }

  HeldSettings held;
  test::ScriptedBoxes boxes;
  sensor::TestSensor sensor;
  std::unique_ptr<CVeskoDlg> dlg;
};

// What the "基础参数" and "扫描范围" groups show of a basic query's answer.
struct BasicShown {
  int protocol, mode;
  const char* interval;
  const char *start, *end;
  int timestamp, channel;
};

void ExpectBasicShown(const BasicShown& s) {
  EXPECT_EQ(ui::Selected(kMainDlg, 1376), s.protocol);
  EXPECT_EQ(ui::Selected(kMainDlg, 1377), s.mode);
  EXPECT_EQ(ui::Text(kMainDlg, 1380), s.interval);
  EXPECT_EQ(ui::Text(kMainDlg, 1385), s.start);
  EXPECT_EQ(ui::Text(kMainDlg, 1386), s.end);
  EXPECT_EQ(ui::Selected(kMainDlg, 1382), s.timestamp);
  EXPECT_EQ(ui::Selected(kMainDlg, 1481), s.channel);
  EXPECT_EQ(ui::Selected(kMainDlg, 1454), s.channel);
}

TEST_F(MainOperator, BasicSettingsQueriedSetAndQueriedAgain) {
  const std::string query = "\n开始一键查询传输设置\n基础配置参数查询成功\n";
  const std::string ok = "设置成功\n";
  Run({{"query", {}, 1403, query, sensor::Frame(0xA2, 0, {})}});
  ExpectBasicShown({0, 1, "50", "-10.50", "200.25", 1, 2});
  EXPECT_EQ(g_nUploadInterval.load(), 50);
  EXPECT_EQ(g_fScanStart.load(), -10.5f);
  EXPECT_EQ(g_fScanEnd.load(), 200.25f);
  EXPECT_EQ(g_nDataProtocol.load(), 0);

  const std::string interval = "\n开始设置激光传感器主动模式下的上传间隔\n";
  const std::string range = "\n开始设置扫描范围\n";
  Run({
      {"protocol", [&] { Pick(1376, 2); }, 1405, "\n开始设置协议类型\n" + ok, sensor::Frame(0xA1, 1, {2})},
      {"transfer mode", [&] { Pick(1377, 0); }, 1379, "\n开始设置传输模式\n" + ok, sensor::Frame(0xA1, 2, {0})},
      {"interval wiped", [&] { Type(1380, ""); }, 1381, interval + "请输入上传间隔上传间隔\n", {}},
      {"interval the sensor refuses", [&] { Type(1380, "5"); }, 1381,
       interval + "设置失败，当前雷达最短上传间隔:20ms\n", sensor::Frame(0xA1, 3, Be32(5))},
      {"interval", [&] { Type(1380, "120"); }, 1381, interval + ok, sensor::Frame(0xA1, 3, Be32(120))},
      {"start past the range", [&] { Type(1385, "225.01"); }, 1387,
       range + "输入的扫描起始数值异常，重新输入!!\n", {}},
      {"end wiped", [&] {
         Type(1385, "-45");
         Type(1386, "");
       }, 1387, range + "请首先输入“扫描截止”!!\n", {}},
      {"range at its ends", [&] { Type(1386, "225"); }, 1387, range + ok,
       sensor::Frame(0xA1, 4, {0xEE, 0x6C, 0x57, 0xE4})},
      {"report channel", [&] { Pick(1481, 1); }, 1482, "\n开始设置数据上报通道\n" + ok, sensor::Frame(0xA1, 6, {1})},
  });
  EXPECT_EQ(g_nUploadInterval.load(), 120);
  EXPECT_EQ(g_nDataProtocol.load(), 2);

  // The timestamp carries the PC's clock: checked against the time around the click.
  const std::time_t before = std::time(nullptr);
  Pick(1382, 0);
  const std::size_t frames = sensor.Received().size();
  std::size_t at = Mark();
  Click(1384);
  EXPECT_TRUE(test::ProcessUntil([&] { return Since(at) == "\n开始设置时间戳使能状态\n" + ok; })) << Since(at);
  const std::time_t after = std::time(nullptr);
  ASSERT_TRUE(sensor.WaitForFrames(frames + 1, std::chrono::seconds(5)));
  const Bytes stamp = PayloadOf(sensor.Received().back());
  ASSERT_EQ(stamp.size(), 8u);
  EXPECT_EQ(stamp[0], 0);
  bool matches = false;
  for (std::time_t t = before; t <= after && !matches; ++t) {
    std::tm local{};
    localtime_r(&t, &local);
    const int year = local.tm_year + 1900;
    matches = stamp == Bytes{0, uint8_t(year >> 8), uint8_t(year), uint8_t(local.tm_mon + 1), uint8_t(local.tm_mday),
                             uint8_t(local.tm_hour), uint8_t(local.tm_min), uint8_t(local.tm_sec)};
  }
  EXPECT_TRUE(matches) << test::ToHex(stamp);

  // The sensor now holds what was picked and typed; the query shows it in its format.
  Run({{"query again", {}, 1403, query, sensor::Frame(0xA2, 0, {})}});
  ExpectBasicShown({2, 0, "120", "-45.00", "225.00", 0, 1});
  EXPECT_EQ(g_nUploadInterval.load(), 120);
  EXPECT_EQ(g_fScanStart.load(), -45.0f);
  EXPECT_EQ(g_fScanEnd.load(), 225.0f);
  EXPECT_EQ(g_nDataProtocol.load(), 2);
}

TEST_F(MainOperator, NetworkGroupQueriedSetAndQueriedAgain) {
  const std::string query = "\n开始一键查询网络设置\n通讯配置参数查询成功";
  Run({{"query", {}, 1402, query, sensor::Frame(0xA4, 0, {})}});
  EXPECT_TRUE(test::ProcessUntil([] { return ui::Text(kMainDlg, 1413) == "4001"; }));
  EXPECT_EQ(ui::IpAddress(kMainDlg, 1393), 0u);
  EXPECT_EQ(g_nDevicePort.load(), 4001);

  const std::string ip = "\n开始设置激光传感器IP\n", port = "\n开始设置激光传感器端口号\n";
  // The query's closing line has no line break: the next start line begins with one.
  Run({
      {"zero address", [&] { TypeIp(1393, {"0", "0", "0", "0"}); }, 1401, ip + "错误，请首先输入本地IP地址\n", {}},
      {"address", [&] { TypeIp(1393, {"127", "0", "0", "1"}); }, 1401, ip + "设置成功\n",
       sensor::Frame(0xA3, 1, {127, 0, 0, 1})},
      {"the debug port", [&] { Type(1413, "4002"); }, 1414, port + "与其他端口重复，请重新输入\n", {}},
      {"port wiped", [&] { Type(1413, ""); }, 1414, port + "设置失败，请输入端口号\n", {}},
      {"port", [&] { Type(1413, "4010"); }, 1414, port + "设置成功\n", sensor::Frame(0xA3, 2, Be32(4010))},
  });
  EXPECT_EQ(g_DeviceIp.Load(), 0x7F000001u);
  EXPECT_EQ(g_nDevicePort.load(), 4010);

  ui::SetText(kMainDlg, 1413, "");
  Run({{"query again", {}, 1402, query, sensor::Frame(0xA4, 0, {})}});
  EXPECT_TRUE(Shows(1413, "4010"));
  EXPECT_EQ(ui::IpAddress(kMainDlg, 1393), 0x7F000001u);
  EXPECT_EQ(g_DeviceIp.Load(), 0x7F000001u);
  EXPECT_EQ(g_nDevicePort.load(), 4010);
  EXPECT_EQ(g_nDebugSerialBaud.load(), 115200);
}

// The operator queries, touches nothing and presses every "设置" of the group: the
// sensor must get back exactly what it reported, over each field's whole range.
TEST_F(MainOperator, SettingsQueriedAndSetUntouchedGoBackAsTheSensorHadThem) {
  struct Held {
    const char* name;
    uint8_t protocol, mode;
    Bytes interval, start, end;
    uint8_t channel, function;
    Bytes address, port;
  };
  const std::vector<Held> cases = {
      {"ends of the ranges", 2, 1, Be32(0), {0xEE, 0x6C}, {0x57, 0xE4}, 2, 1, {255, 255, 255, 255}, Be32(65535)},
      {"largest interval, a hundredth below zero", 0, 0, Be32(0x7FFFFFFF), {0xFF, 0xFF}, {0x00, 0x00}, 0, 0,
       {0, 0, 0, 1}, Be32(1)},
      {"smallest interval, fractions", 1, 1, Be32(0x80000000), {0x00, 0x1D}, {0x57, 0xE3}, 1, 1, {10, 0, 255, 0},
       Be32(4001)},
      {"negative interval, half degrees", 0, 1, Be32(0xFFFFFFFF), {0xFE, 0x3E}, {0x00, 0x32}, 2, 0,
       {255, 0, 0, 255}, Be32(4003)},
      {"odd hundredths", 1, 0, Be32(123456789), {0xEE, 0x6D}, {0x1C, 0x21}, 0, 1, {1, 2, 3, 4}, Be32(40020)},
  };
  const std::string ok = "设置成功\n";
  sensor.SetReply(0xA1, 3, {0});
  sensor.SetReply(0xA1, 0xF9, {0});
  for (const Held& h : cases) {
    SCOPED_TRACE(h.name);
    sensor.SetAnswer(0xA2, 0, [h](const Bytes&) {
      Bytes p = Cat(Cat(Cat({h.protocol, h.mode}, h.interval), h.start), h.end);
      p.push_back(1);
      p.push_back(h.channel);
      return std::vector<Bytes>{sensor::Frame(0xB2, 0, p)};
    });
    sensor.SetAnswer(0xA4, 0, [h](const Bytes&) {
      Bytes p = Cat(Cat(Cat(h.address, h.port), Be32(115200)), {2});
      p = Cat(Cat(p, Be32(0x181)), Be32(0x201));
      return std::vector<Bytes>{sensor::Frame(0xB4, 0, p)};
    });
    sensor.SetReply(0xA2, 0xF9, {h.function});
    Run({
        {"function mode query", {}, 1433,
         std::string("\n开始查询功能模式\n") + (h.function ? "功能模式为区域检测\n" : "功能模式为导航\n"),
         sensor::Frame(0xA2, 0xF9, {}), true},
        // The reply selects the list after its line: the set waits for it.
        {"function mode",
         [&] { EXPECT_TRUE(test::ProcessUntil([&] { return ui::Selected(kMainDlg, 1431) == h.function; })); }, 1432,
         "\n开始设置功能模式\n" + ok, sensor::Frame(0xA1, 0xF9, {h.function}), true},
        {"basic query", {}, 1403, "\n开始一键查询传输设置\n基础配置参数查询成功\n", sensor::Frame(0xA2, 0, {})},
        {"network query", {}, 1402, "\n开始一键查询网络设置\n通讯配置参数查询成功", sensor::Frame(0xA4, 0, {})},
        {"protocol", {}, 1405, "\n开始设置协议类型\n" + ok, sensor::Frame(0xA1, 1, {h.protocol})},
        {"transfer mode", {}, 1379, "\n开始设置传输模式\n" + ok, sensor::Frame(0xA1, 2, {h.mode})},
        {"interval", {}, 1381, "\n开始设置激光传感器主动模式下的上传间隔\n" + ok, sensor::Frame(0xA1, 3, h.interval)},
        {"scan range", {}, 1387, "\n开始设置扫描范围\n" + ok, sensor::Frame(0xA1, 4, Cat(h.start, h.end))},
        {"report channel", {}, 1482, "\n开始设置数据上报通道\n" + ok, sensor::Frame(0xA1, 6, {h.channel})},
        {"upload way", {}, 1455, "\n开始设置激光数据上传方式\n" + ok, sensor::Frame(0xA1, 6, {h.channel}), true},
        {"address", {}, 1401, "\n开始设置激光传感器IP\n" + ok, sensor::Frame(0xA3, 1, h.address)},
        {"port", {}, 1414, "\n开始设置激光传感器端口号\n" + ok, sensor::Frame(0xA3, 2, h.port)},
    });
  }
}

// The same for the hidden serial-port and CAN controls the communication queries fill.
TEST_F(MainOperator, HiddenCommunicationSettingsGoBackAsTheSensorHadThem) {
  struct Held {
    Bytes debugBaud, dataBaud;
    uint8_t canBaud;
    Bytes sendId, recvId;
  };
  const std::vector<Held> cases = {
      {Be32(0x7FFFFFFF), Be32(1), 3, Be32(0xFFFFFFFF), Be32(0)},
      {Be32(9600), Be32(921600), 0, Be32(0x1FFFFFFF), Be32(0x7FF)},
      {Be32(1), Be32(0x7FFFFFFF), 1, Be32(0x80000000), Be32(0xABCDEF01)},
  };
  const std::string ok = "设置成功\n";
  for (uint8_t sub : {3, 4, 5, 6})
    sensor.SetAnswer(0xA3, sub, [sub](const Bytes&) { return std::vector<Bytes>{sensor::Frame(0xB3, sub, {0})}; });
  for (uint8_t sub : {1, 2})
    sensor.SetAnswer(0xA7, sub, [sub](const Bytes&) { return std::vector<Bytes>{sensor::Frame(0xB7, sub, {0})}; });
  auto number = [](const Bytes& b) {
    return std::to_string(int32_t(uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3]));
  };
  for (const Held& h : cases) {
    SCOPED_TRACE(number(h.sendId));
    sensor.SetAnswer(0xA4, 0, [h](const Bytes&) {
      Bytes p = Cat(Cat(Cat(Be32(0xC0A8006F), Be32(4001)), h.debugBaud), {h.canBaud});
      return std::vector<Bytes>{sensor::Frame(0xB4, 0, Cat(Cat(p, h.sendId), h.recvId))};
    });
    sensor.SetAnswer(0xA8, 2, [h](const Bytes&) { return std::vector<Bytes>{sensor::Frame(0xB8, 2, h.dataBaud)}; });
    Run({
        {"communication query", {}, 1466, "\n开始一键查询\n通讯配置参数查询成功", sensor::Frame(0xA4, 0, {}), true},
        {"data baud query", {}, 1469, "\n开始查询串口波特率\n数据串口波特率：" + number(h.dataBaud) + "\n",
         sensor::Frame(0xA8, 2, {}), true},
        {"debug baud, communication family", [&] { EXPECT_TRUE(Shows(1467, number(h.dataBaud))); },
         1440, "\n开始设置调试串口数据波特率\n" + ok, sensor::Frame(0xA3, 3, h.debugBaud), true},
        {"can baud", {}, 1461, "\n开始设置激光传感器CAN波特率\n" + ok, sensor::Frame(0xA3, 4, {h.canBaud}), true},
        {"can send id", {}, 1463, "\n开始设置激光传感器CAN发送ID\n" + ok, sensor::Frame(0xA3, 5, h.sendId), true},
        {"can receive id", {}, 1465, "\n开始设置激光传感器CAN接收ID\n" + ok, sensor::Frame(0xA3, 6, h.recvId), true},
        {"debug baud", {}, 1457, "\n开始设置调试串口波特率\n" + ok, sensor::Frame(0xA7, 1, h.debugBaud), true},
        {"data baud", {}, 1468, "\n开始设置数据串口波特率\n" + ok, sensor::Frame(0xA7, 2, h.dataBaud), true},
    });
  }
}

TEST_F(MainOperator, TimeInformationAndSoftwareVersion) {
  sensor.SetReply(0xA2, 7,
                  {0, 0, 0x01, 0x2C,  // 300 restarts
                   0, 2, 11, 30, 23, 59, 58,  // 2 years 11 months 30 days 23:59:58
                   0, 0, 0, 1, 2, 3, 4});
  Run({{"time", {}, 1470,
        "\n开始查询时间统计信息\n当前设备重启次数：300\n当前设备累计运行：2年11月30日23时59分58秒\n"
        "本次上电持续运行：0年0月1日2时3分4秒\n",
        sensor::Frame(0xA2, 7, {})}});
}

// "主动要数": the request in the protocol picked, echoed; the answer is drawn.
TEST_F(MainOperator, ActiveRequestSendsThePickedProtocolsRequest) {
  const std::string start = "\n开始主动索要数据\n";
  const Bytes own = sensor::Frame(0xC5, 1, {});
  const Bytes bin(kSickBinaryScanRequest.begin(), kSickBinaryScanRequest.end());
  const Bytes text(kSickTextScanRequest.begin(), kSickTextScanRequest.end());
  Run({
      {"nothing picked", {}, 1474, start + "请首先选择数据协议格式!!\n", {}},
      {"own frames", [&] { Pick(1475, 0); }, 1474, start + FormatHexLog("发送数据:", own.data(), own.size()), own},
      {"SICK text", [&] { Pick(1475, 2); }, 1474, start + FormatHexLog("发送数据:", text.data(), text.size()), text},
      {"SICK binary", [&] { Pick(1475, 1); }, 1474, start + FormatHexLog("发送数据:", bin.data(), bin.size()), bin},
  });
  // The last answer, a SICK binary telegram, is drawn (541 points, the last at 2980 cm)
  // and the stream is taken as SICK binary. The text answer may still be on its way when
  // the last request goes out (its scan looks the same once drawn), and taking it sets
  // the protocol to text for a while: what counts is where it ends.
  EXPECT_TRUE(test::ProcessUntil([&] {
    const ChartSeries& series = dlg->Chart().Model().Series0();
    return series.Count() == 541 && series.Point(540).y == 298 && g_nDataProtocol.load() == 1;
  })) << "data protocol " << g_nDataProtocol.load();
}

// The link taken down with "断开" and made again: the first scan the operator asks for
// on the new link is drawn (the reset the disconnect asked for is done by the time the
// new link is up, not on that scan).
TEST_F(MainOperator, TheFirstScanRequestedOnALinkMadeAgainIsDrawn) {
  Click(1174);
  ASSERT_EQ(g_nLinkState.load(), kLinkDown);
  Click(1173);
  ASSERT_TRUE(test::ProcessUntil([&] {
    return sensor.Accepted(Channel::Debug) == 2 && sensor.Accepted(Channel::Data) == 2 &&
           AppNetLink().DebugConnected() && AppNetLink().DataConnected();
  }));
  Pick(1475, 0);
  Click(1474);
  EXPECT_TRUE(test::ProcessUntil([&] { return dlg->Chart().Model().Series0().Count() == 541; }));
}

// The display options, clicked while the sensor answers "主动要数" with a scan of 541
// points from -45 degrees in half-degree steps: the view, "单次清空" and "扫描数据" are
// read as each scan is drawn; "清空" empties the chart.
TEST_F(MainOperator, DisplayOptionsApplyToTheNextScan) {
  ChartModel& chart = dlg->Chart().Model();
  const ChartSeries& series = chart.Series0();
  const ChartAxis& h = chart.Axis(ChartAxisId::Horizontal);
  const std::vector<uint16_t> distances = sensor::SampleDistances(541);
  Pick(1475, 0);
  std::size_t requests = 0;
  // One request; true once the chart holds `count` points, the last of them at (x, y).
  auto request = [&](std::size_t count, double x, double y) {
    Click(1474);
    ++requests;
    EXPECT_TRUE(sensor.WaitForFrames(requests, std::chrono::seconds(5)));
    return test::ProcessUntil([&] {
      return series.Count() == count && std::abs(series.Point(count - 1).x - x) < 1e-3 &&
             std::abs(series.Point(count - 1).y - y) < 1e-3;
    });
  };
  const double last = distances.back();
  constexpr double kPi = 3.14159265358979323846;
  const double lastX = last * std::cos(225 * kPi / 180), lastY = last * std::sin(225 * kPi / 180);

  ASSERT_TRUE(request(541, 225, last)) << "polar: distance over angle " << series.Count() << " "
                                       << (series.Count() ? series.Point(series.Count() - 1).x : 0) << " "
                                       << (series.Count() ? series.Point(series.Count() - 1).y : 0) << " " << last;
  EXPECT_EQ(series.Point(0).x, -45);
  EXPECT_EQ(series.Point(0).y, distances[0]);
  EXPECT_FALSE(h.Automatic());

  Click(1092);
  EXPECT_TRUE(h.Automatic());
  EXPECT_EQ(series.Count(), 541u) << "a view leaves the series until the next scan";
  EXPECT_TRUE(request(541, lastX, lastY)) << "xy: the series emptied for the new mode";

  Click(1147);  // "单次清空" unticked: scans add up
  EXPECT_TRUE(request(1082, lastX, lastY));
  Click(1147);
  EXPECT_TRUE(request(541, lastX, lastY));

  Click(1093);
  EXPECT_FALSE(h.Automatic());
  EXPECT_EQ(h.FixedRange().minimum, -45);
  EXPECT_EQ(h.FixedRange().maximum, 225);
  Click(1473);  // "扫描数据": each scan is written out in the main log
  const std::size_t at = Mark();
  EXPECT_TRUE(request(541, 225, last));
  EXPECT_TRUE(test::ProcessUntil([&] {
    return Since(at).find("距离结果帧，起始角度：-45.00，步进值：0.50，总个数：541\n"
                          "角度  距离(cm)  角度  距离(cm)  角度  距离(cm)  \n") != std::string::npos;
  })) << Since(at);

  Click(1003);
  test::ProcessPending();
  EXPECT_EQ(series.Count(), 0u);
}

}  // namespace
}  // namespace vesko
