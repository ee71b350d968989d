// Replies to the factory-test and zone commands: 0xF1 to 0xF4, the one-key test's wake
// and the hand-over of zone query replies to the zone editor.
#include <gtest/gtest.h>

#include "ReplyTestKit.h"
#include "protocol/FactoryZoneReplies.h"
#include "protocol/Shared.h"

namespace vesko {
namespace {

using namespace test;

// The line logged for a sub-command that a factory reply does not know, such as 0xF1 with sub 0 or
// 12, or 0xF2 with sub 1. The zone-log variant of the line has no "!!".
constexpr const char* kWrong = "收到回复，但是命令号不对!!\n";
// Builds an expected line on the zone editor's log target, alongside the kit's R and M.
LogLine Z(std::string text) { return {LogTarget::Zone, std::move(text)}; }

// The zone editor's open flag for a scope.
class ZoneEditorOpen {
 public:
  // The destructor stores 0 whatever the flag held before, so the flag always ends cleared rather
  // than restored.
  explicit ZoneEditorOpen(bool open) { g_bZoneDlgOpen.store(open ? 1 : 0); }
  ~ZoneEditorOpen() { g_bZoneDlgOpen.store(0); }
};

TEST(FactoryZoneReplies, EveryPair) {
  // As the cases show, a nonzero result byte means refused or faulty for 0xF1 (01 and 02 both
  // fail). For 0xF2 sub 11 it means enabled (05 and 01 both enable). The 0xF4 sub 3 byte becomes
  // the selection of control 1451 (02 gives 2, and 04 gives -1).
  const std::vector<ReplyCase> cases = {
      {"factory defaults", 0xF1, 1, "00", kNoneOpen, {R("设置成功\n")}},
      {"relay switched, refused", 0xF1, 2, "01", kNoneOpen, {R("设置失败\n")}},
      {"motor healthy", 0xF1, 3, "00", kFactoryOpen, {R("检测结果：状态正常!!\n")}},
      {"PLD voltage faulty", 0xF1, 7, "01", kFactoryOpen, {R("检测结果：状态异常，请检查原因!!!!!!\n")}},
      {"network check", 0xF1, 10, "00", kNoneOpen, {R("检测结果：状态正常!!\n")}},
      {"self-check set", 0xF1, 11, "00", kNoneOpen, {R("设置成功!!\n")}},
      {"self-check refused", 0xF1, 11, "02", kNoneOpen, {R("设置失败!!\n")}},
      // Without its result byte a check is neither healthy nor faulty, a setting not done.
      {"factory defaults without status", 0xF1, 1, "", kNoneOpen, {}},
      {"motor check without its result", 0xF1, 3, "", kFactoryOpen, {}},
      {"self-check set without its result", 0xF1, 11, "", kNoneOpen, {}},
      {"upload interface set without status", 0xF3, 3, "", kNoneOpen, {}},
      {"F1 sub 0", 0xF1, 0, "00", kNoneOpen, {R(kWrong)}},
      {"F1 sub 12", 0xF1, 12, "00", kNoneOpen, {R(kWrong)}},
      {"self-check on", 0xF2, 11, "05", kFactoryOpen, {R("自动自检使能!!\n")}, {Sel(kFactoryDlg, 1356, 1)}},
      {"self-check off", 0xF2, 11, "00", kFactoryOpen, {R("自动自检禁止!!\n")}, {Sel(kFactoryDlg, 1356, 0)}},
      {"self-check, dialog closed", 0xF2, 11, "01", kNoneOpen, {R("自动自检使能!!\n")}},
      {"F2 sub 1", 0xF2, 1, "00", kNoneOpen, {R(kWrong)}},
      {"upload interface set: main log", 0xF3, 3, "00", kNoneOpen, {M("设置成功\n")}},
      {"F3 sub 4 dropped", 0xF3, 4, "00", kNoneOpen, {}},
      {"upload interface query", 0xF4, 3, "02", kNoneOpen, {M("查询成功\n")}, {Sel(kMainDlg, 1451, 2)}},
      {"upload interface out of range", 0xF4, 3, "04", kNoneOpen, {M("查询成功\n")}, {Sel(kMainDlg, 1451, -1)}},
      // With the editor closed the zone lines go to the main log.
      {"zone shape set, editor closed", 0xF3, 1, "00", kNoneOpen, {M("设置成功\n")}},
      {"F4 sub 2, editor closed", 0xF4, 2, "00", kNoneOpen, {M("收到回复，但是命令号不对\n")}},
  };
  // Each case decodes one built reply and compares the lines logged and the controls set with the
  // case's lists.
  for (const ReplyCase& c : cases) ExpectReplyCase(c);
}

TEST(FactoryZoneReplies, RepliesCutShortShowNothing) {
  const FieldsReply replies[] = {
      {"self-check state", 0xF2, 11, "01", kFactoryOpen},
      {"upload interface query", 0xF4, 3, "02"},
  };
  // The two replies whose field sets a control are checked again when cut short, and must show
  // nothing.
  for (const FieldsReply& r : replies) ExpectCutRepliesShowNothing(r);
}

TEST(FactoryZoneReplies, ZoneLinesGoToTheEditorWhileItIsOpen) {
  ZoneEditorOpen open(true);
  // While the editor is open, only the zone replies (0xF3 subs 1 and 2, 0xF4 sub 2) move to the
  // zone log; 0xF3 sub 3 stays on the main log.
  const std::vector<ReplyCase> cases = {
      {"zone shape set", 0xF3, 1, "00", kNoneOpen, {Z("设置成功\n")}},
      {"zone state refused", 0xF3, 2, "01", kNoneOpen, {Z("设置失败\n")}},
      {"upload interface still main", 0xF3, 3, "00", kNoneOpen, {M("设置成功\n")}},
      {"F4 sub 2", 0xF4, 2, "00", kNoneOpen, {Z("收到回复，但是命令号不对\n")}},
  };
  for (const ReplyCase& c : cases) ExpectReplyCase(c);
}

TEST(FactoryZoneReplies, EveryFactoryReplyWakesTheOneKeyTest) {
  auto event = CreateNamedEvent(kEvtFactoryTest, true);
  struct Case {
    uint8_t cmd, sub;
    int request;
    bool wakes;
    const char* payload = "01";
  } cases[] = {{0xF1, 7, 1, true},   {0xF1, 20, 1, true}, {0xF2, 11, 1, true}, {0xF2, 3, 1, true},
               {0xF1, 3, 0, false},  {0xF2, 11, 0, false}, {0xF1, 3, 2, false}, {0xF3, 1, 1, false},
               {0xF1, 3, 1, true, ""}};
  for (const Case& c : cases) {
    g_bOneKeyRequest.store(c.request);
    // The event is reset before each reply, so IsSet reflects that reply alone.
    event->Reset();
    RecordingLog log;
    RecordingControls controls;
    ReplyContext ctx(log, controls);
    DecodeReply(MakeReply(c.cmd, c.sub, c.payload), ctx);
    EXPECT_EQ(event->IsSet(), c.wakes) << int(c.cmd) << "/" << int(c.sub) << " request " << c.request;
  }
  // The request flag is global, so it is put back to 0 for later tests.
  g_bOneKeyRequest.store(0);
}

TEST(FactoryZoneReplies, QueryRepliesAreCopiedToTheOpenEditorOnly) {
  std::vector<std::vector<uint8_t>> got;
  SetZoneReplyReceiver([&got](std::vector<uint8_t> frame) { got.push_back(std::move(frame)); });
  RecordingLog log;
  RecordingControls controls;
  ReplyContext ctx(log, controls);

  // The 0xF4 sub 1 reply is only copied out while the editor's flag is set, and it is never
  // logged.
  DecodeReply(MakeReply(0xF4, 1, "01 00 01 01 03 0B B8 17 70 00 00 03 E8"), ctx);
  EXPECT_TRUE(got.empty());  // editor closed: dropped
  {
    ZoneEditorOpen open(true);
    const Reply small = MakeReply(0xF4, 1, "01 00 01 01 03 0B B8 17 70 00 00 03 E8");
    DecodeReply(small, ctx);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], small.frame);
    // A longer reply is cut to the editor's 4096 bytes.
    const Reply big = Reply{MakeFrame(0xF4, 1, std::string(2 * 5000, '7'))};
    DecodeReply(big, ctx);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[1].size(), kZoneReplyCopy);
  }
  EXPECT_TRUE(log.Lines().empty());
  SetZoneReplyReceiver(nullptr);
  ZoneEditorOpen open(true);
  // With the receiver removed, the hand-over fails even though the editor's flag is set.
  EXPECT_FALSE(HandOverZoneReply(got[0].data(), got[0].size()));
}

}  // namespace
}  // namespace vesko
