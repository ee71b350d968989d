// The wireless module's replies 0xF7 and 0xF8 and the wireless device table.
#include <gtest/gtest.h>

#include <thread>

#include "ReplyTestKit.h"
#include "protocol/WireDevices.h"

namespace vesko {
namespace {

using namespace test;

// What the replies asked of the open dialog, in order.
class RecordingWireDialog : public WireDialogSink {
 public:
  void ShowLinkUp(bool up) override { Add(up ? "link up" : "link down"); }
  void DevicesChanged() override { Add("devices"); }
  std::vector<std::string> Calls() {
    std::lock_guard lock(mutex_);
    return calls_;
  }

 private:
  void Add(std::string s) {
    std::lock_guard lock(mutex_);
    calls_.push_back(std::move(s));
  }
  std::mutex mutex_;
  std::vector<std::string> calls_;
};

class WirelessReplies : public ::testing::Test {
 protected:
  void SetUp() override {
    g_WireDevices.Clear();
    g_bWireLinkUp = 0;
    g_bWireDlgOpen = 0;
    SetWireDialog(&dialog);
    ctx.pause = NoPause;
  }
  void TearDown() override {
    SetWireDialog(nullptr);
    g_WireDevices.Clear();
    g_bWireLinkUp = 0;
    g_bWireDlgOpen = 0;
  }
  void Decode(uint8_t cmd, uint8_t sub, const std::string& payload) {
    DecodeReply(MakeReply(cmd, sub, payload), ctx);
  }
  void Scan(uint8_t last) { Decode(0xF8, 2, Format("00 3A 05 12 %02X", last)); }
  std::vector<std::string> Table() {
    std::vector<std::string> rows;
    for (const auto& e : g_WireDevices.Snapshot())
      rows.push_back(Format("%02x:%u", e.address[4], unsigned(e.misses)));
    return rows;
  }

  RecordingLog log;
  RecordingControls controls;
  ReplyContext ctx{log, controls};
  RecordingWireDialog dialog;
};

TEST_F(WirelessReplies, LinkingAndUnlinking) {
  struct Row {
    const char* name;
    uint8_t cmd, sub;
    const char* payload;
    bool open;
    uint8_t linkBefore, linkAfter;
    std::vector<LogLine> log;
    std::vector<std::string> dialog;
  } rows[] = {
      {"linked", 0xF7, 0, "00 3A 05 12 34 00", true, 0, 1, {R("设置成功\n")}, {"link up"}},
      {"linked, dialog closed", 0xF7, 0, "00 3A 05 12 34 00", false, 0, 1, {R("设置成功\n")}, {}},
      {"time-out keeps the buttons", 0xF7, 0, "00 3A 05 12 34 01", true, 1, 0, {R("等待超时\n")}, {}},
      {"status 2: nothing", 0xF7, 0, "00 3A 05 12 34 02", true, 1, 1, {}, {}},
      {"no status: nothing", 0xF7, 0, "00 3A 05 12 34", true, 0, 0, {}, {}},
      {"unlinked", 0xF7, 3, "00", true, 1, 0, {R("设置成功,无线连接断开\n")}, {"link down"}},
      {"already unlinked", 0xF7, 3, "01", false, 1, 0, {R("设置失败,无线已处于断开状态\n")}, {}},
      {"F7 sub 1: nothing", 0xF7, 1, "00", true, 1, 1, {}, {}},
      {"state up", 0xF8, 5, "01", true, 0, 1, {}, {"link up"}},
      {"state down", 0xF8, 5, "00", true, 1, 0, {}, {"link down"}},
      {"state while closed is dropped", 0xF8, 5, "00", false, 1, 1, {}, {}},
      {"address query", 0xF8, 1, "00 3A 05 12 34", false, 0, 0, {R("无线地址查询成功\n")}, {}},
      {"version", 0xF8, 3, "56 31 2E 32 00 00", false, 0, 0,
       {R("无线控制程序 软件版本为:\n\tV1.2\n"), R("查询成功\n")}, {}},
      {"version in GBK shown as UTF-8", 0xF8, 3, "56 31 20 D6 D0 CE C4 00", false, 0, 0,
       {R("无线控制程序 软件版本为:\n\tV1 中文\n"), R("查询成功\n")}, {}},
      {"F8 sub 4: nothing", 0xF8, 4, "00", true, 0, 0, {}, {}},
      {"F8 sub 6: nothing", 0xF8, 6, "00", true, 0, 0, {}, {}},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    RecordingWireDialog d;
    SetWireDialog(&d);
    log.Clear();
    g_bWireLinkUp = r.linkBefore;
    g_bWireDlgOpen = r.open ? 1 : 0;
    Decode(r.cmd, r.sub, r.payload);
    EXPECT_EQ(g_bWireLinkUp.load(), r.linkAfter);
    EXPECT_EQ(log.Lines(), r.log);
    EXPECT_EQ(d.Calls(), r.dialog);
    SetWireDialog(&dialog);
  }
}

TEST_F(WirelessReplies, LinkedDeviceOnlyWhileTheDialogIsOpen) {
  Decode(0xF8, 0, "01 00 3A 05 12 34");
  EXPECT_TRUE(log.Lines().empty());
  EXPECT_TRUE(controls.Writes().empty());
  g_bWireDlgOpen = 1;
  Decode(0xF8, 0, "01 00 3A 05 12 34");
  Decode(0xF8, 0, "02 00 3A 05 12 35");  // too many linked devices: said, and shown still
  // Too short to hold the address: nothing said, nothing shown.
  for (const char* shortPayload : {"", "01", "02 00 3A 05 12"}) Decode(0xF8, 0, shortPayload);
  EXPECT_EQ(log.Lines(), std::vector<LogLine>{R("连接设备数错\n")});
  EXPECT_EQ(Described(controls), (std::vector<std::string>{Text(103, 1477, "00 3a 05 12 34 "),
                                                           Text(103, 1477, "00 3a 05 12 35 ")}));
}

TEST_F(WirelessReplies, ScanResultsKeepTheTable) {
  g_bWireDlgOpen = 1;
  Scan(0xA);
  Scan(0xB);
  Scan(0xC);
  EXPECT_EQ(Table(), (std::vector<std::string>{"0a:2", "0b:1", "0c:0"}));
  Scan(0xB);  // named again: its misses start over, the others count on, nothing appended
  EXPECT_EQ(Table(), (std::vector<std::string>{"0a:3", "0b:0", "0c:1"}));
  EXPECT_EQ(dialog.Calls(), (std::vector<std::string>{"devices", "devices", "devices"}));
  // Too short to hold an address: no device.
  Decode(0xF8, 2, "00 3A 05 12");
  EXPECT_EQ(g_WireDevices.Count(), 3u);
  EXPECT_TRUE(log.Lines().empty());  // scan results are not logged
  // While the dialog is closed the table still grows, and nobody is told.
  g_bWireDlgOpen = 0;
  Scan(0xD);
  EXPECT_EQ(g_WireDevices.Count(), 4u);
  EXPECT_EQ(dialog.Calls().size(), 3u);
}

TEST_F(WirelessReplies, StaleEntriesLeaveAndTheRestMoveDown) {
  Scan(0xA);
  Scan(0xB);
  Scan(0xC);
  // 199 more results naming only C: A has missed 201 and goes, B has missed 200 and stays.
  for (int i = 0; i < 198; ++i) Scan(0xC);
  EXPECT_EQ(Table(), (std::vector<std::string>{"0a:200", "0b:199", "0c:0"}));
  g_bWireDlgOpen = 1;
  Scan(0xE);  // compacts first, then appends behind the kept entries
  EXPECT_EQ(Table(), (std::vector<std::string>{"0b:200", "0c:1", "0e:0"}));
  EXPECT_EQ(dialog.Calls(), std::vector<std::string>{"devices"});
}

TEST_F(WirelessReplies, AFullTableTakesNoNewAddress) {
  for (int i = 0; i < 100; ++i) Decode(0xF8, 2, Format("00 00 00 00 %02X", i));
  ASSERT_EQ(g_WireDevices.Count(), 100u);
  Decode(0xF8, 2, "00 00 00 01 00");
  EXPECT_EQ(g_WireDevices.Count(), 100u);
  EXPECT_EQ(g_WireDevices.Snapshot().back().address[4], 99);
}

// The command-reply thread writes the table while the GUI side lists it: every listing is
// a consistent snapshot (distinct, in the order first seen).
TEST_F(WirelessReplies, SnapshotsWhileTheReplyThreadWrites) {
  ReplyThreadRig rig;
  std::atomic<bool> done{false};
  std::thread lister([&] {
    while (!done.load()) {
      auto rows = g_WireDevices.Snapshot();
      for (std::size_t i = 1; i < rows.size(); ++i) ASSERT_LT(rows[i - 1].address[4], rows[i].address[4]);
    }
  });
  for (int i = 0; i < 100; ++i) rig.Send(0xF8, 2, Format("00 00 00 00 %02X", i));
  rig.Stop();
  done = true;
  lister.join();
  EXPECT_EQ(g_WireDevices.Count(), 100u);
}

TEST(WireAddress, HexTexts) {
  const uint8_t bytes[] = {0x00, 0x3A, 0x05, 0x12, 0x34};
  std::string text = "ID: ";
  EXPECT_EQ(BytesToHexString(bytes, text, 5), 0);
  EXPECT_EQ(text, "ID: 00 3a 05 12 34 ");
  EXPECT_EQ(WireAddressText({0xFF, 0, 1, 2, 3}), "ff 00 01 02 03 ");
}

}  // namespace
}  // namespace vesko
