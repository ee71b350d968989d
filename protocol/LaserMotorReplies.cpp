// Replies of the parameter dialog's motor, scan, laser and encoder-disc commands. Lines
// go through the router; values land in the parameter dialog while it is open, the scan
// range in the main dialog always.
#include "protocol/DeviceSettings.h"
#include "protocol/LaserParamIds.h"
#include "protocol/ReplyFamilies.h"
#include "protocol/ReplyFields.h"

namespace vesko {

namespace {

constexpr uint8_t kMotorSetCmd = 0xD1;
constexpr uint8_t kSetTargetSpeedSub = 4;

constexpr SetReplyRule kLaserSetRules[] = {
    {kMotorSetCmd, SubSet::Range(1, 7), LogTarget::Router, kWrongSubCmd},  // motor and laser
    {0xD3, SubSet::Range(1, 7), LogTarget::Router, kWrongSubCmd},          // scan
    {0xD6, SubSet::Range(1, 4), LogTarget::Router, kWrongSubCmd},          // encoder disc
};

using namespace param;

// Period of one revolution in µs for a speed in r/min.
std::string PeriodText(int32_t speed) {
  if (speed <= 0) return "0";
  return Format("%.2f", 60000000.0 / speed);
}

// Payload sizes of the query replies with fixed fields. A shorter reply shows nothing:
// its missing fields would read as 0, values the sensor never reported.
constexpr std::size_t kMotorParametersSize = 18;    // speed, P, I, D, report, PWM output
constexpr std::size_t kScanRangeSize = 4;           // start, end
constexpr std::size_t kEncoderParametersSize = 7;   // source, simulated, IRQ, two edge counts
constexpr std::size_t kEdgeCountSize = 4;
constexpr std::size_t kAbnormalMomentSize = 8;      // four 16-bit values

void DecodeMotorParameters(const Reply& reply, ReplyContext& ctx) {
  PayloadReader p(reply);
  if (!p.Has(0, kMotorParametersSize)) return;
  const int32_t speed = p.I32();
  ctx.Router(Format("目标转速：%d r/min \n", speed));
  ShowNumber(ctx, kParamDlg, kEditTargetSpeed, speed);
  ctx.SetText(kParamDlg, kEditTargetPeriod, PeriodText(speed));
  for (int edit : {kEditP, kEditI, kEditD}) ShowNumber(ctx, kParamDlg, edit, p.I32());
  SelectEntry(ctx, kParamDlg, kComboMotorReport, p.U8());
  SelectEntry(ctx, kParamDlg, kComboPwmOutput, p.U8());
}

// One scan parameter of 0xD4, queried alone by its sub-command or with all others by sub 0.
struct ScanField {
  uint8_t sub;
  int width;                    // 1 or 2 bytes, unsigned
  void (*store)(uint16_t);      // null: not kept
  const char* lineInAll;        // logged by sub 0
  const char* lineAlone;        // logged by its own sub-command
  int control;
  bool combo;                   // a drop-down list, else an edit with "%d"
  int indexOffset;              // added to the value to give the entry index
};

constexpr ScanField kScanFields[] = {
    {2, 1, [](uint16_t v) { g_byPulseWidth.store(uint8_t(v)); }, "脉冲宽度：%d\n", "脉冲宽度：%d\n", kComboPulseWidth, true, -1},
    {3, 1, [](uint16_t v) { g_byTriggerMode.store(uint8_t(v)); }, "触发模式：%d\n", "触发模式：%d\n", kComboTriggerMode, true, -1},
    {4, 1, [](uint16_t v) { g_bySendEnable.store(uint8_t(v)); }, "发送使能：%d\n", "发送使能：%d\n", kComboSendEnable, true, 0},
    {5, 2, [](uint16_t v) { g_wBaseAngle.store(v); }, "复位基础角度：%d\n", "复位基础角度：%d\n", kEditBaseAngle, false, 0},
    {6, 1, [](uint16_t v) { g_byReceiveEnable.store(uint8_t(v)); }, "接收中断：%d\n", "接收使能：%d\n", kComboReceiveEnable, true, 0},
    {7, 1, nullptr, "接收信源：%d\n", "接收信源：%d\n", kComboReceiveSource, true, 0},
};

// Bytes of all scan parameters that sub-command 0 carries after the range.
constexpr std::size_t ScanFieldsSize() {
  std::size_t n = 0;
  for (const ScanField& f : kScanFields) n += std::size_t(f.width);
  return n;
}

void DecodeScanField(const ScanField& f, bool alone, PayloadReader& p, ReplyContext& ctx) {
  const uint16_t value = f.width == 2 ? p.U16() : p.U8();
  if (f.store) f.store(value);
  ctx.Router(Format(alone ? f.lineAlone : f.lineInAll, value));
  if (f.combo)
    SelectEntry(ctx, kParamDlg, f.control, value + f.indexOffset);
  else
    ShowNumber(ctx, kParamDlg, f.control, value);
}

void DecodeEncoderParameters(const Reply& reply, ReplyContext& ctx) {
  PayloadReader p(reply);
  if (!p.Has(0, kEncoderParametersSize)) return;
  const uint8_t source = p.U8();
  const uint8_t simulated = p.U8();
  const uint8_t abnormalIrq = p.U8();
  const uint16_t falling = p.U16();
  const uint16_t rising = p.U16();
  ctx.Router(Format("信号源类型：%d，模拟码盘信号使能状态:%d\n", source, simulated));
  SelectEntry(ctx, kParamDlg, kComboSignalSource, source);
  SelectEntry(ctx, kParamDlg, kComboSimSignal, simulated);
  ctx.Router(Format("异常中断使能状态：%d\n", abnormalIrq));
  SelectEntry(ctx, kParamDlg, kComboAbnormalIrq, abnormalIrq);
  ctx.Router(Format("目标沿数-下降沿：%d,目标沿数-上升沿：%d\n", falling, rising));
  ShowNumber(ctx, kParamDlg, kEditFallingEdges, falling);
  ShowNumber(ctx, kParamDlg, kEditRisingEdges, rising);
}

void DecodeEdgeCount(const Reply& reply, ReplyContext& ctx) {
  PayloadReader p(reply);
  if (!p.Has(0, kEdgeCountSize)) return;
  const int32_t count = p.I32();
  ctx.Router(Format("边沿检测总数：%d\n", count));
  ShowNumber(ctx, kParamDlg, kEditEdgeCount, count);
}

void DecodeAbnormalMoment(const Reply& reply, ReplyContext& ctx) {
  PayloadReader p(reply);
  if (!p.Has(0, kAbnormalMomentSize)) return;
  const int falling = p.U16(), rising = p.U16(), distance = p.U16(), pulse = p.U16();
  ctx.Router(Format("异常时刻边沿个数-下降沿:%d,异常时刻边沿个数-上升沿:%d,异常时刻距离值:%d,异常时刻脉宽值:%d\n\n",
                    falling, rising, distance, pulse));
}

}  // namespace

void DecodeLaserSetReply(const Reply& reply, ReplyContext& ctx) {
  const SetReplyRule* rule = FindSetRule(kLaserSetRules, reply.Cmd());
  if (rule == nullptr) return;
  const bool ok = DecodeSetReply(*rule, reply, ctx);
  // The confirmation carries no speed: the period follows the speed the console sent.
  if (ok && reply.Cmd() == kMotorSetCmd && reply.Sub() == kSetTargetSpeedSub) {
    if (const auto speed = SentTargetSpeed()) ctx.SetText(kParamDlg, kEditTargetPeriod, PeriodText(*speed));
  }
}

void DecodeMotorQueryReply(const Reply& reply, ReplyContext& ctx) {
  if (reply.Sub() == 1)
    DecodeMotorParameters(reply, ctx);
  else
    ctx.Router(kWrongSubCmd);
}

void DecodeScanQueryReply(const Reply& reply, ReplyContext& ctx) {
  const uint8_t sub = reply.Sub();
  PayloadReader p(reply);
  if (sub == 0) {
    if (!p.Has(0, kScanRangeSize + ScanFieldsSize())) return;
    ReadScanRange(p, ctx);
    for (const ScanField& f : kScanFields) DecodeScanField(f, false, p, ctx);
    return;
  }
  if (sub == 1) {
    if (!p.Has(0, kScanRangeSize)) return;
    ReadScanRange(p, ctx);
    ctx.Main("扫描数据查询成功\n");
    return;
  }
  for (const ScanField& f : kScanFields) {
    if (f.sub != sub) continue;
    if (!p.Has(0, std::size_t(f.width))) return;
    return DecodeScanField(f, true, p, ctx);
  }
  ctx.Router(kWrongSubCmd);
}

void DecodeEncoderQueryReply(const Reply& reply, ReplyContext& ctx) {
  switch (reply.Sub()) {
    case 1: return DecodeEncoderParameters(reply, ctx);
    case 2: return DecodeEdgeCount(reply, ctx);
    case 5: return DecodeAbnormalMoment(reply, ctx);
    default: ctx.Router(kWrongSubCmd);
  }
}

}  // namespace vesko
