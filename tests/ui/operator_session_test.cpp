// An operator's session at the connection panel of the running window, all input through
// the window system: the network link made and taken down, the link type switched, the
// serial port opened and closed, over and over, with scans flowing from the test sensor
// (127.0.0.1 and a pseudo-terminal).
#include <gtest/gtest.h>

#include <QComboBox>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "console/ConnectionPanel.h"
#include "console/VeskoDlg.h"
#include "dialogs/update/SoftUpdateTemplate.h"
#include "dialogs/update/ui/SoftUpdateDlg.h"
#include "link/LinkState.h"
#include "link/NetLink.h"
#include "link/SerialPort.h"
#include "platform/ui/ControlAccess.h"
#include "protocol/ScanThread.h"
#include "protocol/Shared.h"
#include "tests/core/TempDir.h"
#include "tests/sensor/ScanFrames.h"
#include "tests/sensor/TestSensor.h"
#include "tests/sensor/UpdateMode.h"
#include "tests/ui/ClickControl.h"
#include "tests/ui/FastWindow.h"
#include "tests/ui/PickEntry.h"
#include "tests/ui/ProcessResources.h"
#include "tests/ui/UiTestUtil.h"

namespace vesko {
namespace {

using test::ProcessUntil;

struct Session {
  explicit Session(const std::string& sysRoot = "/nonexistent-sys") : dlg(test::FastWindow(sysRoot)) {}
  sensor::TestSensor sensor;
  CVeskoDlg dlg;

  // The window shown, aimed at the sensor's ports on 127.0.0.1, its pseudo-terminal listed.
  void Start() {
    ASSERT_TRUE(sensor.StartTcp());
    ASSERT_TRUE(sensor.StartPty());
    ASSERT_TRUE(dlg.Create());
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    g_nDebugPort.store(sensor.DebugPort());
    dlg.SetText(kDeviceIpControl, "127.0.0.1");
    dlg.SetText(kDataPortEdit, std::to_string(sensor.DataPort()));
    OfferPty();
  }
  void OfferPty() {
    dlg.SetEntries(kSerialPortCombo, {sensor.PtyPath() + " #Pseudo terminal"});
    dlg.Select(kSerialPortCombo, 0);
  }
  void Click(int id) {
    QWidget* w = dlg.Control(id);
    ASSERT_TRUE(w && w->isEnabled()) << id;
    test::ClickControl(dlg, id);
  }
  // The link type by the keyboard, as the operator steps through the list.
  void ChooseType(int index) {
    auto* combo = qobject_cast<QComboBox*>(dlg.Control(kConnTypeCombo));
    ASSERT_NE(combo, nullptr);
    combo->setFocus();
    while (combo->currentIndex() != index)
      QTest::keyClick(dlg.windowHandle(), combo->currentIndex() < index ? Qt::Key_Down : Qt::Key_Up);
    ASSERT_EQ(g_nConnType.load(), index == 0 ? kConnNetwork : index == 1 ? kConnSerial : kConnWireless);
  }
  // Enabled: 1001, 1002, 1173, 1174.
  std::array<bool, 4> Buttons() const {
    return {ui::Enabled(kMainDlg, kSerialOpenButton), ui::Enabled(kMainDlg, kSerialCloseButton),
            ui::Enabled(kMainDlg, kNetConnectButton), ui::Enabled(kMainDlg, kNetDisconnectButton)};
  }
  // The log written since the mark.
  std::string LogSince(std::size_t mark) const { return dlg.LogText().substr(mark); }
};

using B = std::array<bool, 4>;

sensor::Bytes Scan(uint16_t base) {
  return sensor::OwnScanFrame(-4500, sensor::OwnStepCodeFor(541), sensor::SampleDistances(541, base));
}

TEST(ConnectionSession, LinksMadeSwitchedAndTakenDownOverAndOver) {
  Session s;
  ASSERT_NO_FATAL_FAILURE(s.Start());

  const std::string debugUp = kNetDebugConnectedText, dataUp = kNetDataConnectedText;
  const std::string downEither[] = {std::string(kNetDebugExitText) + kNetDataExitText,
                                    std::string(kNetDataExitText) + kNetDebugExitText};
  std::map<std::string, int> resources;
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE(round);
    // The network link: both ports connect, scans are counted, "断开" ends it.
    EXPECT_EQ(s.Buttons(), (B{false, false, true, true}));
    std::size_t mark = s.dlg.LogText().size();
    s.Click(kNetConnectButton);
    EXPECT_EQ(s.Buttons(), (B{false, false, false, true}));
    ASSERT_TRUE(ProcessUntil([] { return AppNetLink().DebugConnected() && AppNetLink().DataConnected(); }));
    ASSERT_TRUE(ProcessUntil([&] { return s.LogSince(mark) == debugUp + dataUp; })) << s.LogSince(mark);
    const uint64_t drawn = s.dlg.ScansDrawn();
    s.sensor.Send(sensor::Channel::Data, Scan(1000));
    ASSERT_TRUE(ProcessUntil([&] { return s.dlg.ScansDrawn() == drawn + 1; }));
    EXPECT_NE(ui::Text(kMainDlg, kScanCountWriteEdit), "0");
    // The type switched away and back while connected: the link runs on, "连接" stays off.
    s.ChooseType(1);
    EXPECT_EQ(s.Buttons(), (B{true, true, false, false}));
    s.ChooseType(0);
    EXPECT_EQ(s.Buttons(), (B{false, false, false, true}));
    EXPECT_TRUE(AppNetLink().DebugConnected());
    mark = s.dlg.LogText().size();
    s.Click(kNetDisconnectButton);
    test::ProcessPending();
    EXPECT_EQ(g_nLinkState.load(), kLinkDown);
    EXPECT_EQ(s.Buttons(), (B{false, false, true, true}));
    EXPECT_EQ(ui::Text(kMainDlg, kScanCountReadEdit), "0");
    EXPECT_EQ(ui::Text(kMainDlg, kScanCountWriteEdit), "0");
    const std::string down = s.LogSince(mark);
    EXPECT_TRUE(down == downEither[0] || down == downEither[1]) << down;

    // The serial port: on the wireless type in odd rounds, on the serial one in even.
    s.ChooseType(2);
    EXPECT_EQ(s.Buttons(), (B{true, true, false, false}));
    EXPECT_EQ(ui::Text(kMainDlg, kBaudCombo), "1382400");
    const bool wireless = round % 2 == 1;
    if (!wireless) {
      s.ChooseType(1);
      EXPECT_EQ(ui::Text(kMainDlg, kBaudCombo), "115200");
    }
    mark = s.dlg.LogText().size();
    s.Click(kSerialOpenButton);
    EXPECT_EQ(s.Buttons(), (B{false, true, false, false}));
    EXPECT_FALSE(ui::Enabled(kMainDlg, kBaudCombo));
    EXPECT_EQ(s.LogSince(mark), "打开串口成功\n串口监听线程创建成功\n");
    const uint64_t before = s.dlg.ScansDrawn();
    s.sensor.Send(sensor::Channel::Serial, Scan(2000));
    ASSERT_TRUE(ProcessUntil([&] { return s.dlg.ScansDrawn() == before + 1; }));
    // Switched to the network and on to the other serial type while open: the port stays
    // open at its rate, which the (disabled) baud list goes on showing; "打开" stays off.
    const std::string rate = std::to_string(g_nSerialBaud.load());
    EXPECT_EQ(ui::Text(kMainDlg, kBaudCombo), rate);
    s.ChooseType(0);
    EXPECT_EQ(s.Buttons(), (B{false, false, true, true}));
    s.ChooseType(wireless ? 1 : 2);
    EXPECT_EQ(s.Buttons(), (B{false, true, false, false}));
    EXPECT_TRUE(AppSerialPort().IsOpen());
    EXPECT_EQ(ui::Text(kMainDlg, kBaudCombo), rate);
    mark = s.dlg.LogText().size();
    s.Click(kSerialCloseButton);
    test::ProcessPending();
    EXPECT_EQ(s.LogSince(mark), std::string(kSerialListenExitText) + "关闭串口成功\n");
    EXPECT_EQ(s.Buttons(), (B{true, false, false, false}));
    EXPECT_TRUE(ui::Enabled(kMainDlg, kBaudCombo));
    EXPECT_EQ(g_nLinkState.load(), kLinkDown);
    // What the line carries while the port is closed is not read.
    s.sensor.Send(sensor::Channel::Serial, Scan(3000));
    s.ChooseType(0);

    if (round == 0) {
      // Every thread started once by now (the scan thread with the first link).
      test::ProcessPending();
      resources = test::ProcessResources();
    }
  }
  test::ProcessPending();
  // No descriptor and no thread more than after the first round.
  EXPECT_EQ(test::ProcessResources(), resources);
  s.dlg.Shutdown();
  g_nDebugPort.store(4002);
  g_nConnType = kConnNetwork;
}

// A port whose node lies in a folder of /dev (sysfs writes its "/" as "!"), here the
// sensor's pseudo-terminal /dev/pts/N: the port list's timer offers it as it appears,
// and picked and opened it links like any other port.
TEST(ConnectionSession, APortInAFolderOfDevIsListedAndOpens) {
  test::TempDir sys;
  std::filesystem::create_directories(sys / "class/tty");
  Session s(sys.Path().string());
  ASSERT_TRUE(s.sensor.StartPty());
  ASSERT_TRUE(s.dlg.Create());
  s.dlg.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&s.dlg));
  const std::string name = s.sensor.PtyPath().substr(std::string("/dev/").size());
  std::string node = name;
  std::replace(node.begin(), node.end(), '/', '!');
  std::filesystem::create_directories(sys / ("class/tty/" + node + "/device"));
  ASSERT_TRUE(ProcessUntil([&] { return !s.dlg.Entries(kSerialPortCombo).empty(); }));
  EXPECT_EQ(s.dlg.Entries(kSerialPortCombo), std::vector<std::string>{name + " #" + name});

  s.ChooseType(1);
  test::PickEntry(&s.dlg, qobject_cast<QComboBox*>(s.dlg.Control(kSerialPortCombo)), 0);
  std::size_t mark = s.dlg.LogText().size();
  s.Click(kSerialOpenButton);
  EXPECT_EQ(s.LogSince(mark), "打开串口成功\n串口监听线程创建成功\n");
  EXPECT_EQ(s.Buttons(), (B{false, true, false, false}));
  mark = s.dlg.LogText().size();
  s.Click(1160);  // "读取软件版本号", answered over the line
  EXPECT_TRUE(ProcessUntil([&] { return s.LogSince(mark) == "\n开始读取软件版本号\n读取的软件版本号为:V1.0.3\n"; }))
      << s.LogSince(mark);
  s.Click(kSerialCloseButton);
  s.dlg.Shutdown();
  g_nConnType = kConnNetwork;
}

// The sensor misbehaves under a link made through the window: it closes both
// connections, resets them, goes away and comes back on the same ports; its serial
// side is pulled out while it streams and comes back as a new port. Each time the panel
// keeps showing the link as it is, the log says what happened in the link's own lines,
// and the operator gets a working link back (a version query answered) without
// restarting; nothing stays behind.
TEST(ConnectionSession, TheLinkComesBackWhateverTheSensorDoes) {
  Session s;
  ASSERT_NO_FATAL_FAILURE(s.Start());
  const auto bothUp = [] { return AppNetLink().DebugConnected() && AppNetLink().DataConnected(); };
  const auto answered = [&]() -> testing::AssertionResult {
    const std::size_t mark = s.dlg.LogText().size();
    s.Click(1160);  // "读取软件版本号"
    if (ProcessUntil([&] { return s.LogSince(mark) == "\n开始读取软件版本号\n读取的软件版本号为:V1.0.3\n"; }))
      return testing::AssertionSuccess();
    return testing::AssertionFailure() << s.LogSince(mark);
  };
  // Every thread and descriptor of a link that came and went, as the baseline.
  s.Click(kNetConnectButton);
  ASSERT_TRUE(ProcessUntil(bothUp));
  s.Click(kNetDisconnectButton);
  test::ProcessPending();
  // The sensor's new pseudo-terminal may have another number: its side is counted by kind.
  const auto held = [] {
    std::map<std::string, int> r;
    for (const auto& [what, n] : test::ProcessResources())
      r[what.rfind("fd /dev/pts/", 0) == 0 ? "fd /dev/pts/*" : what] += n;
    return r;
  };
  const std::map<std::string, int> resources = held();

  std::size_t mark = s.dlg.LogText().size();
  s.Click(kNetConnectButton);
  ASSERT_TRUE(ProcessUntil([&] { return s.LogSince(mark) == std::string(kNetDebugConnectedText) + kNetDataConnectedText; }));
  s.sensor.Stream(sensor::Channel::Data, sensor::StreamKind::Own, 100);
  for (const bool reset : {false, true}) {
    SCOPED_TRACE(reset ? "reset" : "closed");
    mark = s.dlg.LogText().size();
    s.sensor.EndConnections(reset);
    // Each port's closing is logged, then its connection made again at once.
    const auto after = [&](const char* first, const char* then) {
      const std::string since = s.LogSince(mark);
      const std::size_t at = since.find(first);
      return at != std::string::npos && since.find(then, at) != std::string::npos;
    };
    ASSERT_TRUE(ProcessUntil([&] {
      return after(kNetDebugClosedText, kNetDebugConnectedText) && after(kNetDataClosedText, kNetDataConnectedText);
    })) << s.LogSince(mark);
    EXPECT_EQ(s.Buttons(), (B{false, false, false, true}));
    EXPECT_EQ(g_nLinkState.load(), kLinkUp);
    ASSERT_TRUE(ProcessUntil(bothUp));
    EXPECT_TRUE(answered());
    const uint64_t drawn = s.dlg.ScansDrawn();
    EXPECT_TRUE(ProcessUntil([&] { return s.dlg.ScansDrawn() > drawn; }));
  }
  // Gone: every attempt is logged with its time; back on the same ports: connected again.
  mark = s.dlg.LogText().size();
  s.sensor.DropLink();
  ASSERT_TRUE(ProcessUntil([&] { return s.LogSince(mark).find("\n调试端口，重连时间：") != std::string::npos; }));
  EXPECT_EQ(s.Buttons(), (B{false, false, false, true}));
  ASSERT_TRUE(s.sensor.RestoreLink());
  ASSERT_TRUE(ProcessUntil([&] {
    const std::string since = s.LogSince(mark);
    return since.find(kNetDebugConnectedText) != std::string::npos && since.find(kNetDataConnectedText) != std::string::npos;
  }, 10000)) << s.LogSince(mark);
  EXPECT_TRUE(answered());
  s.sensor.Stream(sensor::Channel::Data, sensor::StreamKind::Own, 0);
  s.Click(kNetDisconnectButton);
  test::ProcessPending();
  EXPECT_EQ(held(), resources);

  // The serial port: the sensor's side goes away while it streams. Sends fail; "关闭"
  // takes the port down as ever, and the sensor's new port opens and answers.
  s.ChooseType(1);
  s.Click(kSerialOpenButton);
  s.sensor.Stream(sensor::Channel::Serial, sensor::StreamKind::Own, 100);
  const uint64_t drawn = s.dlg.ScansDrawn();
  ASSERT_TRUE(ProcessUntil([&] { return s.dlg.ScansDrawn() > drawn + 2; }));
  s.sensor.HangUpPty();
  mark = s.dlg.LogText().size();
  s.Click(1160);
  EXPECT_EQ(s.LogSince(mark), "\n开始读取软件版本号\n读取软件版本号发送失败\n:设备未打开\n");
  EXPECT_EQ(s.Buttons(), (B{false, true, false, false}));
  mark = s.dlg.LogText().size();
  s.Click(kSerialCloseButton);
  test::ProcessPending();
  EXPECT_EQ(s.LogSince(mark), std::string(kSerialListenExitText) + "关闭串口成功\n");
  ASSERT_TRUE(s.sensor.StartPty());
  s.OfferPty();
  mark = s.dlg.LogText().size();
  s.Click(kSerialOpenButton);
  EXPECT_EQ(s.LogSince(mark), "打开串口成功\n串口监听线程创建成功\n");
  EXPECT_TRUE(answered());
  s.sensor.Stream(sensor::Channel::Serial, sensor::StreamKind::Own, 0);
  s.Click(kSerialCloseButton);
  s.ChooseType(0);
  test::ProcessPending();
  EXPECT_EQ(held(), resources);
  s.dlg.Shutdown();
  g_nDebugPort.store(4002);
  g_nConnType = kConnNetwork;
}

// A firmware update started from the running window whose link is reset after three
// blocks: the pass ends as a failure, "退出" closes the dialog, and the window goes on
// as before: the link made again by itself, "断开" the only panel button on, a query
// answered, scans drawn.
TEST(ConnectionSession, TheWindowGoesOnAfterAnUpdateWhoseLinkFailed) {
  test::ScriptedBoxes boxes;
  Session s;
  ASSERT_NO_FATAL_FAILURE(s.Start());
  test::TempDir dir;
  const std::string image = (dir / "APD_Power.bin").string();
  {
    const std::vector<char> bytes(5000, 0x33);  // five blocks
    std::ofstream(image, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
  }
  const auto bothUp = [] { return AppNetLink().DebugConnected() && AppNetLink().DataConnected(); };
  s.Click(kNetConnectButton);
  ASSERT_TRUE(ProcessUntil(bothUp));
  s.sensor.Stream(sensor::Channel::Data, sensor::StreamKind::Own, 100);

  sensor::UpdateScript script;
  script.blockReplies.assign(3, sensor::Bytes{kXmAck});
  script.silentBlocks = true;
  std::optional<sensor::UpdateMode> mode;
  mode.emplace(s.sensor, script);
  boxes.ui.QueuePath(image);
  bool ended = false, closed = false;
  QTimer::singleShot(0, [&] {
    auto* dlg = dynamic_cast<SoftUpdateDlg*>(Dialog::Find(kUpdateDlg));
    ASSERT_TRUE(dlg && dlg->IsOpen());
    test::ClickControl(*dlg, upd::kBtnUpgrade);
    EXPECT_TRUE(ProcessUntil([&] { return mode->Blocks().size() >= 4; }));
    s.sensor.EndConnections(true);
    ended = ProcessUntil([&] { return !dlg->PassRunning(); }, 15000);
    test::ProcessPending();
    test::ClickControl(*dlg, upd::kBtnExit);
    closed = !dlg->IsOpen();
    if (!closed) {
      dlg->Worker().Stop();
      dlg->EndDialog(kIdCancel);
    }
  });
  s.Click(1259);  // "软件升级": returns once the dialog has closed
  EXPECT_TRUE(ended);
  EXPECT_TRUE(closed);
  const auto asked = boxes.ui.Asked();
  ASSERT_EQ(asked.size(), 2u);  // the file choice, then the failure
  EXPECT_EQ(asked[1].text.rfind("更新程序失败，", 0), 0u) << asked[1].text;
  mode.reset();

  EXPECT_EQ(g_bUpdateNetRx.load(), 0);
  EXPECT_EQ(s.Buttons(), (B{false, false, false, true}));
  EXPECT_EQ(g_nLinkState.load(), kLinkUp);
  ASSERT_TRUE(ProcessUntil(bothUp));
  const std::size_t mark = s.dlg.LogText().size();
  s.Click(1160);  // "读取软件版本号"
  EXPECT_TRUE(ProcessUntil([&] { return s.LogSince(mark) == "\n开始读取软件版本号\n读取的软件版本号为:V1.0.3\n"; }))
      << s.LogSince(mark);
  const uint64_t drawn = s.dlg.ScansDrawn();
  EXPECT_TRUE(ProcessUntil([&] { return s.dlg.ScansDrawn() > drawn + 2; }));
  s.sensor.Stream(sensor::Channel::Data, sensor::StreamKind::Own, 0);
  s.Click(kNetDisconnectButton);
  test::ProcessPending();
  s.dlg.Shutdown();
  g_nDebugPort.store(4002);
}

}  // namespace
}  // namespace vesko
