// Replies about the sensor's own communication settings: its address and port, the
// baud rates of its two serial ports and its CAN bus.
#include <vector>

#include "protocol/DeviceSettings.h"
#include "protocol/ReplyFamilies.h"
#include "protocol/ReplyFields.h"

namespace vesko {

namespace {

constexpr SetReplyRule kCommSetRules[] = {
    {0xB3, SubSet::Range(1, 6), LogTarget::Router, kWrongSubCmd},   // address, port, MAC, CAN
    {0xB7, SubSet{1, 2}, LogTarget::Router, kWrongSubCmdPlain},     // serial baud rates
    {0xB9, SubSet{1, 3, 4}, LogTarget::Router, kWrongSubCmdPlain},  // sent by the sensor unasked
};

// Main-dialog controls of the communication settings.
enum : int {
  kIpDeviceAddress = 1393,
  kEditDevicePort = 1413,
  kEditDebugBaud = 1450,   // hidden
  kEditDataBaud = 1467,    // hidden
  kComboCanBaud = 1460,    // hidden
  kEditCanSendId = 1462,   // hidden
  kEditCanRecvId = 1464,   // hidden
};

std::string CanIdText(uint32_t id) { return Format("0x%X", id); }

// Payload sizes of the query replies. A shorter reply shows nothing: its missing fields
// would read as 0, settings the sensor never reported.
constexpr std::size_t kCommParametersSize = 21;  // address, port, baud, CAN baud, two ids
constexpr std::size_t kBaudSize = 4;             // per baud rate
constexpr std::size_t kCanParametersSize = 10;   // CAN baud, spare byte, two ids

void DecodeCommParameters(PayloadReader& p, ReplyContext& ctx) {
  if (!p.Has(0, kCommParametersSize)) return;
  const uint32_t address = p.U32();
  const int32_t port = p.I32();
  const int32_t debugBaud = p.I32();
  const uint8_t canBaud = p.U8();
  const uint32_t sendId = p.U32();
  const uint32_t recvId = p.U32();
  g_DeviceIp.Store(address);
  g_nDevicePort.store(port);
  g_nDebugSerialBaud.store(debugBaud);
  g_byCanBaud.store(canBaud);
  g_nCanSendId.store(sendId);
  g_nCanRecvId.store(recvId);

  ctx.SetIpAddress(kMainDlg, kIpDeviceAddress, address);
  ShowNumber(ctx, kMainDlg, kEditDevicePort, port);
  ShowNumber(ctx, kMainDlg, kEditDebugBaud, debugBaud);
  SelectEntry(ctx, kMainDlg, kComboCanBaud, canBaud);
  ctx.SetText(kMainDlg, kEditCanSendId, CanIdText(sendId));
  ctx.SetText(kMainDlg, kEditCanRecvId, CanIdText(recvId));
  ctx.Main("通讯配置参数查询成功");
}

// One baud rate of a 0xB8 reply: where it is kept, its log line and its edit.
struct BaudField {
  std::atomic<int32_t>* store;
  const char* line;
  int edit;
};

constexpr BaudField kDebugBaud{&g_nDebugSerialBaud, "调试串口波特率：%d\n", kEditDebugBaud};
constexpr BaudField kDataBaud{&g_nDataSerialBaud, "数据串口波特率：%d\n", kEditDataBaud};
constexpr BaudField kDebugBaudAlone{&g_nDebugSerialBaud, "串口波特率：%d\n", kEditDebugBaud};

// Every rate is read and stored, then every line logged, then every edit written.
void DecodeBaudRates(std::span<const BaudField> fields, PayloadReader& p, ReplyContext& ctx) {
  if (!p.Has(0, kBaudSize * fields.size())) return;
  std::vector<int32_t> values(fields.size());
  for (std::size_t i = 0; i < fields.size(); ++i) {
    values[i] = p.I32();
    fields[i].store->store(values[i]);
  }
  for (std::size_t i = 0; i < fields.size(); ++i) ctx.Router(Format(fields[i].line, values[i]));
  for (std::size_t i = 0; i < fields.size(); ++i) ShowNumber(ctx, kMainDlg, fields[i].edit, values[i]);
}

}  // namespace

void DecodeCommSetReply(const Reply& reply, ReplyContext& ctx) {
  if (const SetReplyRule* rule = FindSetRule(kCommSetRules, reply.Cmd())) DecodeSetReply(*rule, reply, ctx);
}

void DecodeCommQueryReply(const Reply& reply, ReplyContext& ctx) {
  PayloadReader p(reply);
  if (reply.Sub() == 0)
    DecodeCommParameters(p, ctx);
  else
    ctx.Router(kWrongSubCmd);
}

void DecodeBaudQueryReply(const Reply& reply, ReplyContext& ctx) {
  static constexpr BaudField kBoth[] = {kDebugBaud, kDataBaud};
  PayloadReader p(reply);
  switch (reply.Sub()) {
    case 0: return DecodeBaudRates(kBoth, p, ctx);
    case 1: return DecodeBaudRates({&kDebugBaudAlone, 1}, p, ctx);
    case 2: return DecodeBaudRates({&kDataBaud, 1}, p, ctx);
    default: ctx.Router(kWrongSubCmdTwoBreaks);
  }
}

void DecodeCanParamReply(const Reply& reply, ReplyContext& ctx) {
  if (reply.Sub() != 0) return;  // nothing is said about other sub-commands
  PayloadReader p(reply);
  if (!p.Has(0, kCanParametersSize)) return;
  const uint8_t canBaud = p.U8();
  p.Skip(1);
  const uint32_t sendId = p.U32();
  const uint32_t recvId = p.U32();
  g_byCanBaud.store(canBaud);
  g_nCanSendId.store(sendId);
  g_nCanRecvId.store(recvId);

  ctx.Router(Format("CAN波特率：%d\n", canBaud));
  SelectEntry(ctx, kMainDlg, kComboCanBaud, canBaud);
  ctx.Router(Format("标准模式发送ID: 0x%X\n", sendId));
  ctx.SetText(kMainDlg, kEditCanSendId, CanIdText(sendId));
  ctx.Router(Format("标准模式接收ID: 0x%X\n", recvId));
  ctx.SetText(kMainDlg, kEditCanRecvId, CanIdText(recvId));
}

}  // namespace vesko
