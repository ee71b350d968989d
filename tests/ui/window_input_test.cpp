// The operator's mouse and keyboard reach the child dialogs while the main window runs
// modally, as the program runs it. Input goes in through the window system, so Qt's
// modality check sees it as it sees the operator's; the effects are what the test sensor
// receives on its side of the link.
#include <gtest/gtest.h>

#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "console/VeskoDlg.h"
#include "dialogs/wireless/ui/DealWireConfigDlg.h"
#include "link/LinkState.h"
#include "platform/Controls.h"
#include "platform/ui/UiServices.h"
#include "protocol/Shared.h"
#include "tests/sensor/TestSensor.h"
#include "tests/sensor/WirelessAnswers.h"
#include "tests/ui/ClickControl.h"
#include "tests/ui/FastWindow.h"
#include "tests/ui/ProcessResources.h"
#include "tests/ui/UiTestUtil.h"
#include "zones/ZoneFrames.h"

namespace vesko {
namespace {

using sensor::Bytes;
using test::ProcessUntil;

constexpr int kWireTickMs = 20;  // the wireless dialog's query timers, shortened

void TypeThroughWindow(Dialog& dlg, const std::string& text) {
  for (char c : text) QTest::keyClick(dlg.windowHandle(), c);
}

bool IsFrame(const Bytes& f, uint8_t cmd, uint8_t sub) { return f.size() >= 15 && f[4] == cmd && f[5] == sub; }
Bytes PayloadOf(const Bytes& f) { return Bytes(f.begin() + 10, f.end() - 5); }

// The main window's "软件版本": a query of its own on the link.
constexpr int kBtnVersion = 1160;
bool IsVersionQuery(const Bytes& f) { return IsFrame(f, 0xA2, 16); }

// The program's main window, run as the program runs it (modally), linked to the test
// sensor through its own "连接".
class RunningProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    // Answers that a sensor of an earlier test sent after its command-reply thread ended
    // would be decoded first by this test's thread (a scan answer would list a device
    // before this test's own scan did).
    g_ReplyQueue.Clear();
    g_WireDevices.Clear();
    g_bWireLinkUp = 0;
    sensor::InstallWirelessAnswers(sensor);
    ASSERT_TRUE(sensor.StartTcp());
    CVeskoDlg::Options o = test::FastWindow();
    o.wireDialog.timerMs = kWireTickMs;
    dlg = std::make_unique<CVeskoDlg>(std::move(o));
  }
  void TearDown() override {
    dlg.reset();
    g_nDebugPort = 4002;
    g_WireDevices.Clear();
    g_bWireLinkUp = 0;
  }

  // Runs body inside the main window's modal loop, once it is linked to the sensor; the
  // window is shut down after it, also when an assertion left it early.
  void Run(const std::function<void()>& body) {
    QTimer::singleShot(0, dlg.get(), [this, body] {
      Connect();
      if (!HasFatalFailure()) body();
      dlg->Shutdown();
    });
    dlg->DoModal();
  }
  void Connect() {
    g_nDebugPort = sensor.DebugPort();
    dlg->SetText(1415, "127.0.0.1");
    dlg->SetText(1417, std::to_string(sensor.DataPort()));
    ASSERT_TRUE(dlg->Send(Event::Clicked, 1173));
    ASSERT_TRUE(sensor.WaitForConnections(true, true, std::chrono::seconds(3)));
    ASSERT_EQ(g_bCmdThreadRun.load(), 1);
  }

  std::size_t VersionQueries(std::size_t from) const {
    const auto frames = sensor.Received();
    return std::size_t(std::count_if(frames.begin() + std::ptrdiff_t(std::min(from, frames.size())), frames.end(),
                                     [](const Bytes& f) { return IsVersionQuery(f); }));
  }

  // Waits for a frame the sensor receives from index `from` on that pred picks; its index.
  std::optional<std::size_t> AwaitFrame(std::size_t from, const std::function<bool(const Bytes&)>& pred) {
    std::optional<std::size_t> found;
    ProcessUntil([&] {
      const auto frames = sensor.Received();
      for (std::size_t i = from; i < frames.size(); ++i)
        if (pred(frames[i])) return (found = i).has_value();
      return false;
    });
    return found;
  }

  test::ScriptedBoxes scripted;
  sensor::TestSensor sensor;
  std::unique_ptr<CVeskoDlg> dlg;
};

// One click on a button of a child dialog and what shows that its handler ran: the frame
// the sensor receives, else what the dialog itself does. A modal child keeps the main
// window from the operator while it shows; beside a modeless one the main window works.
struct ChildClick {
  const char* name;
  int launcher;
  int dialog;
  int button;
  bool modal;
  std::function<bool(const Bytes&)> frame;
  std::function<bool(Dialog&)> effect = nullptr;
};

TEST_F(RunningProgram, EachChildDialogTakesAClickFromTheWindowSystem) {
  const std::function<bool(Dialog&)> closed = [](Dialog& d) { return !d.IsOpen(); };
  const std::vector<ChildClick> cases = {
      {"parameter", 1142, kParamDlg, 1217, true, [](const Bytes& f) { return IsFrame(f, 0xC4, 1); }},
      {"zone editor", 1419, kZoneDlg, 1424, true,
       [](const Bytes& f) {
         const int zone = ui::Selected(kZoneDlg, 1426);
         return zone >= 0 && f == zones::ZoneQueryFrame(uint8_t(zone));
       }},
      {"upgrade", 1259, kUpdateDlg, 1258, true, nullptr, closed},
      {"factory test", 1305, kFactoryDlg, 1359, true, [](const Bytes& f) { return IsFrame(f, 0xE2, 0x0B); }},
      {"calibration", 1272, kCalibDlg, 1274, true, nullptr, closed},
      // "连接" with no ID typed: the dialog's box.
      {"wireless", 1476, kWireDlg, wire::kBtnConnect, false, nullptr, [this](Dialog&) {
         const auto asked = scripted.ui.Asked();
         return !asked.empty() && asked.back().text == "请输入连接设备序列号";
       }},
  };
  Run([&] {
    for (const ChildClick& c : cases) {
      SCOPED_TRACE(c.name);
      bool done = false;
      // Runs in the child's own loop when it is modal, after the launcher when it is not.
      QTimer::singleShot(0, dlg.get(), [&] {
        Dialog* child = Dialog::Find(c.dialog);
        struct Closer {  // whatever fails, a modal child's loop ends
          Dialog* d;
          bool& done;
          ~Closer() {
            if (d && d->IsOpen()) d->EndDialog(kIdCancel);
            done = true;
          }
        } closer{child, done};
        ASSERT_NE(child, nullptr);
        const std::size_t before = sensor.Received().size();
        test::ClickControl(*dlg, kBtnVersion);
        test::ClickControl(*child, c.button);
        if (c.frame) {
          EXPECT_TRUE(AwaitFrame(before, c.frame).has_value()) << "no frame for the click";
        }
        if (c.effect) {
          EXPECT_TRUE(ProcessUntil([&] { return c.effect(*child); })) << "the click had no effect";
        }
        // One more version query, past the window system, marks the end of what was sent.
        ASSERT_TRUE(dlg->Send(Event::Clicked, kBtnVersion));
        const std::size_t versions = c.modal ? 1 : 2;
        EXPECT_TRUE(ProcessUntil([&] { return VersionQueries(before) >= versions; }));
        EXPECT_EQ(VersionQueries(before), versions) << "clicks on the main window beside it";
      });
      ASSERT_TRUE(dlg->Send(Event::Clicked, c.launcher));
      ASSERT_TRUE(ProcessUntil([&] { return done; }));
    }
  });
}

// An operator opens and closes every child dialog again and again in a shift: each
// showing, closed with Escape through the window system, leaves no object, thread or
// descriptor behind it.
TEST_F(RunningProgram, ChildDialogsOpenedAndClosedOverAndOverLeaveNothingBehind) {
  struct Child {
    const char* name;
    int launcher;
    int dialog;
  };
  const Child children[] = {{"parameter", 1142, kParamDlg},  {"zone editor", 1419, kZoneDlg},
                            {"upgrade", 1259, kUpdateDlg},   {"factory test", 1305, kFactoryDlg},
                            {"calibration", 1272, kCalibDlg}, {"wireless", 1476, kWireDlg}};
  constexpr int kShowings = 12;
  Run([&] {
    for (const Child& c : children) {
      SCOPED_TRACE(c.name);
      std::map<std::string, int> resources, objects;
      for (int showing = 0; showing < kShowings; ++showing) {
        bool closed = false;
        // Runs in the child's own loop when it is modal, after the launcher when it is not.
        QTimer::singleShot(0, dlg.get(), [&] {
          Dialog* child = Dialog::Find(c.dialog);
          ASSERT_NE(child, nullptr);
          ASSERT_TRUE(QTest::qWaitForWindowExposed(child->windowHandle()));
          QTest::keyClick(child->windowHandle(), Qt::Key_Escape);
          closed = !child->IsOpen();
          if (!closed) child->EndDialog(kIdCancel);
        });
        // A launcher on show is clicked as the operator does; a hidden one takes its event.
        if (dlg->Control(c.launcher)->isVisible())
          test::ClickControl(*dlg, c.launcher);
        else
          ASSERT_TRUE(dlg->Send(Event::Clicked, c.launcher));
        ASSERT_TRUE(ProcessUntil([&] { return !Dialog::Find(c.dialog); }));
        ASSERT_TRUE(closed) << "Escape did not close it";
        test::ProcessPending();
        if (showing == 0) {
          resources = test::ProcessResources();
          objects = test::WindowObjects();
        }
      }
      EXPECT_EQ(test::ProcessResources(), resources);
      EXPECT_EQ(test::WindowObjects(), objects);
    }
  });
}

// The wireless dialog is a window of its own beside the main window: it takes typing,
// clicks on its buttons and its list, and Escape closes it; closed, it asks the sensor
// nothing more.
TEST_F(RunningProgram, TheWirelessDialogTakesInputAndItsQueriesEndWhenItCloses) {
  Run([&] {
    ASSERT_TRUE(dlg->Send(Event::Clicked, 1476));
    CDealWireConfig* wire = dlg->WireConfigDialog();
    ASSERT_NE(wire, nullptr);
    // Its timers ask for devices in range; the module's answer fills the list.
    ASSERT_TRUE(AwaitFrame(0, [](const Bytes& f) { return IsFrame(f, 0xE8, 4); }).has_value());
    ASSERT_TRUE(ProcessUntil([&] { return ui::Rows(kWireDlg, wire::kListDevices).size() == 2; }));

    // An ID with a blank among its serial digits is refused: no link request goes out
    // before the main window's query that follows the click.
    test::ClickControl(*wire, wire::kEditDeviceId);
    TypeThroughWindow(*wire, "3A05 234");
    std::size_t mark = sensor.Received().size();
    test::ClickControl(*wire, wire::kBtnConnect);
    ASSERT_TRUE(dlg->Send(Event::Clicked, kBtnVersion));
    const auto sentinel = AwaitFrame(mark, IsVersionQuery);
    ASSERT_TRUE(sentinel.has_value());
    const auto refused = sensor.Received();
    EXPECT_TRUE(std::none_of(refused.begin() + std::ptrdiff_t(mark), refused.begin() + std::ptrdiff_t(*sentinel),
                             [](const Bytes& f) { return IsFrame(f, 0xE7, 0); }))
        << "a refused ID was sent";
    EXPECT_TRUE(ProcessUntil([&] { return dlg->LogText().find("\n设备ID序列号错误\n") != std::string::npos; }));
    test::ClickControl(*wire, wire::kEditDeviceId);
    QTest::keyClick(wire->windowHandle(), Qt::Key_End);
    for (int i = 0; i < 8; ++i) QTest::keyClick(wire->windowHandle(), Qt::Key_Backspace);

    // A typed ID, then "连接".
    TypeThroughWindow(*wire, "3A051234");
    EXPECT_EQ(ui::Text(kWireDlg, wire::kEditDeviceId), "3A051234");
    mark = sensor.Received().size();
    test::ClickControl(*wire, wire::kBtnConnect);
    auto link = AwaitFrame(mark, [](const Bytes& f) { return IsFrame(f, 0xE7, 0); });
    ASSERT_TRUE(link.has_value());
    EXPECT_EQ(PayloadOf(sensor.Received()[*link]), (Bytes{0x00, 0x3A, 0x05, 0x12, 0x34, 0x01}));

    // A device picked in the list, then "连接" again (enabled again by the unlink).
    auto* list = wire->ControlAs<QTreeWidget>(wire::kListDevices);
    ASSERT_NE(list, nullptr);
    QRect row = list->visualItemRect(list->topLevelItem(1));
    row.translate(list->viewport()->mapTo(list, QPoint(0, 0)));
    test::ClickControl(*wire, wire::kListDevices, row.center());
    EXPECT_EQ(ui::Text(kWireDlg, wire::kEditDeviceId), "003a051235");
    ASSERT_TRUE(ProcessUntil([] { return ui::Enabled(kWireDlg, wire::kBtnDisconnect); }));
    test::ClickControl(*wire, wire::kBtnDisconnect);
    ASSERT_TRUE(ProcessUntil([] { return ui::Enabled(kWireDlg, wire::kBtnConnect); }));
    mark = sensor.Received().size();
    test::ClickControl(*wire, wire::kBtnConnect);
    link = AwaitFrame(mark, [](const Bytes& f) { return IsFrame(f, 0xE7, 0); });
    ASSERT_TRUE(link.has_value());
    EXPECT_EQ(PayloadOf(sensor.Received()[*link]), (Bytes{0x00, 0x3A, 0x05, 0x12, 0x35, 0x01}));

    // Escape closes it.
    QTest::keyClick(wire->windowHandle(), Qt::Key_Escape);
    ASSERT_FALSE(wire->IsOpen());
    EXPECT_EQ(g_bWireDlgOpen.load(), 0);
    const std::size_t closedAt = sensor.Received().size();
    // From here on its queries would come between these two version queries of the main
    // window: the first goes out now, the second after a clock of the dialog's period has
    // ticked three times, which its timers, had they gone on, would have ticked too.
    ASSERT_TRUE(dlg->Send(Event::Clicked, kBtnVersion));
    int ticks = 0;
    QTimer clock;
    QObject::connect(&clock, &QTimer::timeout, [&] { ++ticks; });
    clock.start(kWireTickMs);
    ASSERT_TRUE(ProcessUntil([&] { return ticks >= 3; }));
    clock.stop();
    ASSERT_TRUE(dlg->Send(Event::Clicked, kBtnVersion));
    const auto first = AwaitFrame(closedAt, IsVersionQuery);
    ASSERT_TRUE(first.has_value());
    const auto second = AwaitFrame(*first + 1, IsVersionQuery);
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(*second, *first + 1) << "the dialog went on asking after it closed";
  });
}

}  // namespace
}  // namespace vesko
