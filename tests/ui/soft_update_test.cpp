// The software-upgrade dialog: its template, the launcher's refusals, a whole update of
// a 300 KB image over TCP to the test sensor, one over the serial line after a pass closed
// midway, no "退出" while a pass runs, and a pass ended by the close box, Escape or the
// program's exit.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <unistd.h>

#include "dialogs/update/SoftUpdateTemplate.h"
#include "console/QuitSignals.h"
#include "console/VeskoDlg.h"
#include "dialogs/update/ui/SoftUpdateDlg.h"
#include "link/LinkActions.h"
#include "link/NetLink.h"
#include "platform/ui/ControlAccess.h"
#include "platform/ui/UiServices.h"
#include "protocol/Shared.h"
#include "tests/core/RecordingSinks.h"
#include "tests/core/TempDir.h"
#include "tests/sensor/Recorders.h"
#include "tests/sensor/TestSensor.h"
#include "tests/sensor/UpdateMode.h"
#include "tests/ui/ClickControl.h"
#include "tests/ui/FastWindow.h"
#include "tests/ui/ProcessResources.h"
#include "tests/ui/UiTestUtil.h"

using namespace vesko;
using namespace vesko::sensor;
using namespace vesko::test;
using namespace std::chrono_literals;

namespace {

TEST(SoftUpdateTemplateTest, ControlsInTemplateOrder) {
  const DialogTemplate& t = SoftUpdateTemplate();
  EXPECT_EQ(t.id, 134);
  EXPECT_EQ(t.caption, "软件升级界面");
  EXPECT_EQ(t.width, 267);
  EXPECT_EQ(t.height, 187);
  const int ids[] = {-1, -1, upd::kEditPath, upd::kRadioNewPath, upd::kRadioKeepPath, upd::kBtnUpgrade, -1,
                     upd::kRadioSoftCore, upd::kBtnExit, upd::kEditStatus, upd::kProgress};
  ASSERT_EQ(t.controls.size(), std::size(ids));
  for (std::size_t i = 0; i < t.controls.size(); ++i) EXPECT_EQ(t.controls[i].id, ids[i]) << i;
  EXPECT_EQ(t.Find(1165)->rect.w, 165);
  EXPECT_EQ(t.Find(1168)->caption, "软件升级");
  EXPECT_EQ(t.Find(1258)->caption, "退出");
  EXPECT_FALSE(t.Find(1169)->visible);
  for (const auto& c : t.controls) {
    if (c.id == 1169) continue;
    EXPECT_TRUE(c.visible && c.enabled) << c.id;
  }
}

// The status line shows each verdict of a pass whole, in the dialog's font: cut off, it
// showed the end of the text and hid its start ("传输完毕，请勿断电" of the wait for the
// sensor's verdict).
TEST(SoftUpdateDlgTest, EveryVerdictShowsWholeInTheStatusLine) {
  SoftUpdateDlg dlg;
  ASSERT_TRUE(dlg.Create());
  auto* status = dlg.ControlAs<QLineEdit>(upd::kEditStatus);
  ASSERT_NE(status, nullptr);
  QStyleOptionFrame o;
  o.initFrom(status);
  o.lineWidth = status->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &o, status);
  // QLineEdit keeps two pixels clear on either side of its contents.
  const int room = status->style()->subElementRect(QStyle::SE_LineEditContents, &o, status).width() - 4;
  const QFontMetrics fm(status->font());
  for (const char* text : {kUpdWaitingText, kUpdWrittenText, kUpdNotWrittenText, kUpdTimedOutText}) {
    dlg.SetText(upd::kEditStatus, text);
    // A line break shows as a blank.
    const QString shown = status->text().replace(QLatin1Char('\n'), QLatin1Char(' '));
    EXPECT_EQ(shown.trimmed().toStdString() + "\n", text);
    EXPECT_LE(fm.horizontalAdvance(shown), room) << text;
  }
  dlg.EndDialog(kIdCancel);
}

struct ScriptedUiScope {
  ScriptedUi ui;
  ScriptedUiScope() { SetAppUi(&ui); }
  ~ScriptedUiScope() {
    // The update's events are left as the program's start-up makes them: set.
    for (auto name : {kEvtUpdateSoft, kEvtStrobeUpdateState, kEvtUpdateSuccess})
      if (auto e = OpenNamedEvent(name)) e->Set();
    SetAppUi(nullptr);
  }
};

// "退出" clicked in the window; false when the dialog stayed open (it is then closed from
// here, so that the test ends).
bool ClickExit(SoftUpdateDlg& dlg) {
  ClickControl(dlg, upd::kBtnExit);
  if (!dlg.IsOpen()) return true;
  dlg.EndDialog(kIdCancel);
  return false;
}

TEST(SoftUpdateDlgTest, LauncherRefusesWithoutADeviceOrOnWireless) {
  ScriptedUiScope scripted;
  SoftUpdateDlg dlg;
  g_bCmdThreadRun = 0;
  EXPECT_TRUE(dlg.Launch());
  g_bCmdThreadRun = 1;
  g_nConnType = kConnWireless;
  EXPECT_TRUE(dlg.Launch());
  g_nConnType = kConnNetwork;
  g_bCmdThreadRun = 0;
  const auto asked = scripted.ui.Asked();
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[0].text, "请首先连接设备\n");
  EXPECT_EQ(asked[1].text, "程序更新暂不支持无线方式!!");
  EXPECT_FALSE(dlg.IsOpen());
  EXPECT_FALSE(dlg.Worker().Running());
}

// The program's link (SendFrame over the network link) to the test sensor.
struct LinkedSensor {
  TestSensor sensor;
  std::filesystem::path dir = std::filesystem::temp_directory_path() / ("vesko_upd_ui_" + std::to_string(::getpid()));
  LinkedSensor() {
    std::filesystem::create_directories(dir);
    EXPECT_TRUE(sensor.StartTcp());
    g_nConnType = kConnNetwork;
    g_bCmdThreadRun = 1;
    EXPECT_EQ(AppNetLink().Connect(NetConfig{"127.0.0.1", sensor.DebugPort(), sensor.DataPort(), true, false}),
              kNetStarted);
    EXPECT_TRUE(sensor.WaitForConnections(true, false, 5s));
    EXPECT_TRUE(ProcessUntil([] { return AppNetLink().DebugConnected(); }));
  }
  ~LinkedSensor() {
    AppNetLink().Disconnect();
    g_bCmdThreadRun = 0;
    g_bUpdateNetRx = 0;
    std::filesystem::remove_all(dir);
  }
  std::string Image(const std::string& name, std::size_t size) {
    std::vector<char> bytes(size);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = char(i * 13);
    const auto p = dir / name;
    std::ofstream(p, std::ios::binary).write(bytes.data(), std::streamsize(size));
    return p.string();
  }
};

TEST(SoftUpdateDlgTest, UpdatesA300KImageOverTcp) {
  ScriptedUiScope scripted;
  LinkedSensor rig;
  UpdateMode mode(rig.sensor);
  scripted.ui.QueuePath(rig.Image("SAVE_CTRL_APP_300K.bin", 300 * 1024));
  UpdateExchange::Options o;
  o.startPause = 1ms;
  SoftUpdateDlg dlg(nullptr, o);
  long long ms = -1;
  int position = -1, maximum = -1;
  std::string status;
  QTimer::singleShot(0, [&] {
    EXPECT_TRUE(dlg.Checked(upd::kRadioNewPath));
    const auto started = std::chrono::steady_clock::now();
    ClickControl(dlg, upd::kBtnUpgrade);
    const bool done = ProcessUntil([&] { return !dlg.PassRunning(); }, 20000);
    ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count();
    EXPECT_TRUE(done);
    ProcessPending();
    status = dlg.Text(upd::kEditStatus);
    position = ui::Position(kUpdateDlg, upd::kProgress);
    maximum = ui::Value(kUpdateDlg, upd::kProgress)->rangeMax;
    EXPECT_TRUE(dlg.Enabled(upd::kBtnUpgrade));
    EXPECT_TRUE(dlg.Enabled(upd::kBtnExit));
    EXPECT_TRUE(ClickExit(dlg));
  });
  EXPECT_TRUE(dlg.Launch());
  std::fprintf(stderr, "300 KB image: %lld ms from the press to the verdict\n", ms);
  EXPECT_EQ(status, "本次更新程序成功，设备请重新上电O(∩_∩)O！\n");
  EXPECT_EQ(maximum, 300);
  EXPECT_EQ(position, 300);
  EXPECT_EQ(mode.Blocks().size(), 300u);
  EXPECT_EQ(mode.Image().size(), 300u * 1024);
  EXPECT_TRUE(scripted.ui.Asked().size() == 1 && scripted.ui.Asked()[0].kind == "open");
  EXPECT_FALSE(dlg.Worker().Running());  // joined once the dialog closed
}

// The status line tells the outcome of the pass under way, never an earlier one: a
// second pass that fails does not go on showing the first one's success.
TEST(SoftUpdateDlgTest, ANewPassDoesNotShowTheLastOnesVerdict) {
  ScriptedUiScope scripted;
  LinkedSensor rig;
  UpdateMode mode(rig.sensor);
  scripted.ui.QueuePath(rig.Image("APD_Power.bin", 2000));
  scripted.ui.QueuePath(rig.Image("APD_Power.BIN", 2000));  // refused by its name
  UpdateExchange::Options o;
  o.startPause = 1ms;
  SoftUpdateDlg dlg(nullptr, o);
  std::string first, second;
  QTimer::singleShot(0, [&] {
    ClickControl(dlg, upd::kBtnUpgrade);
    EXPECT_TRUE(ProcessUntil([&] { return !dlg.PassRunning(); }, 20000));
    ProcessPending();
    first = dlg.Text(upd::kEditStatus);
    ClickControl(dlg, upd::kBtnUpgrade);
    EXPECT_TRUE(ProcessUntil([&] { return !dlg.PassRunning(); }, 20000));
    ProcessPending();
    second = dlg.Text(upd::kEditStatus);
    EXPECT_TRUE(ClickExit(dlg));
  });
  EXPECT_TRUE(dlg.Launch());
  EXPECT_EQ(first, kUpdWrittenText);
  EXPECT_EQ(second, "");
  const auto asked = scripted.ui.Asked();
  ASSERT_EQ(asked.size(), 3u);  // two file choices, then the refusal
  EXPECT_EQ(asked[2].text, kUpdBadNameText);
  EXPECT_EQ(mode.ControlFrames().size(), 2u);  // the second pass sent nothing
}

// The main log, recorded.
struct LogScope {
  RecordingLog log;
  LogScope() { SetAppLog(&log); }
  ~LogScope() { SetAppLog(nullptr); }
  int Count(const char* text) const {
    int n = 0;
    for (const LogLine& l : log.Lines()) n += l.target == LogTarget::Main && l.text == text;
    return n;
  }
};

bool EndsWith(const Bytes& got, const Bytes& end) {
  return got.size() >= end.size() && std::equal(end.begin(), end.end(), got.end() - end.size());
}

// How the operator closes the dialog, through the window system: the close box is the
// platform window's close event, Escape a key pressed in the window.
enum class Way { CloseBox, Escape };
void CloseByWindow(Dialog& dlg, Way way) {
  QWindow* window = dlg.windowHandle();
  ASSERT_NE(window, nullptr);
  if (way == Way::CloseBox) {
    window->close();
  } else {
    QTest::keyClick(window, Qt::Key_Escape);
  }
}

// A sensor that asks for the same block again and again keeps the pass going without
// end; the close box and Escape still close the dialog. The pass ends the way the
// exchange's other aborts do: three CAN bytes right behind the block the sensor was
// sent, no EOT, and one line in the main log; no message box, the taps off, the worker
// joined.
TEST(SoftUpdateDlgTest, TheCloseBoxOrEscapeEndsAPassThatDoesNotEnd) {
  for (Way way : {Way::CloseBox, Way::Escape}) {
    SCOPED_TRACE(way == Way::CloseBox ? "close box" : "escape");
    ScriptedUiScope scripted;
    LogScope log;
    LinkedSensor rig;
    UpdateScript s;
    s.blockReplies.assign(100000, Bytes{kXmNak});
    UpdateMode mode(rig.sensor, s);
    scripted.ui.QueuePath(rig.Image("APD_Power.bin", 3000));
    UpdateExchange::Options o;
    o.startPause = 1ms;
    SoftUpdateDlg dlg(nullptr, o);
    bool openAfterClosing = true;
    QTimer::singleShot(0, [&] {
      ClickControl(dlg, upd::kBtnUpgrade);
      EXPECT_TRUE(ProcessUntil([&] { return mode.Blocks().size() >= 3; }, 5000));
      CloseByWindow(dlg, way);
      openAfterClosing = dlg.IsOpen();
      if (openAfterClosing) {  // refused: end the pass from here, so the test can end
        dlg.Worker().Stop();
        ProcessUntil([&] { return !dlg.PassRunning(); }, 5000);
        dlg.Send(Event::Clicked, upd::kBtnExit);
      }
    });
    EXPECT_TRUE(dlg.Launch());
    EXPECT_FALSE(openAfterClosing);
    EXPECT_FALSE(dlg.Worker().Running());
    EXPECT_FALSE(dlg.PassRunning());
    EXPECT_EQ(g_bUpdateNetRx.load(), 0);
    const auto asked = scripted.ui.Asked();
    ASSERT_EQ(asked.size(), 1u);  // the file choice; no message box
    EXPECT_EQ(asked[0].kind, "open");

    EXPECT_TRUE(Eventually([&] { return mode.Cancels() == 3; }));
    ASSERT_FALSE(mode.Blocks().empty());
    Bytes tail = mode.Blocks().back();
    tail.insert(tail.end(), 3, kXmCan);
    EXPECT_TRUE(EndsWith(rig.sensor.ReceivedBytes(Channel::Debug), tail));
    EXPECT_EQ(mode.Eots(), 0);
    EXPECT_EQ(log.Count(kUpdCancelledText), 1);
    EXPECT_EQ(log.Count(kUpdVerdictNotAwaitedText), 0);
  }
}

// Closed while the pass waits for the verdict: the transfer is complete, so the sensor
// gets nothing more (the sentinel sent afterwards comes right behind the EOT), and the
// main log says the verdict was not awaited.
TEST(SoftUpdateDlgTest, ClosingInTheVerdictWaitSaysTheVerdictWasNotAwaited) {
  ScriptedUiScope scripted;
  LogScope log;
  LinkedSensor rig;
  UpdateScript s;
  s.holdVerdict = true;  // never sent
  UpdateMode mode(rig.sensor, s);
  scripted.ui.QueuePath(rig.Image("APD_Power.bin", 3000));
  UpdateExchange::Options o;
  o.startPause = 1ms;
  SoftUpdateDlg dlg(nullptr, o);
  QTimer::singleShot(0, [&] {
    ClickControl(dlg, upd::kBtnUpgrade);
    EXPECT_TRUE(ProcessUntil([&] { return dlg.Text(upd::kEditStatus) == kUpdWaitingText; }, 5000));
    CloseByWindow(dlg, Way::Escape);
    if (dlg.IsOpen()) {
      ADD_FAILURE() << "still open";
      dlg.Worker().Stop();
      dlg.EndDialog(kIdCancel);
    }
  });
  EXPECT_TRUE(dlg.Launch());
  EXPECT_FALSE(dlg.Worker().Running());
  EXPECT_EQ(mode.Eots(), 1);
  const Bytes sentinel = Frame(0x01, 0x01, {0x5E});
  ASSERT_EQ(AppNetLink().SendDebug(sentinel.data(), uint32_t(sentinel.size())), 0);
  ASSERT_TRUE(Eventually([&] { return EndsWith(rig.sensor.ReceivedBytes(Channel::Debug), sentinel); }));
  Bytes tail{kXmEot};
  tail.insert(tail.end(), sentinel.begin(), sentinel.end());
  EXPECT_TRUE(EndsWith(rig.sensor.ReceivedBytes(Channel::Debug), tail));
  EXPECT_EQ(mode.Cancels(), 0);
  EXPECT_EQ(log.Count(kUpdVerdictNotAwaitedText), 1);
  EXPECT_EQ(log.Count(kUpdCancelledText), 0);
  EXPECT_EQ(scripted.ui.Asked().size(), 1u);  // the file choice; no message box
}

// Waits for the pass to end; the status line as it then shows.
std::string StatusAfterPass(SoftUpdateDlg& dlg) {
  EXPECT_TRUE(ProcessUntil([&] { return !dlg.PassRunning(); }, 10000)) << "the pass did not end";
  ProcessPending();
  return dlg.Text(upd::kEditStatus);
}

// The sensor rebooting in the verdict wait with a frame half sent: the connection
// closes behind the half frame, the link dials again, and the verdict comes on the new
// connection. It is taken, as the link's own receiver takes a new connection's frames
// afresh; continuing the half frame with it lost it, and the pass said it timed out.
TEST(SoftUpdateDlgTest, AVerdictOnANewConnectionDoesNotContinueAHalfFrame) {
  ScriptedUiScope scripted;
  LinkedSensor rig;
  UpdateScript s;
  s.holdVerdict = true;
  UpdateMode mode(rig.sensor, s);
  scripted.ui.QueuePath(rig.Image("APD_Power.bin", 3000));
  UpdateExchange::Options o;
  o.startPause = 1ms;
  o.verdictWait = 3000ms;
  SoftUpdateDlg dlg(nullptr, o);
  std::string status;
  QTimer::singleShot(0, [&] {
    ClickControl(dlg, upd::kBtnUpgrade);
    EXPECT_TRUE(ProcessUntil([&] { return dlg.Text(upd::kEditStatus) == kUpdWaitingText; }));
    Bytes half = Frame(0xDC, 0x01, Bytes(60, 0x11));
    half.resize(20);
    rig.sensor.Send(Channel::Debug, half);
    rig.sensor.EndConnections(false);
    EXPECT_TRUE(ProcessUntil([&] { return rig.sensor.Accepted(Channel::Debug) == 2 && AppNetLink().DebugConnected(); }));
    EXPECT_TRUE(mode.ReleaseVerdict());
    status = StatusAfterPass(dlg);
    EXPECT_TRUE(ClickExit(dlg));
  });
  EXPECT_TRUE(dlg.Launch());
  EXPECT_EQ(status, kUpdWrittenText);
}

// The program's serial link to the sensor's pseudo-terminal, opened as the connection
// panel opens it.
void OpenSerialLink(TestSensor& sensor) {
  ASSERT_TRUE(sensor.StartPty());
  ASSERT_EQ(PanelOpenSerial(sensor.PtyPath() + " #Pseudo terminal", "115200"), PanelResult::Done);
  g_nConnType = kConnSerial;
  g_bCmdThreadRun = 1;
}

// The program's way out while a pass runs mid-transfer: the sensor gets its three CAN
// bytes before the link closes, and the main log keeps the line. So it is with the
// upgrade dialog open over the main window, and with the dialog closed just before in
// the same turn (as "--screenshot" closes the child dialogs and then leaves), its modal
// loop and worker not yet ended.
// The operator's session over the serial line: a pass closed by the close box midway,
// the dialog opened again and a whole pass started with "保持上次路径" clicked in the
// window. The image goes over whole, the bar is full, the status tells the verdict, both
// buttons are enabled again, and the line carries frames to the dispatcher again.
TEST(SoftUpdateDlgTest, OverTheSerialLineAPassAfterOneClosedMidwayRunsWhole) {
  ScriptedUiScope scripted;
  LogScope log;
  TestSensor sensor;
  ASSERT_NO_FATAL_FAILURE(OpenSerialLink(sensor));
  const auto dir = std::filesystem::temp_directory_path() / ("vesko_upd_serial_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const auto path = (dir / "WIRE_CTRL_APP.bin").string();
  std::vector<char> bytes(5 * 1024 + 100);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = char(i * 7);
  std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
  scripted.ui.QueuePath(path);
  UpdateExchange::Options o;
  o.startPause = 1ms;
  SoftUpdateDlg dlg(nullptr, o);

  std::optional<UpdateMode> mode;
  UpdateScript endless;
  endless.blockReplies.assign(100000, Bytes{kXmNak});
  mode.emplace(sensor, endless);
  QTimer::singleShot(0, [&] {
    ClickControl(dlg, upd::kBtnUpgrade);
    EXPECT_TRUE(ProcessUntil([&] { return mode->Blocks().size() >= 3; }, 5000));
    CloseByWindow(dlg, Way::CloseBox);
  });
  EXPECT_TRUE(dlg.Launch());
  // The event loop turns before the operator can open the dialog again: what the closed
  // pass still had queued for it (its path, its status) goes with the closed showing.
  ProcessPending();
  EXPECT_TRUE(Eventually([&] { return mode->Cancels() == 3; }));
  EXPECT_EQ(g_bUpdateSerialRx.load(), 0);
  mode.reset();

  mode.emplace(sensor);
  std::string status, shownPath;
  int position = -1, maximum = -1;
  bool upgradeEnabled = false, exitEnabled = false;
  QTimer::singleShot(0, [&] {
    ClickControl(dlg, upd::kRadioKeepPath);
    EXPECT_TRUE(dlg.Checked(upd::kRadioKeepPath));
    EXPECT_FALSE(dlg.Checked(upd::kRadioNewPath));
    ClickControl(dlg, upd::kBtnUpgrade);
    EXPECT_TRUE(ProcessUntil([&] { return !dlg.PassRunning(); }, 20000));
    ProcessPending();
    status = dlg.Text(upd::kEditStatus);
    shownPath = dlg.Text(upd::kEditPath);
    position = dlg.Position(upd::kProgress);
    maximum = ui::Value(kUpdateDlg, upd::kProgress)->rangeMax;
    upgradeEnabled = dlg.Enabled(upd::kBtnUpgrade);
    exitEnabled = dlg.Enabled(upd::kBtnExit);
    EXPECT_TRUE(ClickExit(dlg));
  });
  EXPECT_TRUE(dlg.Launch());
  EXPECT_EQ(status, "本次更新程序成功，设备请重新上电O(∩_∩)O！\n");
  EXPECT_EQ(shownPath, "");  // the kept path is not shown again
  EXPECT_EQ(maximum, 6);
  EXPECT_EQ(position, 6);
  EXPECT_TRUE(upgradeEnabled && exitEnabled);
  EXPECT_EQ(mode->Blocks().size(), 6u);
  EXPECT_EQ(mode->Eots(), 1);
  EXPECT_TRUE(mode->Image().size() >= bytes.size() &&
              std::equal(bytes.begin(), bytes.end(), mode->Image().begin(),
                         [](char a, uint8_t b) { return uint8_t(a) == b; }));
  const auto asked = scripted.ui.Asked();
  ASSERT_EQ(asked.size(), 1u);  // one file choice, no message box
  EXPECT_EQ(log.Count(kUpdCancelledText), 1);
  EXPECT_EQ(g_bUpdateSerialRx.load(), 0);

  // The line is back to frames: an acknowledgement from the sensor reaches the dispatcher.
  const auto ack = CreateNamedEvent(kEvtStrobeUpdateState, true);
  ack->Reset();
  sensor.Send(Channel::Serial, Frame(kCmdUpdateReply, 1, {0x00}));
  EXPECT_TRUE(Eventually([&] { return ack->IsSet(); }));

  mode.reset();
  PanelCloseSerial();
  g_bCmdThreadRun = 0;
  g_nConnType = kConnNetwork;
  std::filesystem::remove_all(dir);
}

// The program's window over a linked sensor that asks for the same block again and again,
// the file choice answered with an image: a pass started in it runs until it is ended.
struct EndlessPassInWindow {
  static CVeskoDlg::Options Fast() {
    CVeskoDlg::Options options;
    options.replyPause = 0ms;
    options.discovery = &test::LoopbackDiscovery();
    return options;
  }
  static UpdateScript Endless() {
    UpdateScript s;
    s.blockReplies.assign(100000, Bytes{kXmNak});
    return s;
  }
  ScriptedUiScope scripted;
  CVeskoDlg main{Fast()};
  bool created = main.Create();  // before the link, as the program has it
  LinkedSensor rig;
  UpdateMode mode{rig.sensor, Endless()};
  EndlessPassInWindow() { scripted.ui.QueuePath(rig.Image("APD_Power.bin", 3000)); }
};

// The program's way out, taken by "退出" or the close box, or by SIGTERM (the session's
// logout), SIGINT (Ctrl+C in the terminal) or SIGHUP (the terminal closed), cancels a pass
// mid-transfer with the sensor. A closed terminal may send its SIGHUP twice (the shell
// passes its own on to its jobs, and the system sends one more when the shell has gone):
// the second one does not cut the way out short.
TEST(SoftUpdateDlgTest, TheProgramsExitCancelsAPassMidTransfer) {
  struct Case {
    const char* name;
    bool closedFirst;  // the dialog closed just before
    int signal;        // the way out comes as this signal; 0: called
    int times = 1;     // the signal sent this many times in a row
  } cases[] = {
      {"dialog open", false, 0},
      {"dialog closed just before", true, 0},
      {"SIGTERM", false, SIGTERM},
      {"SIGINT", false, SIGINT},
      {"SIGHUP", false, SIGHUP},
      {"SIGHUP twice", false, SIGHUP, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EndlessPassInWindow w;
    ASSERT_TRUE(w.created);
    CVeskoDlg& main = w.main;
    LinkedSensor& rig = w.rig;
    UpdateMode& mode = w.mode;
    QuitSignals quitSignals(main);

    bool openAfterExit = true;
    QTimer::singleShot(0, [&] {
      auto* dlg = dynamic_cast<SoftUpdateDlg*>(Dialog::Find(kUpdateDlg));
      ASSERT_TRUE(dlg && dlg->IsOpen());
      ClickControl(*dlg, upd::kBtnUpgrade);
      EXPECT_TRUE(ProcessUntil([&] { return mode.Blocks().size() >= 3; }, 5000));
      if (c.closedFirst) dlg->EndDialog(kIdCancel);
      if (c.signal != 0) {
        for (int n = 0; n < c.times; ++n) ::kill(::getpid(), c.signal);
        EXPECT_TRUE(ProcessUntil([&] { return main.IsShutDown(); }, 5000));
      } else {
        main.Shutdown();
      }
      openAfterExit = dlg->IsOpen();
      if (openAfterExit) {  // left open: end it from here, so the test can end
        dlg->Worker().Stop();
        dlg->EndDialog(kIdCancel);
      }
    });
    ASSERT_TRUE(main.Send(Event::Clicked, 1259));  // "软件升级": returns once the dialog has closed
    EXPECT_FALSE(openAfterExit);
    EXPECT_EQ(quitSignals.Received(), c.signal);
    EXPECT_TRUE(Eventually([&] { return mode.Cancels() == 3; }));
    ASSERT_FALSE(mode.Blocks().empty());
    Bytes tail = mode.Blocks().back();
    tail.insert(tail.end(), 3, kXmCan);
    EXPECT_TRUE(EndsWith(rig.sensor.ReceivedBytes(Channel::Debug), tail));
    EXPECT_NE(main.LogText().find(kUpdCancelledText), std::string::npos) << main.LogText();
  }
}

// The launcher clicked again while the dialog shows (a test stand's line reaches the
// hidden launcher under the open dialog) leaves the showing as it is: its pass goes on,
// with the worker of this showing, and the sensor is sent no cancel.
TEST(SoftUpdateDlgTest, TheLauncherClickedAgainLeavesTheRunningPassAlone) {
  EndlessPassInWindow w;
  ASSERT_TRUE(w.created);
  CVeskoDlg& main = w.main;
  UpdateMode& mode = w.mode;
  bool runningAfter = false, passAfter = false, openAfter = false;
  QTimer::singleShot(0, [&] {
    auto* dlg = dynamic_cast<SoftUpdateDlg*>(Dialog::Find(kUpdateDlg));
    ASSERT_TRUE(dlg && dlg->IsOpen());
    ClickControl(*dlg, upd::kBtnUpgrade);
    EXPECT_TRUE(ProcessUntil([&] { return mode.Blocks().size() >= 3; }, 5000));
    EXPECT_TRUE(main.Send(Event::Clicked, 1259));
    runningAfter = dlg->Worker().Running();
    passAfter = dlg->PassRunning();
    openAfter = dlg->IsOpen();
    const std::size_t blocks = mode.Blocks().size();
    EXPECT_TRUE(ProcessUntil([&] { return mode.Blocks().size() > blocks + 2; }, 5000)) << "the pass stopped";
    main.Shutdown();
  });
  ASSERT_TRUE(main.Send(Event::Clicked, 1259));
  EXPECT_TRUE(runningAfter);
  EXPECT_TRUE(passAfter);
  EXPECT_TRUE(openAfter);
  // Only the program's exit cancelled it: three CAN bytes, once.
  EXPECT_TRUE(Eventually([&] { return mode.Cancels() == 3; }));
}

// The link failing during a pass, as on a factory floor: the cable pulled or the sensor
// rebooting (the connection closed or reset, the serial adapter hung up), or the sensor
// gone silent on a link that stays up; before the sensor answers the start, after some
// blocks, after the EOT, and in the wait for the verdict. Each pass ends within its own waits with a
// failure (a message box, or the time-out in the status line), never a success; both
// buttons work again; and once the link is back a new pass in the same showing runs
// whole. The dialog closes by "退出" and its worker is joined, no descriptor is left.
enum class Stage { Start, Blocks, Resends, Eot, Verdict };
enum class Failure { Close, Reset, Silent, HangUp };

UpdateScript StageScript(Stage stage) {
  UpdateScript s;
  switch (stage) {
    case Stage::Start: s.ackOnReceipt = 0; break;  // the start is never answered
    case Stage::Blocks:
      s.blockReplies.assign(3, Bytes{kXmAck});  // three blocks, then nothing
      s.silentBlocks = true;
      break;
    case Stage::Resends:  // three blocks, then the fourth asked for again and again
      s.blockReplies.assign(3, Bytes{kXmAck});
      s.blockReplies.resize(100000, Bytes{kXmNak});
      break;
    case Stage::Eot: s.silentEot = true; break;  // every block taken, the EOT not answered
    case Stage::Verdict: s.holdVerdict = true; break;  // the EOT accepted, no verdict
  }
  return s;
}

// The process's descriptors by kind and its number of threads (a thread just started
// may not carry its name yet). The sensor's new pseudo-terminal may have another number.
std::map<std::string, int> Held() {
  std::map<std::string, int> r;
  for (const auto& [what, n] : ProcessResources()) {
    const std::string kind = what.rfind("thread ", 0) == 0         ? "threads"
                             : what.rfind("fd /dev/pts/", 0) == 0 ? "fd /dev/pts/*"
                                                                   : what;
    r[kind] += n;
  }
  return r;
}

struct LinkFailureCase {
  Stage stage;
  Failure failure;
  std::string Name() const {
    static const char* const stages[] = {"before the start is answered", "after three blocks",
                                         "while a block is sent again", "after the first EOT",
                                         "in the verdict wait"};
    static const char* const failures[] = {"closed ", "reset ", "silent ", "serial hung up "};
    return failures[int(failure)] + std::string(stages[int(stage)]);
  }
};

// Runs the failing pass and then the one after the link is back, in one showing of the
// dialog; `restore` brings the link back. The sensor is reached through `sensor`.
void FailAPassAndRecover(const LinkFailureCase& c, TestSensor& sensor, ScriptedUiScope& scripted,
                         const std::string& image, const std::function<void()>& restore) {
  SCOPED_TRACE(c.Name());
  UpdateExchange::Options o;
  o.ackWait = 40ms;
  o.startPause = 1ms;
  o.replyWait = 400ms;
  o.verdictWait = 1000ms;
  SoftUpdateDlg dlg(nullptr, o);
  std::optional<UpdateMode> mode;
  mode.emplace(sensor, StageScript(c.stage));
  const std::size_t askedBefore = scripted.ui.Asked().size();
  scripted.ui.QueuePath(image);
  std::string failedStatus, nextStatus;
  std::vector<std::string> failedMessages;
  bool failedEnded = false, failedButtons = false, nextEnded = false, nextButtons = false;
  int failedPosition = -1;
  QTimer::singleShot(0, [&] {
    ClickControl(dlg, upd::kBtnUpgrade);
    bool reached = false;
    switch (c.stage) {
      case Stage::Start: reached = ProcessUntil([&] { return !mode->ControlFrames().empty(); }); break;
      case Stage::Blocks: reached = ProcessUntil([&] { return mode->Blocks().size() >= 4; }); break;
      case Stage::Resends: reached = ProcessUntil([&] { return mode->Blocks().size() >= 6; }); break;
      case Stage::Eot: reached = ProcessUntil([&] { return mode->Eots() >= 1; }); break;
      case Stage::Verdict:
        reached = ProcessUntil([&] { return dlg.Text(upd::kEditStatus) == kUpdWaitingText; });
        break;
    }
    EXPECT_TRUE(reached) << "the stage was not reached";
    switch (c.failure) {
      case Failure::Close: sensor.EndConnections(false); break;
      case Failure::Reset: sensor.EndConnections(true); break;
      case Failure::HangUp: sensor.HangUpPty(); break;
      case Failure::Silent: break;  // the script says nothing more
    }
    failedEnded = ProcessUntil([&] { return !dlg.PassRunning(); }, 15000);
    ProcessPending();
    failedStatus = dlg.Text(upd::kEditStatus);
    failedPosition = dlg.Position(upd::kProgress);
    failedButtons = dlg.Enabled(upd::kBtnUpgrade) && dlg.Enabled(upd::kBtnExit);
    const auto asked = scripted.ui.Asked();
    for (std::size_t i = askedBefore; i < asked.size(); ++i)
      if (asked[i].kind == "message") failedMessages.push_back(asked[i].text);
    EXPECT_EQ(g_bUpdateNetRx.load(), 0);
    EXPECT_EQ(g_bUpdateSerialRx.load(), 0);

    restore();
    mode.reset();
    mode.emplace(sensor);
    scripted.ui.QueuePath(image);
    ClickControl(dlg, upd::kBtnUpgrade);
    nextEnded = ProcessUntil([&] { return !dlg.PassRunning(); }, 15000);
    ProcessPending();
    nextStatus = dlg.Text(upd::kEditStatus);
    nextButtons = dlg.Enabled(upd::kBtnUpgrade) && dlg.Enabled(upd::kBtnExit);
    EXPECT_TRUE(ClickExit(dlg));
  });
  EXPECT_TRUE(dlg.Launch());
  EXPECT_FALSE(dlg.Worker().Running());

  EXPECT_TRUE(failedEnded) << "the failing pass did not end";
  EXPECT_TRUE(failedButtons);
  EXPECT_NE(failedStatus, kUpdWrittenText);
  if (c.stage == Stage::Verdict) {
    EXPECT_EQ(failedStatus, kUpdTimedOutText);
    EXPECT_TRUE(failedMessages.empty());
  } else {
    EXPECT_EQ(failedStatus, "");
    ASSERT_EQ(failedMessages.size(), 1u);
    if (c.stage == Stage::Start) {
      EXPECT_EQ(failedMessages[0], kUpdEnterFailedText);
    } else {
      EXPECT_EQ(failedMessages[0].rfind("更新程序失败，", 0), 0u) << failedMessages[0];
      EXPECT_EQ(failedPosition, c.stage == Stage::Eot ? 5 : 3);
    }
  }
  EXPECT_TRUE(nextEnded) << "the pass after the link came back did not end";
  EXPECT_TRUE(nextButtons);
  EXPECT_EQ(nextStatus, kUpdWrittenText);
  EXPECT_EQ(mode->Image().size(), 5u * 1024);
  mode.reset();
}

TEST(SoftUpdateDlgTest, TheLinkFailingMidPassEndsItAsAFailure) {
  std::vector<LinkFailureCase> cases;
  for (Stage stage : {Stage::Start, Stage::Blocks, Stage::Verdict})
    for (Failure failure : {Failure::Close, Failure::Reset, Failure::Silent, Failure::HangUp})
      cases.push_back({stage, failure});
  // Most often the line goes while a block is being written, so the write fails.
  cases.push_back({Stage::Resends, Failure::HangUp});
  for (Failure failure : {Failure::Reset, Failure::HangUp}) cases.push_back({Stage::Eot, failure});
  for (const LinkFailureCase& c : cases) {
    ScriptedUiScope scripted;
    if (c.failure != Failure::HangUp) {
      LinkedSensor rig;
      const std::string image = rig.Image("APD_Power.bin", 5000);  // five blocks
      const auto held = Held();
      FailAPassAndRecover(c, rig.sensor, scripted, image, [&] {
        if (c.failure == Failure::Silent) return;
        // The link dials again by itself: the sensor takes the new connection.
        EXPECT_TRUE(rig.sensor.WaitForConnections(true, false, 5s));
        EXPECT_TRUE(
            ProcessUntil([&] { return rig.sensor.Accepted(Channel::Debug) == 2 && AppNetLink().DebugConnected(); }));
      });
      EXPECT_EQ(Held(), held) << c.Name();
      continue;
    }
    TestSensor sensor;
    ASSERT_NO_FATAL_FAILURE(OpenSerialLink(sensor));
    test::TempDir dir;
    const auto image = (dir / "APD_Power.bin").string();
    std::vector<char> bytes(5000, 0x5A);  // five blocks
    std::ofstream(image, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    const auto held = Held();
    FailAPassAndRecover(c, sensor, scripted, image, [&] {
      // The operator closes the port and opens it again, on the adapter plugged back in.
      EXPECT_EQ(PanelCloseSerial(), PanelResult::Done);
      OpenSerialLink(sensor);
    });
    EXPECT_EQ(Held(), held) << c.Name();
    PanelCloseSerial();
    g_bCmdThreadRun = 0;
    g_nConnType = kConnNetwork;
  }
}

// "退出" is disabled while a pass runs and does not end it: the pass runs to its end.
TEST(SoftUpdateDlgTest, NoExitWhileAPassRuns) {
  ScriptedUiScope scripted;
  LinkedSensor rig;
  UpdateScript s;
  s.ackOnReceipt = 0;  // the pass waits out ten tries of the enter frame
  UpdateMode mode(rig.sensor, s);
  scripted.ui.QueuePath(rig.Image("APD_Power.bin", 3000));
  UpdateExchange::Options o;
  o.ackWait = 40ms;
  SoftUpdateDlg dlg(nullptr, o);
  bool openDuringPass = false;
  QTimer::singleShot(0, [&] {
    ClickControl(dlg, upd::kBtnUpgrade);
    ProcessUntil([&] { return !mode.ControlFrames().empty(); });
    EXPECT_TRUE(ProcessUntil([&] { return !dlg.Enabled(upd::kBtnExit); }));
    dlg.Send(Event::Clicked, upd::kBtnExit);  // the button, even if reached while disabled
    openDuringPass = dlg.IsOpen();
    EXPECT_TRUE(ProcessUntil([&] { return !dlg.PassRunning(); }, 5000));
    EXPECT_TRUE(ClickExit(dlg));
  });
  EXPECT_TRUE(dlg.Launch());
  EXPECT_TRUE(openDuringPass);
  EXPECT_EQ(mode.ControlFrames().size(), 10u);
  const auto asked = scripted.ui.Asked();
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[1].text, "切换进入更新程序状态失败\n");

  // The next showing starts fresh: 1166 checked, empty edits, no pass of its own.
  QTimer::singleShot(0, [&] {
    EXPECT_TRUE(dlg.Checked(upd::kRadioNewPath));
    EXPECT_EQ(dlg.Text(upd::kEditPath), "");
    EXPECT_EQ(dlg.Position(upd::kProgress), 0);
    EXPECT_FALSE(dlg.PassRunning());
    EXPECT_TRUE(ClickExit(dlg));
  });
  EXPECT_TRUE(dlg.Launch());
}

}  // namespace
