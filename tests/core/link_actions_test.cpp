// The connection panel's actions and the send path, on the program's own link objects,
// against the test sensor (pseudo-terminal and 127.0.0.1).
#include <gtest/gtest.h>

#include "link/LinkActions.h"
#include "link/LinkState.h"
#include "link/SendPath.h"
#include "link/SerialPort.h"
#include "protocol/ScanThread.h"
#include "protocol/Shared.h"
#include "tests/sensor/Recorders.h"
#include "tests/sensor/TestSensor.h"

using namespace vesko;
using namespace vesko::sensor;
using namespace std::chrono_literals;

namespace {

// Installs recorders as the program's log and control sinks and empties the command-reply queue,
// so queue sizes start at zero. The destructor shuts the links down while the recorders are still
// installed, then detaches them.
struct AppSinks {
  RecordingLog log;
  RecordingControls controls;
  AppSinks() {
    SetAppLog(&log);
    SetAppControls(&controls);
    g_ReplyQueue.Clear();
  }
  ~AppSinks() {
    ShutdownLinks();
    SetAppLog(nullptr);
    SetAppControls(nullptr);
  }
};

// Exact frame that SendCommand(0xA2, 0x10, nullptr, 0) is expected to produce, compared byte for
// byte with what the test sensor receives.
const Bytes kVersionQuery = FromHex("AA 88 88 AA A2 10 00 00 00 0F BD 88 AA AA 88");

}  // namespace

TEST(LinkActions, TakesThePortNameOutOfAListEntry) {
  struct Case {
    const char* entry;
    const char* name;
  };
  // The name is the text before the ' #' separator, also cut at a '-' as 'ttyS4-x' shows, while
  // slashes are kept. An entry with nothing before '#', or with no '#', gives an empty name.
  for (const Case& c : {Case{"COM3 #USB-SERIAL CH340", "COM3"}, Case{"COM12 #USB-SERIAL CH340", "COM12"},
                        Case{"ttyUSB0 #USB2.0-Serial", "ttyUSB0"}, Case{"ttyS4-x #y", "ttyS4"},
                        Case{"/dev/pts/7 #Pseudo terminal", "/dev/pts/7"}, Case{"#ttyS0", ""}, Case{"ttyS0", ""},
                        Case{"", ""}})
    EXPECT_EQ(PortNameFromEntry(c.entry), c.name) << c.entry;
}

TEST(LinkActions, OpensTheSerialLinkAndSendsOverIt) {
  AppSinks sinks;
  TestSensor sensor;
  ASSERT_TRUE(sensor.StartPty());
  const std::string entry = sensor.PtyPath() + " #Pseudo terminal";
  struct Refusal {
    std::string entry, baud, line;
  };
  // Each refusal is identified by the last log line, in the order no entry, entry without '#', no
  // baud, and a port that cannot be opened.
  for (const Refusal& r : {Refusal{"", "115200", "请首先选择串口号\n"}, Refusal{"ttyS0", "115200", "串口号识别异常，请重试!!\n"},
                           Refusal{entry, "", "请首先选择串口波特率\n"},
                           Refusal{"ttyNoSuchPort9 #none", "115200", "打开串口失败\n"}}) {
    EXPECT_EQ(PanelOpenSerial(r.entry, r.baud), PanelResult::Refused) << r.line;
    EXPECT_EQ(sinks.log.Lines().back().text, r.line);
  }
  EXPECT_EQ(SendFrame(kVersionQuery.data(), 15), kSendNotOpen);  // no link yet (network type)

  // Opening also starts the listener thread and records the chosen baud in g_nSerialBaud.
  ASSERT_EQ(PanelOpenSerial(entry, "1382400"), PanelResult::Done);
  EXPECT_NE(Text(sinks.log).find("打开串口成功\n串口监听线程创建成功\n"), std::string::npos);
  EXPECT_EQ(g_nLinkState.load(), kLinkUp);
  EXPECT_EQ(g_nSerialBaud.load(), 1382400);
  // Serial and wireless types both send on the serial port; the reply reaches the
  // command-reply queue through the listener.
  for (int type : {kConnSerial, kConnWireless}) {
    // g_nConnType is a process-wide global, so the test sets it back to network at its end for
    // later tests.
    g_nConnType = type;
    EXPECT_EQ(SendCommand(0xA2, 0x10, nullptr, 0), kSendOk);
  }
  // Both sends must arrive as the same frame, and both replies must reach g_ReplyQueue, which
  // AppSinks emptied.
  ASSERT_TRUE(sensor.WaitForFrames(2, 5s));
  EXPECT_EQ(sensor.Received()[0], kVersionQuery);
  EXPECT_EQ(sensor.Received()[1], kVersionQuery);
  EXPECT_TRUE(Eventually([] { return g_ReplyQueue.Size() == 2; }));

  // An update waiting on the serial tap is told that the tap went off.
  auto tapWoken = std::make_shared<ManualResetEvent>();
  // A fresh manual-reset event replaces the ring's event so the test can see whether closing sets
  // it. Afterwards the named update event is put back.
  g_UpdateByteRing.SetEvent(tapWoken);
  g_bUpdateSerialRx = 1;
  EXPECT_EQ(PanelCloseSerial(), PanelResult::Done);
  EXPECT_EQ(g_bUpdateSerialRx.load(), 0);
  EXPECT_TRUE(tapWoken->IsSet());
  g_UpdateByteRing.SetEvent(CreateNamedEvent(kEvtUpdateSoft, true));
  EXPECT_EQ(sinks.log.Lines().back().text, "关闭串口成功\n");
  // Exactly one listener exit line shows the thread was stopped once.
  EXPECT_EQ(Count(sinks.log, kSerialListenExitText), 1u);
  EXPECT_EQ(LastWrite(sinks.controls, kMainDlg, 1158).text, "0");
  EXPECT_EQ(g_nLinkState.load(), kLinkDown);
  EXPECT_EQ(SendCommand(0xA2, 0x10, nullptr, 0), kSendNotOpen);
  g_nConnType = kConnNetwork;
}

TEST(LinkActions, ConnectsTheNetworkLinkAndDisconnectsIt) {
  AppSinks sinks;
  TestSensor sensor;
  ASSERT_TRUE(sensor.StartTcp());
  g_nConnType = kConnNetwork;
  g_nDebugPort = sensor.DebugPort();
  EXPECT_EQ(SendFrame(kVersionQuery.data(), 15), kSendNotOpen);  // before connect
  ASSERT_EQ(PanelConnect(0x7F000001, std::to_string(sensor.DataPort()), true, true), kNetStarted);
  EXPECT_EQ(g_szDeviceIp.Get(), "127.0.0.1");
  EXPECT_EQ(g_nDataPort.load(), sensor.DataPort());
  EXPECT_EQ(g_nLinkState.load(), kLinkUp);
  // The link connects in the background, so the test polls until both the debug and data sockets
  // report connected.
  ASSERT_TRUE(Eventually([] { return AppNetLink().DebugConnected() && AppNetLink().DataConnected(); }));

  EXPECT_EQ(SendCommand(0xA2, 0x10, nullptr, 0), kSendOk);
  ASSERT_TRUE(sensor.WaitForFrames(1, 5s));
  EXPECT_EQ(sensor.Received()[0], kVersionQuery);
  EXPECT_TRUE(Eventually([] { return g_ReplyQueue.Size() == 1; }));
  // Size and argument checks come before sending. A frame one byte over kFrameBufSize, a null
  // buffer, and a payload one byte over kMaxPayload each return their own code.
  const Bytes tooLong(kFrameBufSize + 1, 0);
  EXPECT_EQ(SendFrame(tooLong.data(), uint32_t(tooLong.size())), kSendTooLong);
  EXPECT_EQ(SendFrame(nullptr, 15), kSendBadArgument);
  EXPECT_EQ(SendCommand(0xA1, 0x01, tooLong.data(), uint32_t(kMaxPayload + 1)), kSendTooLong);

  auto tapWoken = std::make_shared<ManualResetEvent>();
  g_UpdateByteRing.SetEvent(tapWoken);
  g_bUpdateNetRx = 1;
  PanelDisconnect();
  EXPECT_EQ(g_bUpdateNetRx.load(), 0);
  EXPECT_TRUE(tapWoken->IsSet()) << "an update waiting on the tap is told that it went off";
  g_UpdateByteRing.SetEvent(CreateNamedEvent(kEvtUpdateSoft, true));
  EXPECT_FALSE(AppNetLink().Running());
  EXPECT_EQ(g_nLinkState.load(), kLinkDown);
  // exchange(0) checks that disconnect raised the display-reset flag and clears it for later
  // tests.
  EXPECT_EQ(g_bResetDisplay.exchange(0), 1);
  EXPECT_EQ(Count(sinks.log, "\n调试端口，数据接收线程退出成功\n"), 1u);
  EXPECT_EQ(SendCommand(0xA2, 0x10, nullptr, 0), kSendNotOpen);  // after disconnect
  // Restores the global debug port changed above, since globals outlive the test.
  g_nDebugPort = 4002;
}
