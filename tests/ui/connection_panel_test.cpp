// The connection panel on the main window's template against the test sensor: network
// over 127.0.0.1, serial over a pseudo-terminal.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <functional>
#include <thread>

#include "console/ConnectionPanel.h"
#include "console/VeskoDlg.h"
#include "link/NetLink.h"
#include "link/SerialPort.h"
#include "platform/Worker.h"
#include "platform/ui/UiServices.h"
#include "protocol/Rings.h"
#include "protocol/ScanThread.h"
#include "protocol/Shared.h"
#include "tests/core/BlockedIn.h"
#include "tests/sensor/Recorders.h"
#include "tests/sensor/TestSensor.h"
#include "tests/ui/MainWindowKit.h"

using namespace vesko;
using namespace vesko::sensor;
using namespace std::chrono_literals;

namespace {

constexpr const char* kDebugExit = "\n调试端口，数据接收线程退出成功\n";

struct HookCounts {
  int workers = 0, chart = 0, title = 0, ended = 0;
};

// The panel on a dialog set up as the window's start-up leaves it, aimed at the sensor.
struct PanelFixture : test::MainWindowKit {
  HookCounts hooks;
  WorkerFailure failWorker = WorkerFailure::None;  // what the window's worker start gives
  ConnectionPanel panel{dlg, PanelHooks{[this] {
                                          ++hooks.workers;
                                          return failWorker;
                                        },
                                        [this] { ++hooks.chart; }, [this] { ++hooks.title; },
                                        [this] { ++hooks.ended; }}};
  TestSensor sensor;

  PanelFixture() {
    panel.AddHandlers(table);
    Bind();
    dlg.Select(kConnTypeCombo, 0);
    dlg.SetIpAddress(kDeviceIpControl, 0x7F000001);
    dlg.SetText(kDataPortEdit, "4001");
    dlg.SetCheck(kUseDebugPortCheck, true);
    dlg.SetCheck(kUseDataPortCheck, true);
    dlg.Select(kBaudCombo, 4);
    dlg.Enable(kSerialOpenButton, false);
    dlg.Enable(kSerialCloseButton, false);
  }
  void AimAtSensor() {
    ASSERT_TRUE(sensor.StartTcp());
    g_nDebugPort = sensor.DebugPort();
    dlg.SetText(kDataPortEdit, std::to_string(sensor.DataPort()));
  }
  void OfferPty() {
    ASSERT_TRUE(sensor.StartPty());
    dlg.SetEntries(kSerialPortCombo, {sensor.PtyPath() + " #Pseudo terminal"});
    dlg.Select(kSerialPortCombo, 0);
  }
  // Enabled states of 1001, 1002, 1173, 1174.
  std::array<bool, 4> Buttons() const {
    return {dlg.Enabled(kSerialOpenButton), dlg.Enabled(kSerialCloseButton), dlg.Enabled(kNetConnectButton),
            dlg.Enabled(kNetDisconnectButton)};
  }
};

using B = std::array<bool, 4>;

}  // namespace

TEST(ConnectionPanel, LinkTypeSetsTypeButtonsAndBaudRate) {
  PanelFixture f;
  struct Step {
    int index;
    int baudBefore;  // set before the choice; -1 leaves it
    int type;
    B buttons;
    int baudAfter;
  };
  const Step steps[] = {
      {0, -1, kConnNetwork, {false, false, true, true}, 4},  // already network: nothing changes
      {1, 0, kConnSerial, {true, true, false, false}, 4},
      {1, 2, kConnSerial, {true, true, false, false}, 4},  // again: 115200 again, buttons as they are
      {2, -1, kConnWireless, {true, true, false, false}, 6},
      {0, -1, kConnNetwork, {false, false, true, true}, 6},
  };
  for (const Step& s : steps) {
    if (s.baudBefore >= 0) f.dlg.Select(kBaudCombo, s.baudBefore);
    f.Choose(kConnTypeCombo, s.index);
    EXPECT_EQ(g_nConnType.load(), s.type) << s.index;
    EXPECT_EQ(f.Buttons(), s.buttons) << s.index;
    EXPECT_EQ(f.dlg.Selected(kBaudCombo), s.baudAfter) << s.index;
  }
  EXPECT_TRUE(f.log.Lines().empty());
}

TEST(ConnectionPanel, ConnectsDisconnectsAndReconnectsAtOnce) {
  PanelFixture f;
  f.AimAtSensor();
  f.Click(kNetConnectButton);
  EXPECT_EQ(g_nLinkState.load(), kLinkUp);
  EXPECT_EQ(g_szDeviceIp.Get(), "127.0.0.1");
  EXPECT_FALSE(f.dlg.Enabled(kNetConnectButton));
  EXPECT_TRUE(f.dlg.Enabled(kNetDisconnectButton));
  EXPECT_EQ(f.hooks.workers, 1);
  EXPECT_EQ(f.hooks.chart, 1);
  EXPECT_EQ(f.hooks.title, 1);
  ASSERT_TRUE(f.sensor.WaitForConnections(true, true, 5s));

  f.dlg.SetText(kScanCountReadEdit, "17");
  f.Click(kNetDisconnectButton);
  // Joined: the receivers have closed their connections before the handler returns.
  EXPECT_FALSE(AppNetLink().Running());
  EXPECT_EQ(Count(f.log, kDebugExit), 1u);
  EXPECT_EQ(g_nLinkState.load(), kLinkDown);
  EXPECT_TRUE(f.dlg.Enabled(kNetConnectButton));
  EXPECT_EQ(f.dlg.Text(kScanCountReadEdit), "0");
  EXPECT_EQ(f.dlg.Text(kScanCountWriteEdit), "0");
  EXPECT_EQ(g_bResetDisplay.exchange(0), 1);

  // A "连接" right after "断开" starts one fresh link.
  f.Click(kNetConnectButton);
  ASSERT_TRUE(Eventually([&] { return f.sensor.Accepted(Channel::Debug) == 2 && f.sensor.Accepted(Channel::Data) == 2; }));
  EXPECT_TRUE(Eventually([] { return AppNetLink().DebugConnected() && AppNetLink().DataConnected(); }));
}

TEST(ConnectionPanel, ChangingTheTypeWhileConnectedNeverStartsASecondLink) {
  PanelFixture f;
  f.AimAtSensor();
  f.Click(kNetConnectButton);
  ASSERT_TRUE(f.sensor.WaitForConnections(true, true, 5s));

  f.Choose(kConnTypeCombo, 1);
  f.Choose(kConnTypeCombo, 0);
  // The link is up: "连接" is not offered again.
  EXPECT_EQ(f.Buttons(), (B{false, false, false, true}));

  // Even when it runs (the hidden "配置" or a stray click), the link is not doubled:
  // "配置" leaves the running link alone, "连接" replaces it after closing the old one.
  f.Click(kConnectThreadButton);
  EXPECT_EQ(f.sensor.Accepted(Channel::Debug), 1);
  EXPECT_EQ(Count(f.log, kDebugExit), 0u);
  f.Click(kNetConnectButton);
  EXPECT_EQ(Count(f.log, kDebugExit), 1u);  // the old receiver closed its connection
  ASSERT_TRUE(Eventually([&] { return f.sensor.Accepted(Channel::Debug) == 2; }));
  ASSERT_TRUE(Eventually([] { return AppNetLink().DebugConnected(); }));  // the host's side too
  f.Click(kNetDisconnectButton);
  EXPECT_EQ(Count(f.log, kDebugExit), 2u);
}

TEST(ConnectionPanel, DisconnectReturnsPromptlyDuringAConnectAttempt) {
  PanelFixture f;
  f.AimAtSensor();
  f.sensor.DropLink();  // nothing listens: every attempt waits out its time
  f.Click(kNetConnectButton);
  // The connection thread is in its attempt's wait (on the socket, or asleep for the
  // rest of its turn once refused).
  ASSERT_TRUE(Eventually([] {
    const long call = BlockedIn("net-connect");
    return call == SYS_poll || call == SYS_futex;
  })) << "the connection thread is in system call " << BlockedIn("net-connect");
  // The program's link waits 2 s per attempt and takes no other wait from outside: a
  // disconnect that waited the attempt out would take that long. (That the stop wakes
  // the attempt whatever its wait is shown on the link alone, with an hour's wait.)
  const auto start = std::chrono::steady_clock::now();
  f.Click(kNetDisconnectButton);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
  EXPECT_FALSE(AppNetLink().Running());
}

TEST(ConnectionPanel, UncheckedDataPortConnectsOnlyTheDebugPort) {
  PanelFixture f;
  f.AimAtSensor();
  f.dlg.SetCheck(kUseDataPortCheck, false);
  f.Click(kUseDataPortCheck);
  EXPECT_EQ(g_bUseDataPort.load(), 0);
  f.Click(kNetConnectButton);
  ASSERT_TRUE(f.sensor.WaitForConnections(true, false, 5s));
  // A sentinel: the connection thread reconnects the debug port. Were the data port in
  // use, its attempt would come in the same cycles, before the new debug connection.
  f.sensor.DropLink();
  ASSERT_TRUE(f.sensor.RestoreLink());
  ASSERT_TRUE(Eventually([&] { return f.sensor.Accepted(Channel::Debug) == 2; }));
  EXPECT_EQ(f.sensor.Accepted(Channel::Data), 0);
  EXPECT_FALSE(AppNetLink().DataConnected());
}

TEST(ConnectionPanel, DisconnectWithNothingConnectedResetsQuietly) {
  PanelFixture f;
  g_FrameRing.Push(reinterpret_cast<const uint8_t*>("abcdefghijklmnop"), 16, FrameKind::Own);
  g_RawChunkRing.Put(reinterpret_cast<const uint8_t*>("abcd"), 4);
  f.Click(kNetDisconnectButton);
  EXPECT_EQ(g_FrameRing.Size(), 0u);
  EXPECT_EQ(g_RawChunkRing.WriteIndex(), 0u);
  EXPECT_EQ(g_nLinkState.load(), kLinkDown);
  EXPECT_TRUE(f.log.Lines().empty());
  g_bResetDisplay = 0;
}

TEST(ConnectionPanel, OpensAndClosesTheSerialPort) {
  PanelFixture f;
  f.OfferPty();
  f.Choose(kConnTypeCombo, 1);

  struct Refusal {
    int portIndex;  // -1: none chosen
    std::string entry;
    int baudIndex;
    const char* line;
  };
  for (const Refusal& r : {Refusal{-1, "", 4, "请首先选择串口号\n"}, Refusal{0, "ttyS0", 4, "串口号识别异常，请重试!!\n"},
                           Refusal{0, "", -1, "请首先选择串口波特率\n"},
                           Refusal{0, "ttyNoSuchPort9 #none", 4, "打开串口失败\n"}}) {
    if (!r.entry.empty()) f.dlg.SetEntries(kSerialPortCombo, {r.entry});
    f.dlg.Select(kSerialPortCombo, r.portIndex);
    f.dlg.Select(kBaudCombo, r.baudIndex);
    f.Click(kSerialOpenButton);
    EXPECT_EQ(f.log.Texts().back(), r.line);
    EXPECT_TRUE(f.dlg.Enabled(kSerialOpenButton)) << r.line;
    EXPECT_FALSE(AppSerialPort().IsOpen()) << r.line;
    f.dlg.SetEntries(kSerialPortCombo, {f.sensor.PtyPath() + " #Pseudo terminal"});
  }
  EXPECT_EQ(f.hooks.workers, 0);

  f.log.Clear();
  f.dlg.Select(kSerialPortCombo, 0);
  f.dlg.Select(kBaudCombo, 6);
  f.Click(kSerialOpenButton);
  EXPECT_EQ(f.log.Texts(), (std::vector<std::string>{"打开串口成功\n", "串口监听线程创建成功\n"}));
  EXPECT_TRUE(AppSerialPort().ListenerRunning());
  EXPECT_EQ(g_nSerialBaud.load(), 1382400);
  EXPECT_EQ(g_nLinkState.load(), kLinkUp);
  EXPECT_EQ(f.Buttons(), (B{false, true, false, false}));
  EXPECT_FALSE(f.dlg.Enabled(kSerialPortCombo));
  EXPECT_FALSE(f.dlg.Enabled(kBaudCombo));
  EXPECT_EQ(f.hooks.workers + f.hooks.chart + f.hooks.title, 3);

  f.log.Clear();
  f.dlg.SetText(kScanCountWriteEdit, "9");
  f.Click(kSerialCloseButton);
  // The listener ends (and says so) before the port closes.
  EXPECT_EQ(f.log.Texts(), (std::vector<std::string>{kSerialListenExitText, "关闭串口成功\n"}));
  EXPECT_FALSE(AppSerialPort().IsOpen());
  EXPECT_EQ(g_nLinkState.load(), kLinkDown);
  EXPECT_EQ(f.Buttons(), (B{true, false, false, false}));
  EXPECT_TRUE(f.dlg.Enabled(kSerialPortCombo));
  EXPECT_TRUE(f.dlg.Enabled(kBaudCombo));
  EXPECT_EQ(f.dlg.Text(kScanCountWriteEdit), "0");

  // Opened again: the display reset the close asked for is done before the listener
  // starts; left pending, it would drop the first scan read from the line.
  EXPECT_EQ(g_bResetDisplay.load(), 1);
  f.Click(kSerialOpenButton);
  EXPECT_TRUE(AppSerialPort().ListenerRunning());
  EXPECT_EQ(g_bResetDisplay.load(), 0);
  f.Click(kSerialCloseButton);
  g_bResetDisplay = 0;
}

// Forwards to the window's controls; runs onZero once the first scan counter is set to
// "0" (the close does that).
struct CounterZeroHook : ControlSink {
  std::function<void()> onZero;
  void SetText(int dialog, int id, std::string text) override {
    const bool zero = id == kScanCountReadEdit && text == "0";
    UiControls().SetText(dialog, id, std::move(text));
    if (zero && onZero) onZero();
  }
  void SelectIndex(int dialog, int id, int index) override { UiControls().SelectIndex(dialog, id, index); }
  void SetIpAddress(int dialog, int id, uint32_t address) override { UiControls().SetIpAddress(dialog, id, address); }
  void SetCheck(int dialog, int id, bool checked) override { UiControls().SetCheck(dialog, id, checked); }
};

TEST(ConnectionPanel, NoScanReadFromTheLineIsLeftQueuedByTheClose) {
  PanelFixture f;
  f.OfferPty();
  f.Choose(kConnTypeCombo, 1);
  f.Click(kSerialOpenButton);
  ASSERT_TRUE(AppSerialPort().ListenerRunning());
  // A scan comes on the line while "关闭" is under way, as the counters are zeroed: a
  // listener that still runs then reads it.
  CounterZeroHook hook;
  hook.onZero = [&] {
    f.sensor.Send(Channel::Serial, OwnScanFrame(-4500, OwnStepCodeFor(541), SampleDistances(541)));
    EXPECT_TRUE(Eventually([] { return g_FrameRing.Size() > 0 || !AppSerialPort().ListenerRunning(); }));
  };
  SetAppControls(&hook);
  f.Click(kSerialCloseButton);
  SetAppControls(&UiControls());
  EXPECT_FALSE(AppSerialPort().IsOpen());
  // Nothing of the closed port waits for the scan thread, and the counters stay zeroed.
  EXPECT_EQ(g_FrameRing.Size(), 0u);
  EXPECT_EQ(f.dlg.Text(kScanCountReadEdit), "0");
  EXPECT_EQ(f.dlg.Text(kScanCountWriteEdit), "0");
  EXPECT_EQ(f.log.Texts().back(), "关闭串口成功\n");
  g_bResetDisplay = 0;
}

// True when the line was logged after the mark. The link threads log on their own
// (connections made, receivers ending), so a refusal need not be the last line.
bool LoggedSince(const test::RecordingLog& log, std::size_t mark, const std::string& line) {
  const auto texts = log.Texts();
  for (std::size_t i = mark; i < texts.size(); ++i)
    if (texts[i] == line) return true;
  return false;
}

TEST(ConnectionPanel, RefusesASecondLinkOfTheOtherKind) {
  PanelFixture f;
  f.AimAtSensor();
  f.OfferPty();

  // Serial up, then the network chosen: "连接" is refused, "断开" leaves the port alone.
  f.Choose(kConnTypeCombo, 1);
  f.Click(kSerialOpenButton);
  ASSERT_TRUE(AppSerialPort().IsOpen());
  f.Choose(kConnTypeCombo, 0);
  std::size_t mark = f.log.Texts().size();
  f.Click(kNetConnectButton);
  EXPECT_TRUE(LoggedSince(f.log, mark, kCloseSerialFirstText));
  EXPECT_FALSE(AppNetLink().Running());
  EXPECT_EQ(f.hooks.workers, 1);
  mark = f.log.Texts().size();
  f.Click(kNetDisconnectButton);
  EXPECT_TRUE(LoggedSince(f.log, mark, kSerialStillOpenText));
  EXPECT_TRUE(AppSerialPort().ListenerRunning());
  EXPECT_EQ(g_nLinkState.load(), kLinkUp);
  // Back to the serial type: the open port is not offered for opening again.
  f.Choose(kConnTypeCombo, 1);
  EXPECT_EQ(f.Buttons(), (B{false, true, false, false}));
  f.Click(kSerialCloseButton);

  // Network up, then the serial type chosen: "打开" is refused.
  f.Choose(kConnTypeCombo, 0);
  f.Click(kNetConnectButton);
  ASSERT_TRUE(AppNetLink().Running());
  f.Choose(kConnTypeCombo, 1);
  mark = f.log.Texts().size();
  f.Click(kSerialOpenButton);
  EXPECT_TRUE(LoggedSince(f.log, mark, kDisconnectNetFirstText));
  EXPECT_FALSE(AppSerialPort().IsOpen());
  EXPECT_TRUE(AppNetLink().Running());
  // "关闭" there closes no port and leaves the network link up: the link still counts
  // as up, so playback stays refused and the port list is left alone.
  f.Click(kSerialCloseButton);
  EXPECT_TRUE(AppNetLink().Running());
  EXPECT_EQ(g_nLinkState.load(), kLinkUp);
  f.Choose(kConnTypeCombo, 0);
  f.Click(kNetDisconnectButton);
  EXPECT_EQ(g_nLinkState.load(), kLinkDown);
  g_bResetDisplay = 0;
}

// An address or data port no connection can use is refused with one line, and no
// thread is started: a blank address (0.0.0.0 reaches this machine), any 0.x.x.x, a
// port outside 1..65535 (70000 would wrap to 4464), or text that is no whole number.
TEST(ConnectionPanel, RefusesAnAddressOrPortItCannotConnectTo) {
  PanelFixture f;
  f.AimAtSensor();
  const std::string good = std::to_string(f.sensor.DataPort());
  g_nDataPort = 4001;
  struct Case {
    uint32_t ip;
    std::string port;
    const char* line;
  };
  const Case cases[] = {
      {0, good, kBadDeviceIpText},
      {0x00000001, good, kBadDeviceIpText},
      {0x7F000001, "70000", kBadDataPortText},
      {0x7F000001, "0", kBadDataPortText},
      {0x7F000001, "-4001", kBadDataPortText},
      {0x7F000001, "", kBadDataPortText},
      {0x7F000001, "4001abc", kBadDataPortText},
      {0x7F000001, "40.01", kBadDataPortText},
      {0x7F000001, "123456789", kBadDataPortText},  // out of range
  };
  for (const Case& c : cases) {
    f.dlg.SetIpAddress(kDeviceIpControl, c.ip);
    f.dlg.SetText(kDataPortEdit, c.port);
    f.log.Clear();
    f.Click(kNetConnectButton);
    EXPECT_EQ(f.log.Texts(), std::vector<std::string>{c.line}) << c.port;
    EXPECT_FALSE(AppNetLink().Running()) << c.port;
    EXPECT_TRUE(f.dlg.Enabled(kNetConnectButton)) << c.port;
    EXPECT_EQ(g_nLinkState.load(), kLinkStart) << c.port;
    EXPECT_EQ(g_nDataPort.load(), 4001) << c.port;
  }
  EXPECT_EQ(f.hooks.workers, 0);
  // Blanks around a good port are no reason to refuse it.
  f.dlg.SetIpAddress(kDeviceIpControl, 0x7F000001);
  f.dlg.SetText(kDataPortEdit, " " + good + " ");
  f.Click(kNetConnectButton);
  ASSERT_TRUE(f.sensor.WaitForConnections(true, true, 5s));
  EXPECT_EQ(g_nDataPort.load(), f.sensor.DataPort());
  EXPECT_EQ(f.sensor.Accepted(Channel::Data), 1);
  // Nor are many blanks in front: the port connected is the one typed, not a number made
  // of its first characters (8 blanks and "45678" once gave no number, 4 blanks 4567).
  f.dlg.SetText(kDataPortEdit, std::string(8, ' ') + good);
  f.log.Clear();
  f.Click(kNetConnectButton);
  EXPECT_EQ(Count(f.log, kBadDataPortText), 0u);
  EXPECT_TRUE(Eventually([&] { return f.sensor.Accepted(Channel::Data) == 2; }));
  EXPECT_EQ(g_nDataPort.load(), f.sensor.DataPort());
  g_nDataPort = 4001;
}

// A worker that cannot be started: the panel shows the box of its button and ends the
// program; a link thread it could not make is not left marked as running.
TEST(ConnectionPanel, AThreadThatCannotStartShowsTheButtonsBoxAndEnds) {
  struct Case {
    const char* name;
    bool serial;
    int refuse;               // the panel's own starts: -1 none, else the one that fails
    WorkerFailure worker;     // what the window's workers give
    const char* box;
  };
  const Case cases[] = {
      {"open: listener", true, 0, WorkerFailure::None, "串口监听理线程启动失败！"},
      {"open: command thread", true, -1, WorkerFailure::CommandThread, kOpenCommandThreadFailedText},
      {"open: scan thread", true, -1, WorkerFailure::ScanThread, kOpenScanThreadFailedText},
      {"connect: connection thread", false, 0, WorkerFailure::None, "网络监听连接线程启动失败！"},
      {"connect: debug receiver", false, 1, WorkerFailure::None, "调试端口网络数据接收线程启动失败！"},
      {"connect: data receiver", false, 2, WorkerFailure::None, "数据端口网络数据接收线程启动失败！"},
      {"connect: command thread", false, -1, WorkerFailure::CommandThread, kConnectCommandThreadFailedText},
      {"connect: scan thread", false, -1, WorkerFailure::ScanThread, kConnectScanThreadFailedText},
  };
  for (const Case& c : cases) {
    PanelFixture f;
    ScriptedUi boxes;
    SetAppUi(&boxes);
    f.failWorker = c.worker;
    if (c.serial) {
      f.OfferPty();
      f.Choose(kConnTypeCombo, 1);
    } else {
      f.AimAtSensor();
    }
    RefuseThreadStart(c.refuse);
    f.Click(c.serial ? kSerialOpenButton : kNetConnectButton);
    RefuseThreadStart(-1);
    SetAppUi(nullptr);
    ASSERT_EQ(boxes.Asked().size(), 1u) << c.name;
    EXPECT_EQ(boxes.Asked()[0].text, c.box) << c.name;
    EXPECT_EQ(f.hooks.ended, 1) << c.name;
    EXPECT_EQ(f.hooks.chart, 0) << c.name;  // nothing after the failure
    if (c.refuse >= 0) {
      EXPECT_FALSE(AppNetLink().Running()) << c.name;
      EXPECT_FALSE(AppSerialPort().ListenerRunning()) << c.name;
      EXPECT_EQ(g_bSerialListen.load(), 0) << c.name;
    }
  }
}

TEST(ConnectionPanel, CloseAndDisconnectStopTheRecordWriter) {
  PanelFixture f;
  for (int button : {kSerialCloseButton, kNetDisconnectButton}) {
    g_bExcelRecRun = 1;
    f.dlg.Enable(button, true);
    f.Click(button);
    EXPECT_EQ(g_bExcelRecRun.load(), 0) << button;
  }
  g_bResetDisplay = 0;
}
