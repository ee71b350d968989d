// The factory-test dialog: its template, the launcher, its buttons against the test
// sensor with their lines in the dialog's own pane, and the one-key worker per showing.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QTest>
#include <QTimer>
#include <functional>

#include "dialogs/factory/FactoryTest.h"
#include "dialogs/factory/ui/FactoryTestDlg.h"
#include "link/LinkActions.h"
#include "link/NetLink.h"
#include "platform/Controls.h"
#include "platform/ui/ControlAccess.h"
#include "platform/ui/LogView.h"
#include "platform/ui/UiLog.h"
#include "platform/ui/UiServices.h"
#include "protocol/Shared.h"
#include "tests/core/TestHex.h"
#include "tests/sensor/FactoryAnswers.h"
#include "tests/sensor/TestSensor.h"
#include "tests/ui/ClickControl.h"
#include "tests/ui/FastWindow.h"
#include "tests/ui/PickEntry.h"
#include "tests/ui/UiTestUtil.h"

using namespace vesko;
using namespace vesko::sensor;
using namespace vesko::test;
using namespace std::chrono_literals;

namespace {

TEST(FactoryTestTemplateTest, ControlsAndIds) {
  const DialogTemplate& t = FactoryTestTemplate();
  EXPECT_EQ(t.id, 138);
  EXPECT_EQ(t.caption, "出厂测试专用");
  EXPECT_EQ(t.width, 650);
  EXPECT_EQ(t.height, 285);
  EXPECT_EQ(t.controls.size(), 28u);
  struct Row {
    int id;
    const char* caption;
    DluRect rect;
  } rows[] = {
      {1314, "检测电机", {19, 21, 51, 17}},   {1317, "检测内部通讯", {99, 21, 51, 17}},
      {1322, "一键检测", {19, 119, 51, 20}},  {1313, "恢复出厂默认", {98, 119, 52, 20}},
      {1306, "置0", {15, 155, 28, 10}},       {1310, "加热", {109, 171, 34, 14}},
      {1356, "", {17, 211, 48, 49}},          {1304, "", {177, 16, 321, 256}},
      {1339, "清除", {579, 29, 40, 22}},      {1311, "退出", {581, 250, 53, 20}},
  };
  for (const Row& r : rows) {
    const ControlTemplate* c = t.Find(r.id);
    ASSERT_NE(c, nullptr) << r.id;
    EXPECT_EQ(c->caption, r.caption) << r.id;
    EXPECT_EQ(c->rect.x, r.rect.x);
    EXPECT_EQ(c->rect.y, r.rect.y);
    EXPECT_EQ(c->rect.w, r.rect.w);
    EXPECT_EQ(c->rect.h, r.rect.h);
  }
  EXPECT_EQ(t.Find(1356)->entries, (std::vector<std::string>{"禁止", "使能"}));
  // Every frame button is a control of the template.
  for (const CommandRow& row : FactoryCommandRows()) EXPECT_NE(t.Find(row.button), nullptr) << row.button;
}

struct UiScope {
  ScriptedUi ui;
  UiScope() {
    SetAppUi(&ui);
    SetAppLog(&UiLog());
    SetAppControls(&UiControls());
  }
  ~UiScope() {
    // Nothing of these tests is left for the next: queued lines, reset events.
    UiLog().Flush();
    if (auto e = OpenNamedEvent(kEvtFactoryTest)) e->Set();
    SetAppUi(nullptr);
    SetAppLog(nullptr);
    SetAppControls(nullptr);
  }
};

TEST(FactoryTestDlgTest, LauncherRefusesWithoutADevice) {
  UiScope scope;
  CFactoryTestDlg dlg;
  g_bCmdThreadRun = 0;
  EXPECT_TRUE(dlg.Launch());
  ASSERT_EQ(scope.ui.Asked().size(), 1u);
  EXPECT_EQ(scope.ui.Asked()[0].text, "请首先连接设备\n");
  EXPECT_FALSE(dlg.IsOpen());
  EXPECT_FALSE(dlg.Worker().Running());
}

TEST(FactoryTestDlgTest, ThreadThatCannotStartKeepsTheDialogClosed) {
  UiScope scope;
  CFactoryTestDlg dlg;
  g_bCmdThreadRun = 1;
  dlg.Worker().FailNextStart();
  EXPECT_FALSE(dlg.Launch());
  g_bCmdThreadRun = 0;
  ASSERT_EQ(scope.ui.Asked().size(), 1u);
  EXPECT_EQ(scope.ui.Asked()[0].text, "一键测试线程启动失败！");
  EXPECT_FALSE(dlg.IsOpen());
  EXPECT_EQ(g_bFactoryDlgOpen.load(), 0);
}

struct LinkedFactory {
  TestSensor sensor;
  LinkedFactory() {
    InstallFactoryAnswers(sensor);
    EXPECT_TRUE(sensor.StartTcp());
    g_nConnType = kConnNetwork;
    g_bCmdThreadRun = 1;
    EXPECT_EQ(AppNetLink().Connect(NetConfig{"127.0.0.1", sensor.DebugPort(), sensor.DataPort(), true, false}),
              kNetStarted);
    EXPECT_TRUE(ProcessUntil([] { return AppNetLink().DebugConnected(); }));
  }
  ~LinkedFactory() {
    AppNetLink().Disconnect();
    // The sensor's answers that no command-reply thread took: left queued, the next
    // window's thread would log them into whatever pane is open then.
    g_ReplyQueue.Clear();
    g_bCmdThreadRun = 0;
    g_bOneKeyRequest = 0;
  }
};

std::string Pane(CFactoryTestDlg& dlg) {
  UiLog().Flush();
  LogView* pane = dlg.LogPane(fac::kLog);
  return pane ? pane->toPlainText().toStdString() : std::string();
}

TEST(FactoryTestDlgTest, ButtonsWriteTheirOwnPaneAndOneKeyComesBack) {
  UiScope scope;
  LinkedFactory rig;
  CFactoryTestDlg dlg(nullptr, 1000ms);
  std::string afterOut2, afterClear;
  int openFlag = -1;
  bool disabledDuringRun = false;
  QTimer::singleShot(0, [&] {
    openFlag = g_bFactoryDlgOpen.load();
    EXPECT_TRUE(dlg.Checked(fac::kRadioZero));
    EXPECT_EQ(Pane(dlg), "----------------激光头出厂测试界面---------------\n\n");
    dlg.SetCheck(fac::kRadioOne, true);
    dlg.Send(Event::Clicked, fac::kBtnOut2);
    EXPECT_TRUE(rig.sensor.WaitForFrames(1, 2s));
    afterOut2 = Pane(dlg);
    dlg.Send(Event::Clicked, fac::kBtnClearLog);
    afterClear = Pane(dlg);
    // Nothing answers the checks in this window (no command-reply thread runs), so the
    // run ends at its first wait and the button comes back.
    dlg.Send(Event::Clicked, fac::kBtnOneKey);
    // The button goes off before the first check is sent, and comes back only after
    // that check's wait.
    EXPECT_TRUE(rig.sensor.WaitForFrames(2, 2s));
    ProcessPending();
    disabledDuringRun = !dlg.Enabled(fac::kBtnOneKey);
    EXPECT_TRUE(ProcessUntil([&] { return dlg.Enabled(fac::kBtnOneKey) && g_bOneKeyRequest.load() == 0; }, 5000));
    dlg.Send(Event::Clicked, fac::kBtnExit);
  });
  EXPECT_TRUE(dlg.Launch());
  EXPECT_EQ(openFlag, 1);
  EXPECT_EQ(g_bFactoryDlgOpen.load(), 0);
  EXPECT_EQ(afterOut2,
            "----------------激光头出厂测试界面---------------\n\n\n开始测试继电器OUT2\n"
            "发送数据:aa 88 88 aa e1 02 00 00 00 11 02 01 f1 88 aa aa 88 \n");
  EXPECT_EQ(afterClear, "----------------激光头出厂测试界面---------------\n\n");
  EXPECT_TRUE(disabledDuringRun);
  EXPECT_FALSE(dlg.Worker().Running());
  const auto frames = rig.sensor.Received();
  ASSERT_GE(frames.size(), 2u);
  EXPECT_EQ(frames[1][4], 0xE1);
  EXPECT_EQ(frames[1][5], 0x0A);  // the run starts with the network check
}

TEST(FactoryTestDlgTest, ClosingDuringARunJoinsItsWorker) {
  UiScope scope;
  LinkedFactory rig;
  // A reply wait no run outlives: only the close's stop can end it.
  CFactoryTestDlg dlg(nullptr, std::chrono::hours(1));
  QTimer::singleShot(0, [&] {
    dlg.Send(Event::Clicked, fac::kBtnOneKey);
    EXPECT_TRUE(rig.sensor.WaitForFrames(1, 2s));
    dlg.Send(Event::Clicked, fac::kBtnExit);
  });
  EXPECT_TRUE(dlg.Launch());  // returns once the close's stop woke the wait
  EXPECT_FALSE(dlg.Worker().Running());
  EXPECT_EQ(g_bOneKeyRequest.load(), 0);
  EXPECT_EQ(rig.sensor.Received().size(), 1u);  // no step after the close
}


// The program's window, linked over its debug port to a test sensor that answers the
// factory checks; it takes the way out when it goes.
struct FactoryWindow {
  ScriptedBoxes boxes;
  TestSensor sensor;
  CVeskoDlg dlg{FastWindow()};
  // Opens the window and links it; false when that fails.
  bool Link() {
    InstallFactoryAnswers(sensor);
    if (!sensor.StartTcp() || !dlg.Create()) return false;
    g_nDebugPort.store(sensor.DebugPort());
    return PanelConnect(0x7F000001, std::to_string(sensor.DataPort()), true, false) == 0 &&
           sensor.WaitForConnections(true, false, 3s) && ProcessUntil([] { return AppNetLink().DebugConnected(); });
  }
  ~FactoryWindow() {
    dlg.Shutdown();
    g_nDebugPort.store(4002);
    g_bOneKeyRequest.store(0);
    if (auto e = OpenNamedEvent(kEvtFactoryTest)) e->Set();
    QtUi().Resume();
  }
};

// The whole chain in the program's window: "出厂测试" opens the dialog, "一键检测" runs
// the eight checks, the command-reply thread logs each answer into the dialog's pane and
// wakes the run, which ends with its final line.
TEST(FactoryTestInTheWindow, OneKeyRunLogsEveryStepAndItsAnswer) {
  FactoryWindow w;
  ASSERT_TRUE(w.Link());
  CVeskoDlg& dlg = w.dlg;
  std::string pane;
  QTimer::singleShot(0, [&] {
    Dialog* factory = Dialog::Find(kFactoryDlg);
    if (!factory) return;
    factory->Send(Event::Clicked, fac::kBtnOneKey);
    ProcessUntil([&] { return Pane(*static_cast<CFactoryTestDlg*>(factory)).find("一键测试完毕") != std::string::npos; });
    pane = Pane(*static_cast<CFactoryTestDlg*>(factory));
    factory->Send(Event::Clicked, fac::kBtnExit);
  });
  ASSERT_TRUE(dlg.Send(Event::Clicked, 1305));
  // Each step: its start line, then its send line and the answer's line, which may come
  // in either order (the frame is logged after it went out, the answer on another thread).
  const std::pair<const char*, const char*> steps[] = {
      {"\n开始检测网络状态\n", "0a 00 00 00 0f e4"},   {"\n开始检测内部通讯状态\n", "06 00 00 00 0f e8"},
      {"\n开始检测PLD电压状态\n", "07 00 00 00 0f e9"}, {"\n开始检测APD电压状态\n", "08 00 00 00 0f e6"},
      {"\n开始检测温度状态\n", "09 00 00 00 0f e7"},   {"\n开始检测电机状态\n", "03 00 00 00 0f ed"},
      {"\n开始检测发射状态\n", "04 00 00 00 0f ea"},   {"\n开始检测接收状态\n", "05 00 00 00 0f eb"},
  };
  std::size_t at = std::string(kFactoryBanner).size();
  ASSERT_EQ(pane.substr(0, at), kFactoryBanner);
  for (const auto& [start, frame] : steps) {
    SCOPED_TRACE(start);
    const std::string sent = std::string("发送数据:aa 88 88 aa e1 ") + frame + " 88 aa aa 88 \n";
    const std::string answer = "检测结果：状态正常!!\n";
    const std::string a = start + sent + answer, b = start + answer + sent;
    const std::string got = pane.substr(at, a.size());
    EXPECT_TRUE(got == a || got == b) << got;
    at += a.size();
  }
  EXPECT_EQ(pane.substr(at), "一键测试完毕!!!!!\n");
  EXPECT_EQ(g_bOneKeyRequest.load(), 0);
}

// "出厂测试" clicked again while the dialog shows (a test stand's line reaches the hidden
// launcher under it) leaves that showing its one-key worker: "一键检测" still runs.
TEST(FactoryTestInTheWindow, TheLauncherClickedAgainKeepsTheOneKeyWorker) {
  FactoryWindow w;
  ASSERT_TRUE(w.Link());
  CVeskoDlg& dlg = w.dlg;
  bool workerAfter = false, ran = false, closed = false;
  QTimer::singleShot(0, [&] {
    auto* factory = static_cast<CFactoryTestDlg*>(Dialog::Find(kFactoryDlg));
    if (!factory) return;
    EXPECT_TRUE(dlg.Send(Event::Clicked, 1305));
    workerAfter = factory->Worker().Running();
    ClickControl(*factory, fac::kBtnOneKey);
    ran = ProcessUntil([&] { return Pane(*factory).find("一键测试完毕") != std::string::npos; });
    ClickControl(*factory, fac::kBtnExit);
    closed = !factory->IsOpen();
    if (!closed) factory->EndDialog(kIdCancel);  // so that the launcher returns
  });
  ASSERT_TRUE(dlg.Send(Event::Clicked, 1305));
  EXPECT_TRUE(workerAfter);
  EXPECT_TRUE(ran);
  EXPECT_TRUE(closed);
}

// The dialog as factory staff use it: opened from the program's window, clicks and list
// picks through the window system, the test sensor answering over the debug port.
class FactoryOperator : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(w.Link()); }

  // Opens the dialog with "出厂测试", runs the body in it and closes it with "退出" if
  // the body left it open; returns once the launcher has returned.
  void Session(const std::function<void(CFactoryTestDlg&)>& body) {
    bool ran = false;
    QTimer::singleShot(0, [&] {
      auto* f = static_cast<CFactoryTestDlg*>(Dialog::Find(kFactoryDlg));
      ASSERT_NE(f, nullptr);
      ran = true;
      body(*f);
      if (f->IsOpen()) Click(*f, fac::kBtnExit);
      if (f->IsOpen()) {  // a step failed and left it open, or running: end it, so the test fails, not hangs
        ADD_FAILURE() << "the dialog is still open after its session";
        CloseModalWindowsAbove(f);
        f->EndDialog(kIdCancel);
      }
    });
    ASSERT_TRUE(w.dlg.Send(Event::Clicked, 1305));
    ASSERT_TRUE(ran);
    ASSERT_EQ(g_bFactoryDlgOpen.load(), 0);
  }
  static void Click(CFactoryTestDlg& f, int id) { ClickControl(f, id); }
  // Opens the list with a click and clicks the entry.
  static void Pick(CFactoryTestDlg& f, int id, int entry) {
    PickEntry(&f, qobject_cast<QComboBox*>(f.Control(id)), entry);
  }
  static bool Shows(CFactoryTestDlg& f, const std::string& text) {
    return ProcessUntil([&] { return Pane(f).find(text) != std::string::npos; });
  }
  // True when `got` is the start line, then the answer's lines with the echo of the
  // frame before, between or after them (the echo is written once the frame went out,
  // the answer by the reply thread).
  static bool StartEchoAnswer(const std::string& got, const std::string& start, const std::string& echo,
                              const std::string& answer) {
    if (got.size() != start.size() + echo.size() + answer.size() || got.compare(0, start.size(), start) != 0)
      return false;
    for (std::size_t at = 0; at <= answer.size(); at = answer.find('\n', at) + 1) {
      if (got.compare(start.size(), at, answer, 0, at) == 0 && got.compare(start.size() + at, echo.size(), echo) == 0 &&
          got.compare(start.size() + at + echo.size(), std::string::npos, answer, at) == 0)
        return true;
      if (at == answer.size() || answer.find('\n', at) == std::string::npos) break;
    }
    return false;
  }
  // Clicks the button and expects its lines in the pane (the start line, the echo of
  // `frame` and the answer) and `frame` as the next frame the sensor receives.
  void Press(CFactoryTestDlg& f, int button, const std::string& start, const Bytes& frame, const std::string& answer) {
    SCOPED_TRACE(start);
    const std::size_t mark = Pane(f).size();
    Click(f, button);
    const std::string echo = FormatHexLog("发送数据:", frame.data(), frame.size());
    EXPECT_TRUE(ProcessUntil([&] { return StartEchoAnswer(Pane(f).substr(mark), start, echo, answer); }))
        << Pane(f).substr(mark);
    ExpectNextFrame(frame);
  }
  void ExpectNextFrame(const Bytes& frame) {
    ASSERT_TRUE(w.sensor.WaitForFrames(frames + 1, 5s));
    EXPECT_EQ(ToHex(w.sensor.Received().at(frames)), ToHex(frame));
    ++frames;
  }
  // Expects the pane from `at` on to hold one whole one-key run, every check answered
  // with `answer`, each step's lines as StartEchoAnswer takes them; moves `at` past it.
  static void ExpectRun(const std::string& pane, std::size_t& at, const std::string& answer) {
    for (int button : kOneKeySteps) {
      const CommandRow* row = FindCommand(FactoryCommandRows(), kFactoryDlg, button);
      const Bytes frame = BuildTestFrame(row->cmd, row->sub);
      const std::string echo = FormatHexLog("发送数据:", frame.data(), frame.size());
      const std::size_t n = std::string(row->startLine).size() + echo.size() + answer.size();
      EXPECT_TRUE(StartEchoAnswer(pane.substr(at, n), row->startLine, echo, answer)) << pane.substr(at);
      at += n;
    }
    EXPECT_EQ(pane.substr(at, std::string(kOneKeyDoneText).size()), kOneKeyDoneText);
    at += std::string(kOneKeyDoneText).size();
  }
  // The sensor's next frames: the run's checks from step `from` on.
  void ExpectRunFrames(std::size_t from = 0) {
    for (std::size_t k = from; k < kOneKeySteps.size(); ++k)
      ExpectNextFrame(BuildTestFrame(0xE1, FindCommand(FactoryCommandRows(), kFactoryDlg, kOneKeySteps[k])->sub));
  }
  bool RunEnded(CFactoryTestDlg& f) {
    return ProcessUntil([&] { return f.Control(fac::kBtnOneKey)->isEnabled() && g_bOneKeyRequest.load() == 0; });
  }

  FactoryWindow w;
  std::size_t frames = 0;  // frames of the sensor checked so far
};

// Every button once, the sensor answering each as a healthy sensor does, and again as
// one that reports a fault or refuses: the pane shows each button's start line, its
// frame and the answer's text, byte for byte, and the sensor gets exactly these frames.
TEST_F(FactoryOperator, EveryButtonSendsItsFrameAndShowsTheAnswer) {
  struct Step {
    int button;
    const char* start;
    uint8_t cmd, sub;
    Bytes payload;
    const char* healthy;
    const char* faulty;
  };
  const std::string faults1 =
      "系统重启总次数：2\n系统故障总次数：1\n序号\t故障码\t\t描述\t\t\t特征值\n1\t1\t  可能有异物遮挡\t  遮挡范围：45 度\n";
  const std::vector<Step> steps = {
      {fac::kBtnOut1, "\n开始测试继电器OUT1\n", 0xE1, 0x02, {1, 1}, "设置成功\n", "设置失败\n"},
      {fac::kBtnOut2, "\n开始测试继电器OUT2\n", 0xE1, 0x02, {2, 1}, "设置成功\n", "设置失败\n"},
      {fac::kBtnFactoryReset, "\n开始恢复出厂默认\n", 0xE1, 0x01, {}, "设置成功\n", "设置失败\n"},
      {fac::kBtnCheckMotor, "\n开始检测电机状态\n", 0xE1, 0x03, {}, "检测结果：状态正常!!\n", nullptr},
      {fac::kBtnCheckEmission, "\n开始检测发射状态\n", 0xE1, 0x04, {}, "检测结果：状态正常!!\n", nullptr},
      {fac::kBtnCheckReception, "\n开始检测接收状态\n", 0xE1, 0x05, {}, "检测结果：状态正常!!\n", nullptr},
      {fac::kBtnCheckInternalComm, "\n开始检测内部通讯状态\n", 0xE1, 0x06, {}, "检测结果：状态正常!!\n", nullptr},
      {fac::kBtnCheckPld, "\n开始检测PLD电压状态\n", 0xE1, 0x07, {}, "检测结果：状态正常!!\n", nullptr},
      {fac::kBtnCheckApd, "\n开始检测APD电压状态\n", 0xE1, 0x08, {}, "检测结果：状态正常!!\n", nullptr},
      {fac::kBtnCheckTemperature, "\n开始检测温度状态\n", 0xE1, 0x09, {}, "检测结果：状态正常!!\n", nullptr},
      {fac::kBtnCheckNetwork, "\n开始检测网络状态\n", 0xE1, 0x0A, {}, "检测结果：状态正常!!\n", nullptr},
      {fac::kBtnReadFaults, "\n开始读取系统历史故障状态\n", 0xCD, 0x01, {}, faults1.c_str(), nullptr},
      {fac::kBtnClearFaults, "\n开始清除系统历史故障状态\n", 0xCD, 0x00, {}, "清除成功\n", "清除失败\n"},
  };
  for (bool faulty : {false, true}) {
    SCOPED_TRACE(faulty ? "faulty sensor" : "healthy sensor");
    if (faulty) {
      FactoryAnswerOptions o;
      o.checkStatus = 1;
      o.setStatus = 1;
      o.selfCheck = 0;
      InstallFactoryAnswers(w.sensor, o);
    }
    Session([&](CFactoryTestDlg& f) {
      EXPECT_EQ(Pane(f), kFactoryBanner);
      EXPECT_TRUE(f.Checked(fac::kRadioZero));
      EXPECT_EQ(f.Selected(fac::kComboSelfCheck), -1);
      Click(f, fac::kRadioOne);
      ASSERT_TRUE(f.Checked(fac::kRadioOne));
      for (const Step& s : steps) {
        const char* answer = faulty && s.faulty ? s.faulty : s.healthy;
        std::string a = answer;
        if (faulty && s.cmd == 0xE1 && s.sub >= 3) a = "检测结果：状态异常，请检查原因!!!!!!\n";
        Press(f, s.button, s.start, BuildTestFrame(s.cmd, s.sub, s.payload), a);
      }
      // The heater with "置0": its state byte goes back to 0.
      Click(f, fac::kRadioZero);
      Press(f, fac::kBtnHeating, "\n开始测试继电器--加热控制\n", BuildTestFrame(0xE1, 0x02, {3, 0}),
            faulty ? "设置失败\n" : "设置成功\n");
      EXPECT_FALSE(f.Checked(fac::kRadioOne));

      // The self-check: nothing chosen is refused before a frame; then "使能" is set and
      // the query's answer chooses the entry the sensor reports.
      std::size_t mark = Pane(f).size();
      Click(f, fac::kBtnSetSelfCheck);
      EXPECT_EQ(Pane(f).substr(mark), "\n开始设置自动自检状态\n请首先选择“自动自检状态”!!\n");
      Pick(f, fac::kComboSelfCheck, 1);
      Press(f, fac::kBtnSetSelfCheck, "\n开始设置自动自检状态\n", BuildTestFrame(0xE1, 0x0B, {1}),
            faulty ? "设置失败!!\n" : "设置成功!!\n");
      Pick(f, fac::kComboSelfCheck, faulty ? 1 : 0);
      Press(f, fac::kBtnQuerySelfCheck, "\n开始查询自动自检状态\n", BuildTestFrame(0xE2, 0x0B),
            faulty ? "自动自检禁止!!\n" : "自动自检使能!!\n");
      EXPECT_TRUE(ProcessUntil([&] { return f.Selected(fac::kComboSelfCheck) == (faulty ? 0 : 1); }));
      EXPECT_TRUE(f.Enabled(fac::kBtnOneKey));
    });
  }
  EXPECT_EQ(w.dlg.LogText().find("开始"), std::string::npos) << "nothing of the dialog in the main log";
}

// "一键检测" twice in a row, the sensor answering, and once reporting faults: two whole
// runs in order, each check's lines once; a reported fault does not stop a run.
TEST_F(FactoryOperator, OneKeyTestRunsTwiceInARow) {
  Session([&](CFactoryTestDlg& f) {
    std::size_t at = Pane(f).size();
    for (int run = 0; run < 2; ++run) {
      Click(f, fac::kBtnOneKey);
      ASSERT_TRUE(ProcessUntil([&] { return Pane(f).find(kOneKeyDoneText, at) != std::string::npos; }));
      ASSERT_TRUE(RunEnded(f));
      ExpectRun(Pane(f), at, "检测结果：状态正常!!\n");
      ExpectRunFrames();
    }
    FactoryAnswerOptions o;
    o.checkStatus = 1;
    InstallFactoryAnswers(w.sensor, o);
    Click(f, fac::kBtnOneKey);
    ASSERT_TRUE(ProcessUntil([&] { return Pane(f).find(kOneKeyDoneText, at) != std::string::npos; }));
    ASSERT_TRUE(RunEnded(f));
    ExpectRun(Pane(f), at, "检测结果：状态异常，请检查原因!!!!!!\n");
    ExpectRunFrames();
    EXPECT_EQ(Pane(f).size(), at);
  });
}

// A check answered late: the run waits for it with "一键检测" disabled and goes on once
// the answer is in. A check never answered ends
// the run after its start and send lines, and "一键检测" comes back.
TEST_F(FactoryOperator, OneKeyTestWaitsForALateAnswerAndEndsWithoutOne) {
  FactoryAnswerOptions o;
  o.silent = {0x06};  // internal communication, the second check
  InstallFactoryAnswers(w.sensor, o);
  Session([&](CFactoryTestDlg& f) {
    std::size_t at = Pane(f).size();
    Click(f, fac::kBtnOneKey);
    Click(f, fac::kBtnOneKey);  // a second click before the button went off: the same run
    ExpectNextFrame(BuildTestFrame(0xE1, 0x0A));
    ExpectNextFrame(BuildTestFrame(0xE1, 0x06));
    ASSERT_TRUE(ProcessUntil([&] { return !f.Control(fac::kBtnOneKey)->isEnabled(); }));
    w.sensor.Send(Channel::Debug, BuildTestFrame(0xF1, 0x06, {0}));
    ASSERT_TRUE(ProcessUntil([&] { return Pane(f).find(kOneKeyDoneText, at) != std::string::npos; }));
    ASSERT_TRUE(RunEnded(f));
    ExpectRun(Pane(f), at, "检测结果：状态正常!!\n");
    ExpectRunFrames(2);
    EXPECT_EQ(Pane(f).size(), at);

    // Unanswered: the start and send lines of the check, then nothing, and the button
    // is back once the wait is over.
    Click(f, fac::kBtnOneKey);
    ASSERT_TRUE(ProcessUntil([&] { return Pane(f).find("\n开始检测内部通讯状态\n", at) != std::string::npos; }));
    ASSERT_TRUE(RunEnded(f));
    const Bytes network = BuildTestFrame(0xE1, 0x0A), comm = BuildTestFrame(0xE1, 0x06);
    const std::string pane = Pane(f).substr(at);
    const std::string first = "\n开始检测网络状态\n";
    const std::string commLines = "\n开始检测内部通讯状态\n" + FormatHexLog("发送数据:", comm.data(), comm.size());
    ASSERT_GE(pane.size(), commLines.size());
    EXPECT_EQ(pane.substr(pane.size() - commLines.size()), commLines);
    EXPECT_TRUE(StartEchoAnswer(pane.substr(0, pane.size() - commLines.size()), first,
                                FormatHexLog("发送数据:", network.data(), network.size()), "检测结果：状态正常!!\n"))
        << pane;
    // Nothing more: the next button's lines follow at once.
    ExpectNextFrame(network);
    ExpectNextFrame(comm);
    Press(f, fac::kBtnCheckMotor, "\n开始检测电机状态\n", BuildTestFrame(0xE1, 0x03), "检测结果：状态正常!!\n");
  });
}

// The dialog closed during a run, the answer it waited for coming after: no further
// check goes out and nothing more is logged; opened again, the dialog starts clean
// and runs the test whole.
TEST_F(FactoryOperator, ClosedDuringARunItSendsNothingMoreAndReopensClean) {
  FactoryAnswerOptions o;
  o.silent = {0x0A};
  InstallFactoryAnswers(w.sensor, o);
  Session([&](CFactoryTestDlg& f) {
    Click(f, fac::kBtnOneKey);
    ExpectNextFrame(BuildTestFrame(0xE1, 0x0A));
    // Closed before the window took the check's lines: they are the dialog's, not the
    // main log's.
    Click(f, fac::kBtnExit);
    ASSERT_FALSE(f.IsOpen());
    EXPECT_NE(f.LogPane(fac::kLog)->toPlainText().toStdString().find("\n开始检测网络状态\n"), std::string::npos);
    // The answer comes while the dialog's loop has not returned yet.
    w.sensor.Send(Channel::Debug, BuildTestFrame(0xF1, 0x0A, {0}));
    EXPECT_TRUE(ProcessUntil([&] { return w.dlg.LogText().find("检测结果：状态正常!!\n") != std::string::npos; }));
    EXPECT_TRUE(ProcessUntil([&] { return g_bOneKeyRequest.load() == 0 || w.sensor.Received().size() > frames; }));
  });
  ProcessPending();
  EXPECT_EQ(w.dlg.LogText().find("\n开始检测"), std::string::npos) << w.dlg.LogText();
  EXPECT_EQ(w.dlg.LogText().find(kOneKeyDoneText), std::string::npos);
  InstallFactoryAnswers(w.sensor);
  Session([&](CFactoryTestDlg& f) {
    ProcessPending();
    EXPECT_EQ(Pane(f), kFactoryBanner);
    EXPECT_TRUE(f.Control(fac::kBtnOneKey)->isEnabled());
    std::size_t at = Pane(f).size();
    Click(f, fac::kBtnOneKey);
    ASSERT_TRUE(ProcessUntil([&] { return Pane(f).find(kOneKeyDoneText, at) != std::string::npos; }));
    ASSERT_TRUE(RunEnded(f));
    ExpectRun(Pane(f), at, "检测结果：状态正常!!\n");
    ExpectRunFrames();  // the first frame after the closed run's one
  });
}

// "读取" with a long history: the pane shows the totals as the sensor counts them and
// at most 30 entries, signed values with their signs, an unknown code without a line.
TEST_F(FactoryOperator, FaultHistoryShowsAtMostThirtyEntriesWithTheirSigns) {
  struct Entry {
    int32_t code, value;
    const char* line;  // after the number and the code; null: no line
  };
  std::vector<Entry> entries = {
      {1, -7, "  可能有异物遮挡\t  遮挡范围：-4 度"},
      {2, -15, "  工作温度异常\t  温度值：-15℃"},
      {99, 5, nullptr},
      {5, 0x00010001, "  网络连接异常\t  调试和数据：1"},
      {58, int32_t(0xFFF60028), "  温度传感器异常\t  APD温度：-10，单片机温度：40"},
      {6, 3, "  未授权\t  "},
  };
  while (entries.size() < 30) entries.push_back({53, -int32_t(entries.size()), nullptr});
  entries.push_back({57, 9, nullptr});  // the 31st: past what the history shows
  Bytes payload;
  for (uint32_t v : {uint32_t(-1), 33u}) PutBe32(payload, v);
  for (const Entry& e : entries) {
    PutBe32(payload, uint32_t(e.code));
    PutBe32(payload, uint32_t(e.value));
  }
  std::string answer = "系统重启总次数：-1\n系统故障总次数：33\n序号\t故障码\t\t描述\t\t\t特征值\n";
  for (std::size_t k = 0; k < 30; ++k) {
    const Entry& e = entries[k];
    if (e.code == 53)
      answer += Format("%zu\t53\t  电机异常\t  异常转速：%d\n", k + 1, e.value);
    else if (e.line)
      answer += Format("%zu\t%d\t%s\n", k + 1, e.code, e.line);
  }
  FactoryAnswerOptions o;
  o.faultLog = payload;
  InstallFactoryAnswers(w.sensor, o);
  Session([&](CFactoryTestDlg& f) {
    Press(f, fac::kBtnReadFaults, "\n开始读取系统历史故障状态\n", BuildTestFrame(0xCD, 0x01), answer);
  });
}

// The link lost: a button logs its start line and the send failure, the dialog stays
// usable; a one-key run logs the same for its first check and ends after its wait.
TEST_F(FactoryOperator, WithTheLinkLostTheSendFailureIsShown) {
  w.sensor.DropLink();
  ASSERT_TRUE(ProcessUntil([] { return !AppNetLink().DebugConnected(); }));
  Session([&](CFactoryTestDlg& f) {
    std::size_t at = Pane(f).size();
    Click(f, fac::kBtnOut1);
    EXPECT_EQ(Pane(f).substr(at), "\n开始测试继电器OUT1\n发送失败\n:设备未打开\n");
    at = Pane(f).size();
    Click(f, fac::kBtnOneKey);
    ASSERT_TRUE(ProcessUntil([&] { return !f.Control(fac::kBtnOneKey)->isEnabled(); }));
    ASSERT_TRUE(RunEnded(f));
    EXPECT_EQ(Pane(f).substr(at), "\n开始检测网络状态\n发送失败\n:设备未打开\n");
  });
  EXPECT_TRUE(w.sensor.Received().empty());
}

}  // namespace
