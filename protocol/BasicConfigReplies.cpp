// Replies to the basic-configuration commands: 0xB1 confirms the sets of 0xA1, 0xB2
// answers the queries of 0xA2 and fills the main dialog's basic parameters.
#include <chrono>

#include "protocol/DeviceSettings.h"
#include "protocol/ReplyFamilies.h"
#include "protocol/ReplyFields.h"
#include "platform/TextEncoding.h"

namespace vesko {

namespace {

// Sub-commands of 0xB1 answered with nothing but the set result, in the main log.
constexpr SetReplyRule kBasicSet{0xB1, SubSet{1, 4, 5, 6, 242, 249, 251}, LogTarget::Main, kWrongSubCmd};

// How long the reply thread holds still after a transfer-mode change.
constexpr std::chrono::milliseconds kTransferModePause{500};

// Main-dialog controls of the basic parameters.
enum : int {
  kComboProtocol = 1376,
  kComboTransferMode = 1377,
  kEditInterval = 1380,
  kComboTimestamp = 1382,
  kComboReportChannel = 1481,
  kComboUploadWay = 1454,  // hidden
  kComboFunctionMode = 1431,  // hidden
};

constexpr std::size_t kVersionTextWidth = 50;

// Payload sizes of the replies with fixed fields. A shorter reply shows nothing: its
// missing fields would read as 0, values the sensor never reported.
constexpr std::size_t kTestStatesSize = 2;       // zero-value test, OUT1 test
constexpr std::size_t kBasicParametersSize = 12;  // protocol, mode, interval, range, timestamp, channel
constexpr std::size_t kReportChannelSize = 1;
constexpr std::size_t kRunTimesSize = 18;         // restarts, two run times of 7 bytes
constexpr std::size_t kFunctionModeSize = 1;

// Data protocols the console can decode.
constexpr int kLastDataProtocol = 2;

// A new transfer mode makes every queued frame and chunk stale.
void DecodeTransferModeResult(const Reply& reply, ReplyContext& ctx) {
  g_FrameRing.Reset();
  g_RawChunkRing.Reset();
  LogSetResult(ctx, LogTarget::Main, reply);
  ctx.pause(kTransferModePause);
}

void DecodeIntervalResult(const Reply& reply, ReplyContext& ctx) {
  const auto status = ReplyStatus(reply);
  if (!status) return;
  if (*status == 0) {
    ctx.Main("设置成功\n");
    return;
  }
  // The shortest interval follows the status; a refusal without it names none.
  const PayloadReader p(reply);
  if (!p.Has(1, 4)) {
    ctx.Main("设置失败\n");
    return;
  }
  ctx.Main(Format("设置失败，当前雷达最短上传间隔:%dms\n", p.I32At(1)));
}

void DecodeTestStates(const Reply& reply, ReplyContext& ctx) {
  PayloadReader p(reply);
  if (!p.Has(0, kTestStatesSize)) return;
  ctx.Router(p.U8() != 0 ? "零值测试开启\n" : "零值测试关闭\n");
  ctx.Router(p.U8() != 0 ? "OUT1时耗测试开启\n" : "OUT1时耗测试关闭\n");
}

void DecodeBasicParameters(const Reply& reply, ReplyContext& ctx) {
  PayloadReader p(reply);
  if (!p.Has(0, kBasicParametersSize)) return;
  const uint8_t protocol = p.U8();
  g_byProtocolType.store(protocol);
  // A protocol the console cannot decode would leave the scan thread guessing: the
  // reported value is kept and shown, the one in use stays as it was.
  if (protocol <= kLastDataProtocol) g_nDataProtocol.store(protocol);
  SelectEntry(ctx, kMainDlg, kComboProtocol, protocol);

  const uint8_t mode = p.U8();
  g_byTransferMode.store(mode);
  SelectEntry(ctx, kMainDlg, kComboTransferMode, mode);

  const int32_t interval = p.I32();
  g_nUploadInterval.store(interval);
  ShowNumber(ctx, kMainDlg, kEditInterval, interval);

  ReadScanRange(p, ctx);

  const uint8_t timestamp = p.U8();
  g_byTimestampEnable.store(timestamp);
  SelectEntry(ctx, kMainDlg, kComboTimestamp, timestamp);

  const uint8_t channel = p.U8();
  g_byReportChannel.store(channel);
  SelectEntry(ctx, kMainDlg, kComboUploadWay, channel);
  SelectEntry(ctx, kMainDlg, kComboReportChannel, channel);

  ctx.Main("基础配置参数查询成功\n");
}

void DecodeReportChannel(const Reply& reply, ReplyContext& ctx) {
  const PayloadReader p(reply);
  if (!p.Has(0, kReportChannelSize)) return;
  const uint8_t channel = p.U8At(0);
  g_byReportChannel.store(channel);
  ctx.Main(Format("激光数据上传方式：%d\n", channel));
  SelectEntry(ctx, kMainDlg, kComboUploadWay, channel);
}

// Years (16 bits), then months, days, hours, minutes and seconds (a byte each).
std::string RunTimeLine(const char* caption, PayloadReader& p) {
  const int years = p.U16();
  const int months = p.U8(), days = p.U8(), hours = p.U8(), minutes = p.U8(), seconds = p.U8();
  return Format("%s%d年%d月%d日%d时%d分%d秒\n", caption, years, months, days, hours, minutes, seconds);
}

void DecodeRunTimes(const Reply& reply, ReplyContext& ctx) {
  PayloadReader p(reply);
  if (!p.Has(0, kRunTimesSize)) return;
  ctx.Main(Format("当前设备重启次数：%d\n", p.I32()));
  ctx.Main(RunTimeLine("当前设备累计运行：", p));
  ctx.Main(RunTimeLine("本次上电持续运行：", p));
}

void DecodeVersion(const Reply& reply, ReplyContext& ctx) {
  PayloadReader p(reply);
  const std::string version = GbkToUtf8(p.Text(kVersionTextWidth));
  ctx.Router(Format("读取的软件版本号为:%s\n", version.c_str()));
}

constexpr const char* kFunctionModeLines[] = {
    "功能模式为导航\n",
    "功能模式为区域检测\n",
    "功能模式为导航和区域检测\n",
};

void DecodeFunctionMode(const Reply& reply, ReplyContext& ctx) {
  const PayloadReader p(reply);
  if (!p.Has(0, kFunctionModeSize)) return;
  const uint8_t mode = p.U8At(0);
  ctx.Main(LineForValue(kFunctionModeLines, mode, "未知错误"));
  SelectEntry(ctx, kMainDlg, kComboFunctionMode, mode);
}

}  // namespace

void DecodeBasicSetReply(const Reply& reply, ReplyContext& ctx) {
  switch (reply.Sub()) {
    case 2: return DecodeTransferModeResult(reply, ctx);
    case 3: return DecodeIntervalResult(reply, ctx);
    case 15: return DecodeTestStates(reply, ctx);
    default: DecodeSetReply(kBasicSet, reply, ctx);
  }
}

void DecodeBasicQueryReply(const Reply& reply, ReplyContext& ctx) {
  switch (reply.Sub()) {
    case 0: return DecodeBasicParameters(reply, ctx);
    case 1:
    case 2:
    case 251: return;  // answers nobody shows
    case 6: return DecodeReportChannel(reply, ctx);
    case 7: return DecodeRunTimes(reply, ctx);
    case 16: return DecodeVersion(reply, ctx);
    case 249: return DecodeFunctionMode(reply, ctx);
    default: ctx.Router(kWrongSubCmd);
  }
}

}  // namespace vesko
