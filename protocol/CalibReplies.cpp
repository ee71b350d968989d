// Replies with the sensor's calibration settings, the voltage board's answers and the
// fault history. Every line goes through the router; calibration values land in the
// error-calibration dialog while it is open.
#include <algorithm>

#include "platform/TextEncoding.h"
#include "protocol/DeviceSettings.h"
#include "protocol/ReplyFamilies.h"
#include "protocol/ReplyFields.h"

namespace vesko {

namespace {

constexpr SetReplyRule kCalibSetRules[] = {
    {0xD8, SubSet::Range(1, 11), LogTarget::Router, kWrongSubCmd},  // calibration settings
    {0xDB, SubSet{1, 3, 4}, LogTarget::Router, kWrongSubCmd},       // voltage board
};

// ---- 0xD9: calibration values ----

enum class CalibShow { Edit, Volts, Combo };

// One field of a 0xD9 reply: read, stored, logged and shown before the next one.
struct CalibField {
  uint8_t sub;
  int width;        // bytes: 1 unsigned, 2 signed, 4 signed (or unsigned for volts)
  void (*store)(int64_t);
  const char* line;  // "%d", or "%4.2f" with volts
  int control;
  CalibShow show;
};

constexpr CalibField kCalibFields[] = {
    {1, 4, [](int64_t v) { g_nInherentDist[0].store(int32_t(v)); }, "固有距离1：%d cm\n", 1122, CalibShow::Edit},
    {1, 4, [](int64_t v) { g_nInherentDist[1].store(int32_t(v)); }, "固有距离2：%d cm\n", 1123, CalibShow::Edit},
    {1, 4, [](int64_t v) { g_nInherentDist[2].store(int32_t(v)); }, "固有距离3：%d cm\n", 1360, CalibShow::Edit},
    {1, 4, [](int64_t v) { g_nInherentDist[3].store(int32_t(v)); }, "固有距离4：%d cm\n", 1361, CalibShow::Edit},
    {1, 4, [](int64_t v) { g_nInherentErrTemp.store(int32_t(v)); }, "固有误差基础温度：%d C\n", 1373, CalibShow::Edit},
    {2, 4, [](int64_t v) { g_nBaseTemp.store(int32_t(v)); }, "基础温度：%d ℃\n", 1124, CalibShow::Edit},
    {3, 4, [](int64_t v) { g_nBaseVoltage.store(uint32_t(v)); }, "基础电压：%4.2f V\n", 1324, CalibShow::Volts},
    {5, 1, [](int64_t v) { g_byPulseComp.store(uint8_t(v)); }, "脉宽补偿使能：%d\n", 1291, CalibShow::Combo},
    {6, 1, [](int64_t v) { g_byTempComp.store(uint8_t(v)); }, "温度补偿使能：%d\n", 1293, CalibShow::Combo},
    {7, 1, [](int64_t v) { g_byAutoHeat.store(uint8_t(v)); }, "自动加热使能：%d\n", 1296, CalibShow::Combo},
    {8, 2, [](int64_t v) { g_nHeatStartTemp.store(int16_t(v)); }, "加热起始温度：%d ℃\n", 1331, CalibShow::Edit},
    {8, 2, [](int64_t v) { g_nHeatStopTemp.store(int16_t(v)); }, "加热截止温度：%d ℃\n", 1332, CalibShow::Edit},
    {9, 1, [](int64_t v) { g_byEchoMode.store(uint8_t(v)); }, "二次回波模式：%d\n", 1335, CalibShow::Combo},
    {10, 4, [](int64_t v) { g_nInherentPulse[0].store(int32_t(v)); }, "固有脉宽：%d cm\n", 1125, CalibShow::Edit},
    {10, 4, [](int64_t v) { g_nInherentPulse[1].store(int32_t(v)); }, "固有脉宽2：%d cm\n", 1126, CalibShow::Edit},
    {10, 4, [](int64_t v) { g_nInherentPulse[2].store(int32_t(v)); }, "固有脉宽3：%d cm\n", 1362, CalibShow::Edit},
    {10, 4, [](int64_t v) { g_nInherentPulse[3].store(int32_t(v)); }, "固有脉宽4：%d cm\n", 1363, CalibShow::Edit},
    {11, 1, [](int64_t v) { g_byMotorAutoAdjust.store(uint8_t(v)); }, "电机速度自动调节使能：%d\n", 1365, CalibShow::Combo},
};

constexpr uint8_t kEchoModeSub = 9;
constexpr const char* kEchoModeLines[] = {
    "当前为自动切换模式\n",
    "当前为强制使用三级一次模式\n",
    "当前为强制使用三级二次模式\n",
    "当前为强制使用三级三次模式\n",
    "当前为强制使用二级一次模式\n",
};

int64_t ReadCalibValue(const CalibField& f, PayloadReader& p) {
  switch (f.width) {
    case 1: return p.U8();
    case 2: return p.I16();
    default: return f.show == CalibShow::Volts ? int64_t(p.U32()) : int64_t(p.I32());
  }
}

void DecodeCalibField(const CalibField& f, PayloadReader& p, ReplyContext& ctx) {
  const int64_t value = ReadCalibValue(f, p);
  f.store(value);
  if (f.show == CalibShow::Volts) {
    const double volts = double(value) / 1000.0;
    ctx.Router(Format(f.line, volts));
    ctx.SetText(kCalibDlg, f.control, Format("%4.2f", volts));
    return;
  }
  ctx.Router(Format(f.line, int(value)));
  if (f.sub == kEchoModeSub) {
    if (const char* mode = LineForValue(kEchoModeLines, value, nullptr)) ctx.Router(mode);
  }
  if (f.show == CalibShow::Combo)
    SelectEntry(ctx, kCalibDlg, f.control, int(value));
  else
    ShowNumber(ctx, kCalibDlg, f.control, value);
}

// ---- 0xDD: fault log ----

enum class Feature { None, Value, HalfValue, NetPorts, TwoHalves };

struct FaultKind {
  int32_t code;
  const char* description;
  Feature feature;
  const char* format;  // with Value, HalfValue and TwoHalves
};

constexpr FaultKind kFaultKinds[] = {
    {1, "可能有异物遮挡", Feature::HalfValue, "遮挡范围：%d 度"},
    {2, "工作温度异常", Feature::Value, "温度值：%d℃"},
    {3, "PLD电压异常", Feature::Value, "电压值：%d"},
    {4, "APD电压异常", Feature::Value, "电压值：%d"},
    {5, "网络连接异常", Feature::NetPorts, nullptr},
    {6, "未授权", Feature::None, nullptr},
    {51, "发射信号异常", Feature::Value, "异常点数：%d"},
    {52, "接收信号异常", Feature::Value, "异常点数：%d"},
    {53, "电机异常", Feature::Value, "异常转速：%d"},
    {54, "温度控制异常", Feature::Value, "异常温度：%d"},
    {55, "电压控制异常", Feature::Value, "电压值：%d"},
    {56, "内部通讯异常", Feature::None, nullptr},
    {57, "码盘边沿个数异常", Feature::Value, "异常边沿个数：%d"},
    {58, "温度传感器异常", Feature::TwoHalves, "APD温度：%d，单片机温度：%d"},
};

// Which network port failed, from the value's signed halves.
std::string NetPortsText(int high, int low) {
  if (high == 1 && low == 0) return Format("调试端口：%d", high);
  if (high == 0 && low == 1) return Format("数据端口：%d", low);
  if (high == 1 && low == 1) return Format("调试和数据：%d", low);
  return "";
}

std::string FeatureText(const FaultKind& kind, int32_t value) {
  const int high = int16_t(uint32_t(value) >> 16);
  const int low = int16_t(uint32_t(value) & 0xFFFF);
  switch (kind.feature) {
    case Feature::Value: return Format(kind.format, value);
    case Feature::HalfValue: return Format(kind.format, value >> 1);
    case Feature::NetPorts: return NetPortsText(high, low);
    case Feature::TwoHalves: return Format(kind.format, high, low);
    case Feature::None: break;
  }
  return "";
}

constexpr std::size_t kFaultHeaderSize = 8;  // restarts, faults
constexpr std::size_t kFaultEntrySize = 8;   // code, feature value

void DecodeFaultLog(const Reply& reply, ReplyContext& ctx) {
  PayloadReader p(reply);
  // Without both counts the reply says nothing: no totals of 0 for it.
  if (!p.Has(0, kFaultHeaderSize)) return;
  const int32_t restarts = p.I32();
  const int32_t faults = p.I32();
  ctx.Router(Format("系统重启总次数：%d\n", restarts));
  ctx.Router(Format("系统故障总次数：%d\n", faults));

  // Only the entries this reply carries: never more than the device counts, never
  // more than the log holds, never past the end of the payload.
  const std::size_t present = p.Remaining() / kFaultEntrySize;
  const int n = int(std::min<std::size_t>({std::size_t(std::clamp(faults, 0, kMaxFaultEntries)), present}));
  if (n > 0) ctx.Router("序号\t故障码\t\t描述\t\t\t特征值\n");
  for (int k = 0; k < n; ++k) {
    const std::size_t at = kFaultHeaderSize + std::size_t(k) * kFaultEntrySize;
    const int32_t code = p.I32At(at);
    const int32_t value = p.I32At(at + 4);
    const auto kind = std::find_if(std::begin(kFaultKinds), std::end(kFaultKinds),
                                   [code](const FaultKind& f) { return f.code == code; });
    if (kind == std::end(kFaultKinds)) continue;  // unknown code: no line, the numbering goes on
    ctx.Router(Format("%d\t%d\t  %s\t  %s\n", k + 1, code, kind->description, FeatureText(*kind, value).c_str()));
  }
}

constexpr std::size_t kBoardVersionWidth = 30;

}  // namespace

void DecodeCalibSetReply(const Reply& reply, ReplyContext& ctx) {
  if (const SetReplyRule* rule = FindSetRule(kCalibSetRules, reply.Cmd())) DecodeSetReply(*rule, reply, ctx);
}

void DecodeCalibValueReply(const Reply& reply, ReplyContext& ctx) {
  PayloadReader p(reply);
  // The bytes of the sub-command's fields. A shorter reply shows nothing: its missing
  // fields would read as 0, settings the sensor never reported.
  std::size_t size = 0;
  for (const CalibField& f : kCalibFields)
    if (f.sub == reply.Sub()) size += std::size_t(f.width);
  if (size == 0) {
    ctx.Router(kWrongSubCmd);
    return;
  }
  if (!p.Has(0, size)) return;
  for (const CalibField& f : kCalibFields)
    if (f.sub == reply.Sub()) DecodeCalibField(f, p, ctx);
}

void DecodeVoltageBoardReply(const Reply& reply, ReplyContext& ctx) {
  switch (reply.Sub()) {
    case 1:
    case 2: return;  // status frames, shown elsewhere
    case 3: {
      PayloadReader p(reply);
      const std::string version = GbkToUtf8(p.Text(kBoardVersionWidth));
      ctx.Router(Format("读取的电压控制板软件版本号为:%s\n", version.c_str()));
      return;
    }
    default: ctx.Router(kWrongSubCmd);
  }
}

void DecodeFaultLogReply(const Reply& reply, ReplyContext& ctx) {
  switch (reply.Sub()) {
    case 0:
      if (const auto status = ReplyStatus(reply)) ctx.Router(*status == 0 ? "清除成功\n" : "清除失败\n");
      return;
    case 1: return DecodeFaultLog(reply, ctx);
    default: ctx.Router(kWrongSubCmd);
  }
}

}  // namespace vesko
