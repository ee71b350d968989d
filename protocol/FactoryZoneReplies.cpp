// Replies to the factory-test commands (0xF1, 0xF2), which also wake the one-key test,
// and to the zone commands (0xF3, 0xF4), whose lines go to the zone editor's pane and
// whose query replies are handed to the editor.
#include "protocol/FactoryZoneReplies.h"

#include <algorithm>
#include <mutex>

#include "platform/Controls.h"
#include "platform/Event.h"
#include "protocol/ReplyFamilies.h"
#include "protocol/ReplyFields.h"
#include "protocol/Shared.h"

namespace vesko {

namespace {

constexpr int kSelfCheckCombo = 1356;   // factory-test dialog
constexpr int kZoneUploadCombo = 1451;  // main dialog, hidden

std::mutex& ReceiverMutex() {
  static std::mutex m;
  return m;
}
ZoneReplyReceiver& Receiver() {
  static ZoneReplyReceiver r;
  return r;
}

bool ZoneEditorOpen() { return g_bZoneDlgOpen.load() == 1; }

// Zone lines go to the editor's pane; with the editor closed, to the main log.
LogTarget ZoneTarget() { return ZoneEditorOpen() ? LogTarget::Zone : LogTarget::Main; }

// Every factory reply, decoded or not, answers the one-key test's wait.
void WakeOneKeyTest() {
  if (g_bOneKeyRequest.load() != 1) return;
  if (auto event = OpenNamedEvent(kEvtFactoryTest)) event->Set();
}

}  // namespace

void SetZoneReplyReceiver(ZoneReplyReceiver receiver) {
  std::lock_guard<std::mutex> lock(ReceiverMutex());
  Receiver() = std::move(receiver);
}

bool HandOverZoneReply(const uint8_t* frame, std::size_t len) {
  if (!ZoneEditorOpen() || !frame) return false;
  std::lock_guard<std::mutex> lock(ReceiverMutex());
  if (!Receiver()) return false;
  Receiver()(std::vector<uint8_t>(frame, frame + std::min(len, kZoneReplyCopy)));
  return true;
}

void DecodeFactoryReply(const Reply& reply, ReplyContext& ctx) {
  const uint8_t sub = reply.Sub();
  // A check or setting answered without its result says nothing, healthy least of all.
  const auto result = ReplyStatus(reply);
  if (sub == 1 || sub == 2) {
    LogSetResult(ctx, LogTarget::Router, reply);
  } else if (sub >= 3 && sub <= 10) {
    if (result) ctx.Router(*result == 0 ? "检测结果：状态正常!!\n" : "检测结果：状态异常，请检查原因!!!!!!\n");
  } else if (sub == 11) {
    if (result) ctx.Router(*result == 0 ? "设置成功!!\n" : "设置失败!!\n");
  } else {
    ctx.Router(kWrongSubCmd);
  }
  WakeOneKeyTest();
}

void DecodeSelfCheckReply(const Reply& reply, ReplyContext& ctx) {
  if (reply.Sub() == 11) {
    // A reply without the state says nothing, "禁止" least of all.
    const PayloadReader p(reply);
    if (p.Has(0, 1)) {
      const bool enabled = p.U8At(0) != 0;
      ctx.Router(enabled ? "自动自检使能!!\n" : "自动自检禁止!!\n");
      SelectEntry(ctx, kFactoryDlg, kSelfCheckCombo, enabled ? 1 : 0);
    }
  } else {
    ctx.Router(kWrongSubCmd);
  }
  WakeOneKeyTest();
}

void DecodeZoneSetReply(const Reply& reply, ReplyContext& ctx) {
  switch (reply.Sub()) {
    case 1:
    case 2: return LogSetResult(ctx, ZoneTarget(), reply);
    case 3: return LogSetResult(ctx, LogTarget::Main, reply);
    default: return;  // dropped without a line
  }
}

void DecodeZoneQueryReply(const Reply& reply, ReplyContext& ctx) {
  switch (reply.Sub()) {
    case 1:
      HandOverZoneReply(reply.frame.data(), reply.frame.size());
      return;
    case 3: {
      // A reply without the upload way is no successful query.
      const PayloadReader p(reply);
      if (!p.Has(0, 1)) return;
      ctx.Main("查询成功\n");
      SelectEntry(ctx, kMainDlg, kZoneUploadCombo, p.U8At(0));
      return;
    }
    default:
      ctx.Log(ZoneTarget(), kWrongSubCmdPlain);
  }
}

}  // namespace vesko
