// The main window's command buttons bound by name, read from the dialog and sent to
// the test sensor over 127.0.0.1.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/MainCommands.h"
#include "console/MainMessageMap.h"
#include "dialogs/common/ui/CommandButtons.h"
#include "link/Commands.h"
#include "platform/ui/UiLog.h"
#include "tests/ui/CommandKit.h"

using namespace vesko;
using namespace vesko::sensor;
using namespace std::chrono_literals;

namespace {

using test::CommandFixture;
using Inputs = test::CommandInputs;

}  // namespace

TEST(CommandButtons, EveryCommandRowAnswersItsButtonByName) {
  CommandFixture f;
  for (const CommandRow& row : MainCommandRows()) {
    EXPECT_EQ(FindMainHandler(MainEvent::Clicked, row.button), row.handler) << row.button;
    f.log.Clear();
    f.Click(row.button);
    ASSERT_FALSE(f.log.Texts().empty()) << row.handler;
    // A row that checks first begins with its refusal when nothing is chosen.
    if (!row.startAfterChecks) {
      EXPECT_EQ(f.log.Texts().front(), row.startLine) << row.handler;
    }
  }
}

TEST(CommandButtons, SendsWhatTheInputsSayOrRefusesThem) {
  CommandFixture f;
  f.Connect();
  f.Run({
      {"version", {}, 1160, "AA 88 88 AA A2 10 00 00 00 0F BD 88 AA AA 88", {"\n开始读取软件版本号\n"}},
      {"interval 100",
       {{{1380, "100"}}, {}},
       1381,
       "AA 88 88 AA A1 03 00 00 00 13 00 00 00 64 D5 88 AA AA 88",
       {"\n开始设置激光传感器主动模式下的上传间隔\n"}},
      {"scan range at both bounds",
       {{{1385, "-45"}, {1386, "225"}}, {}},
       1387,
       "AA 88 88 AA A1 04 00 00 00 13 EE 6C 57 E4 87 88 AA AA 88",
       {"\n开始设置扫描范围\n"}},
      {"scan range in decimals, truncated",
       {{{1385, "12.345"}, {1386, "0.29"}}, {}},
       1387,
       "AA 88 88 AA A1 04 00 00 00 13 04 D2 00 1D 7D 88 AA AA 88",
       {"\n开始设置扫描范围\n"}},
      {"protocol", {{}, {{1376, 2}}}, 1405, "AA 88 88 AA A1 01 00 00 00 10 02 B2 88 AA AA 88", {"\n开始设置协议类型\n"}},
      {"upload way query carries the index",
       {{}, {{1454, 1}}},
       1456,
       "AA 88 88 AA A2 06 00 00 00 10 01 B5 88 AA AA 88",
       {"\n开始设置激光数据上传方式\n"}},
      {"zero test echoes the frame",
       {},
       1284,
       "AA 88 88 AA A1 0F 00 00 00 10 01 BF 88 AA AA 88",
       {"\n开始发送临时测试指令\n", "发送数据:aa 88 88 aa a1 0f 00 00 00 10 01 bf 88 aa aa 88 \n"}},
      {"no transfer mode chosen", {}, 1379, nullptr, {"\n开始设置传输模式\n", "请首先选择“传输模式”!!\n"}},
      {"no upload way chosen", {{}, {{1454, -1}}}, 1456, nullptr,
       {"\n开始设置激光数据上传方式\n", "请首先选择“激光数据上传方式”!!\n"}},
      {"empty interval", {{{1380, ""}}, {}}, 1381, nullptr,
       {"\n开始设置激光传感器主动模式下的上传间隔\n", "请输入上传间隔上传间隔\n"}},
      {"interval that wraps 32 bits", {{{1380, "4294967396"}}, {}}, 1381, nullptr,
       {"\n开始设置激光传感器主动模式下的上传间隔\n", "请输入上传间隔上传间隔\n"}},
      {"empty start angle", {{{1385, ""}, {1386, "10"}}, {}}, 1387, nullptr,
       {"\n开始设置扫描范围\n", "请首先输入“扫描起始”!!\n"}},
      {"start angle below the range", {{{1385, "-45.5"}, {1386, "10"}}, {}}, 1387, nullptr,
       {"\n开始设置扫描范围\n", "输入的扫描起始数值异常，重新输入!!\n"}},
      {"nan start angle", {{{1385, "nan"}, {1386, "10"}}, {}}, 1387, nullptr,
       {"\n开始设置扫描范围\n", "输入的扫描起始数值异常，重新输入!!\n"}},
      {"inf end angle", {{{1385, "0"}, {1386, "inf"}}, {}}, 1387, nullptr,
       {"\n开始设置扫描范围\n", "输入的扫描截止数值异常，重新输入!!\n"}},
      },
      Channel::Debug);
  EXPECT_EQ(g_nUploadInterval.load(), 100);
  EXPECT_EQ(g_nDataProtocol.load(), 2);
}

TEST(CommandButtons, WithoutALinkTheSendFailureIsLoggedAndSettingsStay) {
  CommandFixture f;
  struct Failure {
    Inputs inputs;
    int button;
    std::vector<std::string> lines;
  };
  const Failure failures[] = {
      {{}, 1160, {"\n开始读取软件版本号\n", "读取软件版本号发送失败\n:设备未打开\n"}},
      {{{}, {{1376, 1}}}, 1405, {"\n开始设置协议类型\n", "发送失败\n:设备未打开\n"}},
      {{{}, {{1481, 0}}}, 1482, {"\n开始设置数据上报通道\n", "发送失败\n:设备未打开\n"}},
      {{}, 1284, {"\n开始发送临时测试指令\n", "发送失败\n:设备未打开\n"}},  // no echo
  };
  for (const Failure& c : failures) {
    for (const auto& [id, index] : c.inputs.picks) f.dlg.Select(id, index);
    f.log.Clear();
    f.Click(c.button);
    EXPECT_EQ(f.log.Texts(), c.lines) << c.button;
  }
  // The protocol is taken as chosen even though the send failed.
  EXPECT_EQ(g_nDataProtocol.load(), 1);
}

namespace {

// A child dialog's own rows: an edit, a button and the dialog's log pane.
DialogTemplate ChildTemplate(int dialog, int pane) {
  DialogTemplate t;
  t.id = dialog;
  t.width = 200;
  t.height = 100;
  t.controls = {{10, ControlKind::Edit, "", {}, {0, 0, 50, 12}},
                {11, ControlKind::Button, "设置", {}, {60, 0, 40, 12}},
                {pane, ControlKind::RichEdit, "", {}, {0, 20, 200, 80}}};
  return t;
}

const std::vector<CommandRow>& ChildRows() {
  static const std::vector<CommandRow> rows = {
      {.button = 11, .handler = "OnMainSet", .startLine = "\n主窗口\n", .cmd = 0x11, .sub = 1, .dialog = kMainDlg},
      {.button = 11, .handler = "OnChildSet", .startLine = "\n开始设置\n", .cmd = 0x11, .sub = 2,
       .fields = {Decimal(10, 1, 0, 255, "请输入数值\n")}, .echo = true, .dialog = kParamDlg},
  };
  return rows;
}

}  // namespace

// Rows name their dialog: a child dialog's rows read its inputs and write its own log
// pane, and rows of other dialogs are not bound to it.
TEST(CommandButtons, ChildDialogRowsUseTheirDialogsInputsAndPane) {
  test::MainWindowKit main;  // the main pane, which must stay untouched
  SetAppLog(&UiLog());
  Dialog child(ChildTemplate(kParamDlg, kParamLogPane));
  child.Create();
  std::vector<Bytes> sent;
  CommandHooks hooks;
  hooks.send = [&](const uint8_t* p, uint32_t n) {
    sent.emplace_back(p, p + n);
    return 0;
  };
  HandlerTable table;
  BindCommandRows(table, child, ChildRows(), hooks);
  EXPECT_EQ(table.size(), 1u);
  EXPECT_TRUE(table.contains("OnChildSet"));
  MapCommandRows(child, ChildRows(), hooks);

  const std::string mainBefore = main.dlg.Text(kMainLogPane);
  child.SetText(10, "256");  // would wrap in one byte
  ASSERT_TRUE(child.Send(Event::Clicked, 11));
  child.SetText(10, "7");
  ASSERT_TRUE(child.Send(Event::Clicked, 11));
  UiLog().Flush();
  EXPECT_EQ(child.Text(kParamLogPane),
            "\n开始设置\n请输入数值\n\n开始设置\n发送数据:aa 88 88 aa 11 02 00 00 00 10 07 04 88 aa aa 88 \n");
  EXPECT_EQ(main.dlg.Text(kMainLogPane), mainBefore);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(test::ToHex(sent[0]), "AA 88 88 AA 11 02 00 00 00 10 07 04 88 AA AA 88");
  child.EndDialog(kIdCancel);
  SetAppLog(&main.log);
}

// A sensor that stops reading: its socket fills up. A click then still returns within
// the window's short bound, with the send failure logged, and the sensor's replies
// still arrive.
TEST(CommandButtons, AClickReturnsAtOnceWhenTheSensorStopsReading) {
  CommandFixture f;
  ASSERT_NO_FATAL_FAILURE(f.Connect());
  f.sensor.PauseReading(Channel::Debug, true);
  const Bytes big = Frame(0xA1, 0x03, Bytes(12000, 0x5A));
  ASSERT_TRUE(FillUntilStuck([&] { return SendFrame(big.data(), uint32_t(big.size())); }));

  g_ReplyQueue.Clear();
  f.sensor.Send(Channel::Debug, Frame(0xB2, 0x10, {1}));
  f.log.Clear();
  // The program bounds a send on the window's thread by 200 ms, a worker's by 2 s: a
  // click that took the worker's bound would miss this.
  const auto started = std::chrono::steady_clock::now();
  f.Click(1160);
  EXPECT_LT(std::chrono::steady_clock::now() - started, 1s);
  EXPECT_EQ(f.log.Texts(), (std::vector<std::string>{"\n开始读取软件版本号\n", "读取软件版本号发送失败\n:设备未打开\n"}));
  EXPECT_TRUE(Eventually([] { return g_ReplyQueue.Size() == 1; }));
  g_ReplyQueue.Clear();
}
