#include "protocol/ReplyFields.h"

#include "protocol/DeviceSettings.h"
#include "protocol/LaserParamIds.h"

namespace vesko {

bool DecodeSetReply(const SetReplyRule& rule, const Reply& reply, ReplyContext& ctx) {
  if (!rule.subs.Has(reply.Sub())) {
    ctx.Router(rule.wrongText);
    return false;
  }
  LogSetResult(ctx, rule.resultTarget, reply);
  return ReplyStatus(reply) == uint8_t(0);
}

const SetReplyRule* FindSetRule(std::span<const SetReplyRule> rules, uint8_t cmd) {
  for (const SetReplyRule& rule : rules)
    if (rule.cmd == cmd) return &rule;
  return nullptr;
}

namespace {

struct ComboSize {
  int dialog;
  int id;
  int entries;
};

// The drop-down lists that replies select in, with their number of entries as the
// dialog templates give them.
constexpr ComboSize kCombos[] = {
    // Main dialog.
    {kMainDlg, 1376, 3},  // "Norvane", "SICK-BIN", "SICK-ASCII"
    {kMainDlg, 1377, 2},  // "主动传输", "被动传输"
    {kMainDlg, 1382, 2},  // "禁止", "使能"
    {kMainDlg, 1481, 3},  // "网络传输", "串口传输", "CAN 传输"
    {kMainDlg, 1454, 3},  // "网络", "串口", "CAN"
    {kMainDlg, 1431, 2},  // "导航", "区域检测"
    {kMainDlg, 1460, 4},  // "125KB", "250KB", "500KB", "1000KB"
    {kMainDlg, 1451, 4},  // "不上传", "串口", "网口", "CAN"
    // Parameter dialog.
    {kParamDlg, param::kComboMotorReport, 2},   // "禁止", "使能"
    {kParamDlg, param::kComboPwmOutput, 2},   // "不使能", "使能"
    {kParamDlg, param::kComboPulseWidth, 15},  // "1" to "15"
    {kParamDlg, param::kComboTriggerMode, 3},   // "上升沿", "下降沿", "双沿"
    {kParamDlg, param::kComboSendEnable, 2},   // "禁止", "使能"
    {kParamDlg, param::kComboReceiveEnable, 2},   // "禁止", "使能"
    {kParamDlg, param::kComboReceiveSource, 2},   // "RX", "TX"
    {kParamDlg, param::kComboSignalSource, 2},   // "真实", "模拟"
    {kParamDlg, param::kComboSimSignal, 2},   // "禁止", "使能"
    {kParamDlg, param::kComboAbnormalIrq, 2},   // "禁止", "使能"
    // Factory-test dialog.
    {kFactoryDlg, 1356, 2},  // "禁止", "使能"
    // Error-calibration dialog.
    {kCalibDlg, 1291, 2},  // "不使能", "使能"
    {kCalibDlg, 1293, 2},  // "不使能", "使能"
    {kCalibDlg, 1296, 2},  // "禁止", "使能"
    {kCalibDlg, 1335, 6},  // "自动", "三级一次", "三级二次", "三级三次", "二级一次", ""
    {kCalibDlg, 1365, 2},  // "不使能", "使能"
};

}  // namespace

int ComboEntries(int dialog, int id) {
  for (const ComboSize& c : kCombos)
    if (c.dialog == dialog && c.id == id) return c.entries;
  return 0;
}

void SelectEntry(ReplyContext& ctx, int dialog, int id, int value) {
  const bool inRange = value >= 0 && value < ComboEntries(dialog, id);
  ctx.SelectIndex(dialog, id, inRange ? value : -1);
}

void ShowNumber(ReplyContext& ctx, int dialog, int id, long long value) {
  ctx.SetText(dialog, id, Format("%lld", value));
}

void ReadScanRange(PayloadReader& p, ReplyContext& ctx) {
  const double start = p.I16() / 100.0;
  const double end = p.I16() / 100.0;
  g_fScanStart.store(float(start));
  g_fScanEnd.store(float(end));
  ctx.SetText(kMainDlg, kEditScanStart, Format("%4.2f", start));
  ctx.SetText(kMainDlg, kEditScanEnd, Format("%4.2f", end));
}

const char* LineForValue(std::span<const char* const> lines, long long value, const char* fallback) {
  if (value >= 0 && value < (long long)lines.size()) return lines[std::size_t(value)];
  return fallback;
}

}  // namespace vesko
