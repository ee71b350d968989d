/*
 * Builds the factory-test dialog's template, its command rows and its one-key test. The template
 * and the rows are each built once into function-local statics, so the reference and span handed
 * out stay valid for the whole process, as the command-button binders need. Each row joins a
 * button and a handler name to a command byte and sub-command byte, with optional data fields read
 * from the dialog. The one-key thread waits for a request, then RunOneKeyTest walks kOneKeySteps,
 * resetting the answer event, running a check and waiting for the answer each time; afterwards the
 * request is cleared.
 */
#include "dialogs/factory/FactoryTest.h"

#include "platform/Controls.h"
#include "protocol/Shared.h"

namespace vesko {

const DialogTemplate& FactoryTestTemplate() {
  // The lambda runs only on the first call; later calls return the same object.
  static const DialogTemplate t = [] {
    DialogTemplate d;
    d.id = kFactoryDlg;
    d.caption = "出厂测试专用";
    d.width = 650;
    d.height = 285;
    using namespace fac;
    using K = ControlKind;
    // Add returns the control just added, so one field can be set in the same statement.
    d.Add(-1, K::GroupBox, "基本模块检测", {7, 7, 154, 106}).captionCentred = true;
    d.Add(kBtnCheckMotor, K::Button, "检测电机", {19, 21, 51, 17});
    d.Add(kBtnCheckInternalComm, K::Button, "检测内部通讯", {99, 21, 51, 17});
    d.Add(kBtnCheckEmission, K::Button, "检测发射", {19, 45, 51, 17});
    d.Add(kBtnCheckReception, K::Button, "检测接收", {99, 45, 51, 17});
    d.Add(kBtnCheckPld, K::Button, "检测PLD电压", {19, 67, 51, 17});
    d.Add(kBtnCheckApd, K::Button, "检测APD电压", {99, 67, 51, 17});
    d.Add(kBtnCheckTemperature, K::Button, "检测温度", {19, 91, 51, 17});
    d.Add(kBtnCheckNetwork, K::Button, "检测网络", {99, 91, 51, 17});
    d.Add(kBtnOneKey, K::Button, "一键检测", {19, 119, 51, 20});
    d.Add(kBtnFactoryReset, K::Button, "恢复出厂默认", {98, 119, 52, 20});
    d.Add(-1, K::GroupBox, "", {7, 143, 153, 49});
    // "置0" starts the radio group, so "置1" after it joins the same group, which RelayState relies
    // on.
    d.Add(kRadioZero, K::Radio, "置0", {15, 155, 28, 10}).startsGroup = true;
    d.Add(kRadioOne, K::Radio, "置1", {63, 155, 28, 10});
    d.Add(-1, K::Static, "置1开，置0关", {103, 155, 49, 8});
    d.Add(kBtnOut1, K::Button, "OUT1", {13, 171, 30, 14});
    d.Add(kBtnOut2, K::Button, "OUT2", {61, 171, 30, 14});
    d.Add(kBtnHeating, K::Button, "加热", {109, 171, 34, 14});
    d.Add(-1, K::GroupBox, "循环自检", {7, 197, 153, 34}).captionCentred = true;
    // Entry 0 is "禁止", entry 1 "使能"; the self-check row reads this combo with two entries.
    d.Add(kComboSelfCheck, K::ComboBox, "", {17, 211, 48, 49}).entries = {"禁止", "使能"};
    d.Add(kBtnSetSelfCheck, K::Button, "设置", {71, 210, 37, 14});
    d.Add(kBtnQuerySelfCheck, K::Button, "查询", {115, 210, 37, 14});
    // Kept as a reference so read-only and multi-line are set on the stored control.
    ControlTemplate& log = d.Add(kLog, K::RichEdit, "", {177, 16, 321, 256});
    log.readOnly = true;
    log.multiLine = true;
    d.Add(-1, K::GroupBox, "系统历史故障", {505, 14, 132, 46}).captionCentred = true;
    d.Add(kBtnReadFaults, K::Button, "读取", {521, 30, 39, 22});
    d.Add(kBtnClearFaults, K::Button, "清除", {579, 29, 40, 22});
    d.Add(kBtnClearLog, K::Button, "清列表框", {513, 250, 53, 20});
    d.Add(kBtnExit, K::Button, "退出", {581, 250, 53, 20});
    return d;
  }();
  return t;
}

namespace {

// The relays' state byte: 0 while "置0" is checked, else 1. The two radios are one
// group and the dialog checks "置0" when it opens, so exactly one of them is checked and
// "置1" being checked is the same as "置0" not being checked.
CommandField RelayState() { return Check(fac::kRadioOne); }

CommandRow Row(int button, std::string_view handler, const char* start, uint8_t cmd, uint8_t sub,
               std::vector<CommandField> fields = {}) {
  // Every row belongs to this dialog; rows given no fields send only the command and sub-command
  // bytes.
  return EchoingRow(kFactoryDlg, button, handler, start, cmd, sub, std::move(fields));
}

}  // namespace

std::span<const CommandRow> FactoryCommandRows() {
  using namespace fac;
  // The three relay rows share E1 02 and differ in the first data byte: OUT2 with "置1" checked
  // sends 2 then 1. The self-check set is E1 0B and its query E2 0B; the fault history reads with
  // CD 01 and clears with CD 00.
  static const std::vector<CommandRow> rows = {
      Row(kBtnOut1, "OnBnClickedOut1", "\n开始测试继电器OUT1\n", 0xE1, 0x02, {Fixed(1), RelayState()}),
      Row(kBtnOut2, "OnBnClickedOut2", "\n开始测试继电器OUT2\n", 0xE1, 0x02, {Fixed(2), RelayState()}),
      Row(kBtnHeating, "OnBnClickedHeating", "\n开始测试继电器--加热控制\n", 0xE1, 0x02, {Fixed(3), RelayState()}),
      Row(kBtnFactoryReset, "OnBnClickedFactoryReset", "\n开始恢复出厂默认\n", 0xE1, 0x01),
      Row(kBtnCheckMotor, "OnBnClickedCheckMotor", "\n开始检测电机状态\n", 0xE1, 0x03),
      Row(kBtnCheckEmission, "OnBnClickedCheckEmission", "\n开始检测发射状态\n", 0xE1, 0x04),
      Row(kBtnCheckReception, "OnBnClickedCheckReception", "\n开始检测接收状态\n", 0xE1, 0x05),
      Row(kBtnCheckInternalComm, "OnBnClickedCheckInternalComm", "\n开始检测内部通讯状态\n", 0xE1, 0x06),
      Row(kBtnCheckPld, "OnBnClickedCheckPldVoltage", "\n开始检测PLD电压状态\n", 0xE1, 0x07),
      Row(kBtnCheckApd, "OnBnClickedCheckApdVoltage", "\n开始检测APD电压状态\n", 0xE1, 0x08),
      Row(kBtnCheckTemperature, "OnBnClickedCheckTemperature", "\n开始检测温度状态\n", 0xE1, 0x09),
      Row(kBtnCheckNetwork, "OnBnClickedCheckNetwork", "\n开始检测网络状态\n", 0xE1, 0x0A),
      Row(kBtnReadFaults, "OnBnClickedReadFaultHistory", "\n开始读取系统历史故障状态\n", 0xCD, 0x01),
      Row(kBtnClearFaults, "OnBnClickedClearFaultHistory", "\n开始清除系统历史故障状态\n", 0xCD, 0x00),
      Row(kBtnSetSelfCheck, "OnBnClickedSetSelfCheck", "\n开始设置自动自检状态\n", 0xE1, 0x0B,
          {List(kComboSelfCheck, 2, "请首先选择“自动自检状态”!!\n")}),
      Row(kBtnQuerySelfCheck, "OnBnClickedQuerySelfCheck", "\n开始查询自动自检状态\n", 0xE2, 0x0B),
  };
  // Sixteen rows, kept in a static vector so the span stays valid.
  return rows;
}

bool RunOneKeyTest(const OneKeyTest& t, std::stop_token stop) {
  for (int button : kOneKeySteps) {
    // A dialog closed meanwhile gets no further step.
    if (stop.stop_requested()) return false;
    // Reset before the send, so an answer that comes before the wait still counts.
    t.answered->Reset();
    // A step not run means the dialog is closing; the run ends without the completion line.
    if (!t.runStep(button)) return false;
    // False on timeout or on the stop request, so one unanswered check ends the whole run.
    if (!t.answered->WaitFor(t.wait, stop)) return false;
  }
  // Reached only when all eight checks were answered in time.
  t.log(kOneKeyDoneText);
  return true;
}

void OneKeyTestThread(std::stop_token stop, ManualResetEvent& request, const OneKeyTest& t) {
  while (request.Wait(stop)) {
    // Disabled for the run, so "一键检测" cannot be pressed again until the run ends.
    t.enableButton(false);
    // The result is not needed: a run that stops early is followed by the same clean-up as one
    // that finishes.
    RunOneKeyTest(t, stop);
    // A request made during the run is absorbed by it.
    g_bOneKeyRequest.store(0);
    request.Reset();
    t.enableButton(true);
  }
  // A click just before closing is not carried into the next showing.
  g_bOneKeyRequest.store(0);
  request.Reset();
}

}  // namespace vesko
