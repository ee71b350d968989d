// The main window's command buttons on the window's template, for tests against the
// test sensor: inputs set on the dialog, a click, the lines logged and the bytes the
// sensor receives. The network query's discovery is one of the fixture's own, aimed at
// 127.0.0.1 and started only by a test that wants it.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "console/MainCommandButtons.h"
#include "link/Discovery.h"
#include "link/LinkActions.h"
#include "link/NetLink.h"
#include "link/SendPath.h"
#include "protocol/DeviceSettings.h"
#include "protocol/ScanThread.h"
#include "protocol/Shared.h"
#include "tests/core/TestHex.h"
#include "tests/sensor/Recorders.h"
#include "tests/sensor/TestSensor.h"
#include "tests/ui/MainWindowKit.h"

namespace vesko::test {

inline constexpr uint32_t kLocalhost = 0x7F000001;

struct CommandInputs {
  std::vector<std::pair<int, std::string>> texts = {};
  std::vector<std::pair<int, int>> picks = {};  // drop-down, index (-1 none)
  std::vector<std::pair<int, uint32_t>> addresses = {};
};

struct CommandCase {
  const char* name;
  CommandInputs inputs;
  int button;
  const char* bytes;  // hex as the sensor receives them; null: nothing is sent
  std::vector<std::string> lines;
};

// The device settings the commands and their replies store, back to the start's.
inline void ResetDeviceSettings() {
  g_nDataProtocol = 0;
  g_nUploadInterval = 0;
  g_bDataRequested = 0;
  g_DeviceIp.Store(0u);
  g_nDevicePort = 0;
  g_nDebugSerialBaud = 0;
  g_nDataSerialBaud = 0;
  g_byCanBaud = 0;
  g_nCanSendId = 0;
  g_nCanRecvId = 0;
}

struct CommandFixture : MainWindowKit {
  sensor::TestSensor sensor;
  Discovery discovery;

  static Discovery::Options Loopback() {
    Discovery::Options o;
    o.destination = "127.0.0.1";
    o.bindAddress = "127.0.0.1";
    o.destinationPort = 9;  // nobody, unless a test points it at a sensor
    o.firstWait = std::chrono::milliseconds(1);
    o.period = std::chrono::milliseconds(5);
    return o;
  }
  explicit CommandFixture(Discovery::Options options = Loopback()) : discovery(nullptr, nullptr, options) {
    CommandHooks hooks;
    hooks.discovery = &discovery;
    AddCommandHandlers(table, dlg, hooks);
    Bind();
    // Answers an earlier test's link queued after that test cleared the queue, before its
    // link went down: a test that waits for an answer must not take one of those.
    g_ReplyQueue.Clear();
  }
  ~CommandFixture() {
    discovery.Shutdown();
    ResetDeviceSettings();
    g_ReplyQueue.Clear();  // answers nobody took: not seen by the next test
  }

  // Both ports of the network link up to the sensor.
  void Connect() {
    ASSERT_TRUE(sensor.StartTcp());
    g_nDebugPort = sensor.DebugPort();
    ASSERT_EQ(PanelConnect(kLocalhost, std::to_string(sensor.DataPort()), true, true), kNetStarted);
    ASSERT_TRUE(sensor::Eventually([] { return AppNetLink().DebugConnected() && AppNetLink().DataConnected(); }));
  }
  // The serial port opened on the sensor's pseudo-terminal.
  void Open() {
    ASSERT_TRUE(sensor.StartPty());
    g_nConnType = kConnSerial;
    ASSERT_EQ(PanelOpenSerial(sensor.PtyPath() + " #Pseudo terminal", "115200"), PanelResult::Done);
  }

  // Runs the cases in order, each with its lines; the sensor must receive on the
  // channel exactly the bytes of the cases that send, in order, and then a version
  // query sent last, so nothing a refused case sent can hide behind the end.
  void Run(std::initializer_list<CommandCase> cases, sensor::Channel channel) {
    std::string all;
    for (const CommandCase& c : cases) {
      for (const auto& [id, text] : c.inputs.texts) dlg.SetText(id, text);
      for (const auto& [id, index] : c.inputs.picks) dlg.Select(id, index);
      for (const auto& [id, address] : c.inputs.addresses) dlg.SetIpAddress(id, address);
      log.Clear();
      Click(c.button);
      EXPECT_EQ(log.Texts(), c.lines) << c.name;
      if (c.bytes) all += std::string(" ") + c.bytes;
    }
    const std::vector<uint8_t> sentinel = BuildTestFrame(0xA2, 0x10);
    ASSERT_EQ(SendFrame(sentinel.data(), uint32_t(sentinel.size())), 0);
    all += " " + ToHex(sentinel);
    const std::vector<uint8_t> expected = Hex(all);
    EXPECT_TRUE(sensor.WaitForBytes(channel, expected.size(), std::chrono::seconds(5)));
    EXPECT_EQ(ToHex(sensor.ReceivedBytes(channel)), ToHex(expected));
  }
};

}  // namespace vesko::test
