/*
 * Turns each main-window command row into one sent frame. RunCommand logs the row's start line and
 * reads the row's fields in order through ReadField into a big-endian Payload. It stops at the
 * first refused field; otherwise it applies the values the fields store, builds the frame from
 * row.cmd and row.sub, and hands it to env.send. The table is built once, on the first call to
 * Rows(), and both MainCommandRows and FindCommand read that same table.
 */
#include "console/Commands.h"

#include <ctime>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "console/InputParse.h"
#include "protocol/FrameCodec.h"

namespace vesko {
namespace {

// Payload under construction; multi-byte values big-endian.
class Payload {
 public:
  void U8(uint8_t v) { bytes_.push_back(v); }
  // High byte first: U16(0x1234) appends 0x12 then 0x34.
  void U16(uint16_t v) {
    U8(uint8_t(v >> 8));
    U8(uint8_t(v));
  }
  void U32(uint32_t v) {
    // Two U16 halves, high half first, so U32(0x01020304) appends 01 02 03 04.
    U16(uint16_t(v >> 16));
    U16(uint16_t(v));
  }
  const uint8_t* data() const { return bytes_.data(); }
  uint32_t size() const { return uint32_t(bytes_.size()); }

 private:
  std::vector<uint8_t> bytes_;
};

// Reads one field into the payload. On a refused input returns the line to log.
// A checked value that the row stores is handed back in *stored.
const char* ReadField(const CommandField& f, const CommandEnv& env, Payload& out,
                      std::optional<int64_t>* stored) {
  // A field with no invalid text of its own reports an unparsable or out-of-range number with its
  // missing text.
  const char* invalid = f.invalid ? f.invalid : f.missing;
  switch (f.kind) {
    case FieldKind::Constant:
      out.U8(f.constant);
      return nullptr;
    case FieldKind::ListIndex: {
      const int index = env.inputs.SelectedIndex(f.control);
      // Any index outside min..max, a negative one included, is refused with the missing text; min
      // stays 0 for lists, so List(…, 3, …) accepts 0 to 2.
      if (index < f.min || index > f.max) return f.missing;
      out.U8(uint8_t(index));
      *stored = index;
      return nullptr;
    }
    case FieldKind::DecimalInt32:
    case FieldKind::Hundredths16: {
      const std::string text = env.inputs.Text(f.control);
      // The emptiness check comes before parsing, so an empty edit logs the missing line while bad
      // text logs the invalid one.
      if (IsEmptyText(text)) return f.missing;
      const bool hundredths = f.kind == FieldKind::Hundredths16;
      // The row's min and max are in the sent unit: for hundredths the range -4500..22500 is what
      // the row gives for -45 to 225.
      const auto value = hundredths ? ParseScaledDecimal(text, 2, f.min, f.max)
                                    : ParseDecimal(text, f.min, f.max);
      if (!value) return invalid;
      // Narrowing through the signed type keeps a negative value's two's-complement bits, so -4500
      // goes out as 0xEE6C.
      if (hundredths) out.U16(uint16_t(int16_t(*value)));
      else out.U32(uint32_t(int32_t(*value)));
      *stored = *value;
      return nullptr;
    }
    // Seven bytes, the year first in two bytes; no value is handed back, so a store named on this
    // field is never applied.
    case FieldKind::LocalTime: {
      const LocalDateTime t = env.clock();
      out.U16(uint16_t(t.year));
      for (int v : {t.month, t.day, t.hour, t.minute, t.second}) out.U8(uint8_t(v));
      return nullptr;
    }
  }
  // Reached only for a kind value that no case above handles.
  return invalid;
}

void LogMain(CommandEnv& env, std::string text) { env.log.Write(LogTarget::Main, std::move(text)); }

// Row helpers.
CommandField Fixed(uint8_t value) {
  CommandField f;
  f.constant = value;
  return f;
}
CommandField List(int control, int entries, const char* missing, Setting store = Setting::None) {
  CommandField f;
  f.kind = FieldKind::ListIndex;
  f.control = control;
  // Entries counts the list's entries, so the last valid index is one less.
  f.max = entries - 1;
  f.missing = missing;
  f.store = store;
  return f;
}
CommandField Number(FieldKind kind, int control, int64_t min, int64_t max, const char* missing,
                    const char* invalid = nullptr, Setting store = Setting::None) {
  CommandField f;
  f.kind = kind;
  f.control = control;
  f.min = min;
  f.max = max;
  f.missing = missing;
  f.invalid = invalid;
  f.store = store;
  return f;
}
CommandField Clock() {
  CommandField f;
  f.kind = FieldKind::LocalTime;
  return f;
}

constexpr const char* kChooseProtocol = "请首先选择“协议类型”!!\n";
constexpr const char* kUploadWayMissing = "请首先选择“激光数据上传方式”!!\n";
constexpr int64_t kInt32Max = std::numeric_limits<int32_t>::max();
constexpr int64_t kInt32Min = std::numeric_limits<int32_t>::min();

std::vector<CommandRow> BuildRows() {
  using F = FieldKind;
  std::vector<CommandRow> rows = {
      // Basic configuration (0xA1 set, 0xA2 query) and the software version.
      {1160, "OnBtnReadVersion", "\n开始读取软件版本号\n", 0xA2, 16, {}, "读取软件版本号发送失败\n"},
      {1405, "OnBtnSetProtocol", "\n开始设置协议类型\n", 0xA1, 1,
       {List(1376, 3, kChooseProtocol, Setting::DataProtocol)}},
      {1378, "OnBtnSetProtocolNoSwitch", "\n开始设置协议类型\n", 0xA1, 1, {List(1376, 3, kChooseProtocol)}},
      {1379, "OnBtnSetTransferMode", "\n开始设置传输模式\n", 0xA1, 2,
       {List(1377, 2, "请首先选择“传输模式”!!\n")}},
      // Any whole 32-bit number is sent as typed, a negative one too; the sensor's reply
      // says which intervals it takes. Text that is no whole number, or one that would
      // wrap, is refused.
      {1381, "OnBtnSetInterval", "\n开始设置激光传感器主动模式下的上传间隔\n", 0xA1, 3,
       {Number(F::DecimalInt32, 1380, kInt32Min, kInt32Max, "请输入上传间隔上传间隔\n", nullptr,
               Setting::UploadInterval)}},
      // Angles are read exactly as decimal text, -45 to 225 inclusive, sent in hundredths
      // (truncated towards zero); text that is no number is refused, not sent as 0.
      {1387, "OnBtnSetScanRange", "\n开始设置扫描范围\n", 0xA1, 4,
       {Number(F::Hundredths16, 1385, -4500, 22500, "请首先输入“扫描起始”!!\n",
               "输入的扫描起始数值异常，重新输入!!\n"),
        Number(F::Hundredths16, 1386, -4500, 22500, "请首先输入“扫描截止”!!\n",
               "输入的扫描截止数值异常，重新输入!!\n")}},
      {1384, "OnBtnSetTimestamp", "\n开始设置时间戳使能状态\n", 0xA1, 5,
       {List(1382, 2, "请首先选择“时间戳使能状态”!!\n"), Clock()}},
      // A failed send is reported like every other command's, not passed over in silence.
      {1482, "OnBtnSetReportChannel", "\n开始设置数据上报通道\n", 0xA1, 6,
       {List(1481, 3, "请选择“数据上报通道”!!\n")}},
      {1455, "OnBtnSetUploadWay", "\n开始设置激光数据上传方式\n", 0xA1, 6, {List(1454, 3, kUploadWayMissing)}},
      {1456, "OnBtnQueryUploadWay", "\n开始设置激光数据上传方式\n", 0xA2, 6, {List(1454, 3, kUploadWayMissing)}},
      {1284, "OnBtnZeroTest", "\n开始发送临时测试指令\n", 0xA1, 15, {Fixed(1)}, "发送失败\n", true},
      {1323, "OnBtnTimingTest", "\n开始发送临时测试指令\n", 0xA1, 15, {Fixed(2)}, "发送失败\n", true},
      {1432, "OnBtnSetFunctionMode", "\n开始设置功能模式\n", 0xA1, 0xF9, {List(1431, 2, "请选择功能模式\n")}},
      {1433, "OnBtnQueryFunctionMode", "\n开始查询功能模式\n", 0xA2, 0xF9, {}},
      {1472, "OnBtnSetConfigProtocol", "\n开始设置协议类型\n", 0xA1, 0xFB, {List(1471, 3, kChooseProtocol)}},
      {1403, "OnBtnQueryBasic", "\n开始一键查询传输设置\n", 0xA2, 0, {}},
      {1470, "OnBtnQueryTimeInfo", "\n开始查询时间统计信息\n", 0xA2, 7, {}},
  };
  return rows;
}

const std::vector<CommandRow>& Rows() {
  // The function-local static builds the table on the first call only, even with concurrent
  // callers, and every later call returns the same vector.
  static const std::vector<CommandRow> rows = BuildRows();
  return rows;
}

}  // namespace

LocalDateTime NowLocal() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  // tm_year counts from 1900 and tm_mon from 0, hence the two offsets; tm_mon 0 becomes month 1.
  localtime_r(&now, &tm);
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

CommandOutcome RunCommand(const CommandRow& row, CommandEnv& env) {
  // Logged before any check, so a refused input still shows the start line above its refusal.
  LogMain(env, row.startLine);

  Payload payload;
  std::vector<std::pair<Setting, int64_t>> stores;
  for (const CommandField& f : row.fields) {
    std::optional<int64_t> value;
    if (const char* refusal = ReadField(f, env, payload, &value)) {
      LogMain(env, refusal);
      return CommandOutcome::InputRefused;
    }
    // A setting is kept only when the field names one and yielded a value; Constant and LocalTime
    // fields never yield one.
    if (f.store != Setting::None && value) stores.emplace_back(f.store, *value);
  }
  // Every input passed: the settings change now, whatever the send gives.
  for (const auto& [setting, value] : stores) env.store(setting, value);

  uint8_t frame[kFrameBufSize];
  uint32_t len = 0;
  int result = BuildFrame(row.cmd, row.sub, payload.data(), payload.size(), frame, &len);
  // The frame is sent only if BuildFrame succeeded; a build failure and a send failure are logged
  // the same way, each with its own result text.
  if (result == kSendOk) result = env.send(frame, len);
  if (result != kSendOk) {
    LogMain(env, std::string(row.failCaption) + ":" + GetSendResultText(result));
    return CommandOutcome::SendFailed;
  }
  // The echo comes only after a successful send and shows the whole built frame, not just the
  // payload.
  if (row.echo) LogMain(env, FormatHexLog("发送数据:", frame, len));
  return CommandOutcome::Sent;
}

std::span<const CommandRow> MainCommandRows() { return Rows(); }

const CommandRow* FindCommand(int button) {
  // A linear search in which the first row with this button wins; an unknown button gives nullptr.
  for (const CommandRow& row : Rows())
    if (row.button == button) return &row;
  return nullptr;
}

}  // namespace vesko
