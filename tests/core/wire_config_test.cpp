// The wireless dialog's model and the two child dialogs' templates.
#include <gtest/gtest.h>

#include <set>

#include "ReplyTestKit.h"
#include "dialogs/calib/AccuracyCalibrate.h"
#include "dialogs/wireless/DealWireConfig.h"
#include "protocol/FrameCodec.h"

namespace vesko {
namespace {

using namespace test;

// Each row pairs an ID with its expected result code; the rows tie code 1 to the too-short line, 2
// to the year line, 3 to the month line and 4 to the serial-number line. For example, "3A051234"
// parses to 00 3A 05 12 34: a zero byte, then the eight hex digits as four bytes.
TEST(WireDeviceId, ParsingAndRefusals) {
  struct Row {
    const char* id;
    int result;
    const char* address;  // hex, when valid
    const char* line;     // the refusal's line
  } rows[] = {
      {"3A051234", 0, "00 3A 05 12 34", nullptr},
      {"20213A051234", 0, "00 3A 05 12 34", nullptr},  // only the last 8 count
      {"fc07ffff", 0, "00 FC 07 FF FF", nullptr},
      // A serial number that is not four hex digits names no device: refused, rather
      // than linking to the device its leading digits would make.
      {"3A0512ZZ", 4, nullptr, "\n设备ID序列号错误\n"},
      {"3A05 234", 4, nullptr, "\n设备ID序列号错误\n"},
      {"3A05123", 1, nullptr, "\n请至少输入设备编号后8位\n"},
      {"3A05", 1, nullptr, "\n请至少输入设备编号后8位\n"},
      {"GA051234", 2, nullptr, "\n设备ID年份错误\n"},
      {"3G051234", 3, nullptr, "\n设备ID月份错误\n"},
      {"3D051234", 3, nullptr, "\n设备ID月份错误\n"},
      {"3A151234", 4, nullptr, "\n设备ID序列号错误\n"},
      {"3A081234", 4, nullptr, "\n设备ID序列号错误\n"},
      // Characters are counted, not the bytes they take: a Chinese or full-width one is
      // one character, and it stands where the operator typed it.
      {"中3A051234", 0, "00 3A 05 12 34", nullptr},
      {"中文中", 1, nullptr, "\n请至少输入设备编号后8位\n"},
      {"3A0512中", 1, nullptr, "\n请至少输入设备编号后8位\n"},
      {"３A051234", 2, nullptr, "\n设备ID年份错误\n"},
      {"3Ａ051234", 3, nullptr, "\n设备ID月份错误\n"},
      {"3A05123４", 4, nullptr, "\n设备ID序列号错误\n"},
  };
  // Each row gets a fresh log so that the log check only sees lines from this parse.
  for (const auto& r : rows) {
    SCOPED_TRACE(r.id);
    RecordingLog log;
    WireAddress out{};
    // Filling the address with 0xEE shows whether the parser wrote it. A success must replace all
    // five bytes, and a refusal must at least set the first byte to zero.
    out.fill(0xEE);
    EXPECT_EQ(ParseWireDeviceId(r.id, out, log), r.result);
    if (r.address) {
      EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.end()), Hex(r.address));
      EXPECT_TRUE(log.Lines().empty());
    } else {
      // A refused ID must leave exactly one log line, its own refusal, and no partial address in
      // front.
      EXPECT_EQ(out[0], 0);
      EXPECT_EQ(log.Lines(), std::vector<LogLine>{M(r.line)});
    }
  }
}

// The decoded view of one sent frame, compared with the defaulted ==, so that expected sends can
// be written as brace lists.
struct SentFrame {
  uint8_t cmd, sub;
  std::vector<uint8_t> payload;
  bool operator==(const SentFrame&) const = default;
};

// Command, sub-command and payload of a whole family-88 frame.
SentFrame Unpack(const uint8_t* f, uint32_t n) {
  // A frame shorter than the overhead decodes as {0, 0, {}} rather than being read past its end.
  if (n < kFrameOverhead) return {0, 0, {}};
  // The payload lies between the 10 header bytes and the 5 trailer bytes. The 15-byte link-state
  // query checked below gives an empty payload, with E8 at byte 4 and 05 at byte 5.
  return {f[4], f[5], std::vector<uint8_t>(f + 10, f + n - 5)};
}

TEST(WireCommands, FramesAndFailures) {
  RecordingLog log;
  std::vector<SentFrame> sent;
  int result = 0;
  // The send callback records each frame and returns `result`; the test changes `result` later to
  // make sends fail.
  WireCommands commands(log, [&](const uint8_t* f, uint32_t n) {
    sent.push_back(Unpack(f, n));
    return result;
  });
  // QueryLinkedDevice sends only while g_bWireLinkUp is 1. That is why the expected list holds
  // exactly one E8/4 frame, from the second call.
  g_bWireLinkUp = 0;
  commands.QueryLinkState();
  commands.QueryLinkedDevice();  // no link: nothing
  commands.ScanDevices();
  g_bWireLinkUp = 1;
  commands.QueryLinkedDevice();
  // The global is reset so that the link state does not carry over into later tests.
  g_bWireLinkUp = 0;
  EXPECT_EQ(sent, (std::vector<SentFrame>{{0xE8, 5, {}}, {0xE8, 4, {0x00, 0x03}}, {0xE8, 0, {}}}));
  EXPECT_TRUE(log.Lines().empty());  // the queries say nothing

  sent.clear();
  std::vector<std::string> boxes;
  auto box = [&](const char* text) { boxes.push_back(text); };
  // An empty ID is refused with a message box. The month error for "3G051234" goes to the log
  // instead, so `boxes` ends with one entry.
  EXPECT_FALSE(commands.Connect("", box));
  EXPECT_FALSE(commands.Connect("3G051234", box));
  // Only the last 8 characters of "20213A051234" count, so the frame carries 00 3A 05 12 34
  // followed by 01.
  EXPECT_TRUE(commands.Connect("20213A051234", box));
  EXPECT_EQ(boxes, std::vector<std::string>{"请输入连接设备序列号"});
  EXPECT_EQ(sent, (std::vector<SentFrame>{{0xE7, 0, Hex("00 3A 05 12 34 01")}}));
  EXPECT_EQ(g_WireConnectId, (WireAddress{0x00, 0x3A, 0x05, 0x12, 0x34}));
  // With the send returning -103, Connect reports false even though the ID parses.
  result = -103;
  EXPECT_FALSE(commands.Connect("3A051234", box));
  const std::string failure = GetSendResultText(-103);
  // Every Connect call logs the start line first, the empty-ID call included, before any refusal
  // or send failure.
  EXPECT_EQ(log.Lines(), (std::vector<LogLine>{
                             M("\n开始设置无线设备连接对象\n"),
                             M("\n开始设置无线设备连接对象\n"),
                             M("\n设备ID月份错误\n"),
                             M("\n开始设置无线设备连接对象\n"),
                             M("\n开始设置无线设备连接对象\n"),
                             M("查询信息发送失败\n:" + failure),
                         }));
}

// "断开连接" is a row of the command table: its start line, its frame, its failure line.
TEST(WireCommands, DisconnectRow) {
  // An empty result from CheckCommandRows is required for the wire command table.
  EXPECT_EQ(CheckCommandRows(WireCommandRows()), std::vector<std::string>{});
  const CommandRow* row = FindCommand(WireCommandRows(), kWireDlg, wire::kBtnDisconnect);
  ASSERT_NE(row, nullptr);
  // A reader that reports every control as empty, unselected, unchecked or zero. The disconnect
  // frame has an empty payload in both runs below.
  struct NoInputs : ControlReader {
    std::string Text(int) const override { return {}; }
    int SelectedIndex(int) const override { return -1; }
    bool IsChecked(int) const override { return false; }
    uint32_t IpAddress(int) const override { return 0; }
  } inputs;
  // Running once with success and once with -103 shows that only a failed send adds the line that
  // quotes GetSendResultText.
  for (int result : {0, -103}) {
    RecordingLog log;
    std::vector<SentFrame> sent;
    CommandEnv env{log, inputs, [&](const uint8_t* f, uint32_t n) {
                     sent.push_back(Unpack(f, n));
                     return result;
                   }};
    RunCommand(*row, env);
    EXPECT_EQ(sent, (std::vector<SentFrame>{{0xE7, 3, {}}}));
    std::vector<LogLine> expected = {M("\n正在与无线设备连接对象断开连接\n")};
    if (result != 0) expected.push_back(M(std::string("断开连接信息发送失败\n:") + GetSendResultText(result)));
    EXPECT_EQ(log.Lines(), expected) << result;
  }
}

// The link-state query the dialog sends when it opens, byte for byte; its send result is
// handed back and nothing is logged.
TEST(WireCommands, OpeningQueryIsTheDocumentedFrame) {
  // The callback keeps the raw bytes, so the frame is compared whole rather than decoded.
  RecordingLog log;
  std::vector<std::vector<uint8_t>> sent;
  WireCommands commands(log, [&](const uint8_t* f, uint32_t n) {
    sent.emplace_back(f, f + n);
    return -103;
  });
  // The send result -103 is returned as is from QueryLinkState.
  EXPECT_EQ(commands.QueryLinkState(), -103);
  EXPECT_EQ(sent, std::vector<std::vector<uint8_t>>{Hex("AA 88 88 AA E8 05 00 00 00 0F E2 88 AA AA 88")});
  EXPECT_TRUE(log.Lines().empty());
}

// Rows show the index and the lowercase hex bytes, each followed by a space. Picked IDs are the
// bytes run together, and an index outside the list (-1 or 2 here) gives "".
TEST(WireDeviceList, RowsAndPickedIds) {
  std::vector<WireDeviceTable::Entry> devices = {{{0x00, 0x3A, 0x05, 0x12, 0x34}, 3}, {{0xAB, 0, 0, 0, 1}, 0}};
  EXPECT_EQ(WireDeviceRows(devices), (std::vector<std::vector<std::string>>{{"0", "00 3a 05 12 34 "},
                                                                            {"1", "ab 00 00 00 01 "}}));
  EXPECT_EQ(WirePickedId(devices, 0), "003a051234");
  EXPECT_EQ(WirePickedId(devices, 1), "ab00000001");
  EXPECT_EQ(WirePickedId(devices, -1), "");
  EXPECT_EQ(WirePickedId(devices, 2), "");
  // A picked address links to the same device: its last 8 characters are the ID.
  WireAddress out{};
  RecordingLog log;
  // "003a051234" has 10 characters; the parse keeps the last 8 ("3a051234") and prepends a zero
  // byte, which gives back the entry's address.
  ASSERT_EQ(ParseWireDeviceId(WirePickedId(devices, 0), out, log), 0);
  EXPECT_EQ(out, devices[0].address);
}

// Every id the code names is in its template once, of the kind it expects.
TEST(ChildDialogTemplates, IdsMatchTheirTemplates) {
  // A template paired with the ids its code uses and the control kind each must have.
  struct Row {
    DialogTemplate tpl;
    std::vector<std::pair<int, ControlKind>> ids;
  } rows[] = {
      {WireConfigTemplate(),
       {{wire::kBtnConnect, ControlKind::Button}, {wire::kBtnDisconnect, ControlKind::Button},
        {wire::kEditDeviceId, ControlKind::Edit}, {wire::kEditLinkedAddress, ControlKind::Edit},
        {wire::kListDevices, ControlKind::ListCtrl}}},
      {CalibTemplate(),
       {{calib::kEditDist1, ControlKind::Edit}, {calib::kEditDist2, ControlKind::Edit},
        {calib::kEditDist3, ControlKind::Edit}, {calib::kEditDist4, ControlKind::Edit},
        {calib::kEditPulse1, ControlKind::Edit}, {calib::kEditPulse2, ControlKind::Edit},
        {calib::kEditPulse3, ControlKind::Edit}, {calib::kEditPulse4, ControlKind::Edit},
        {calib::kEditBaseTemp, ControlKind::Edit}, {calib::kEditBaseVoltage, ControlKind::Edit},
        {calib::kEditCompCoef, ControlKind::Edit}, {calib::kEditHeatStart, ControlKind::Edit},
        {calib::kEditHeatStop, ControlKind::Edit}, {calib::kEditErrTemp, ControlKind::Edit},
        {calib::kComboAutoSpeed, ControlKind::ComboBox}, {calib::kComboPulseComp, ControlKind::ComboBox},
        {calib::kComboTempComp, ControlKind::ComboBox}, {calib::kComboHeatState, ControlKind::ComboBox},
        {calib::kComboEchoMode, ControlKind::ComboBox}, {calib::kLogPane, ControlKind::RichEdit},
        {calib::kBtnClearLog, ControlKind::Button}, {calib::kBtnExit, ControlKind::Button},
        {calib::kBtnQueryAll, ControlKind::Button}}},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.tpl.caption);
    std::multiset<int> seen;
    for (const auto& c : r.tpl.controls) {
      // Ids below zero are left out of the count, so only non-negative ids are checked for
      // duplicates.
      if (c.id >= 0) seen.insert(c.id);
      EXPECT_TRUE(c.visible && c.enabled) << c.id;  // every control created visible and enabled
      EXPECT_LE(c.rect.x + c.rect.w, r.tpl.width) << c.id;
      // Combo boxes are exempt from the bottom-edge check; only their right edge must stay inside
      // the dialog.
      if (c.kind != ControlKind::ComboBox) {
        EXPECT_LE(c.rect.y + c.rect.h, r.tpl.height) << c.id;
      }
    }
    for (const auto& [id, kind] : r.ids) {
      // A count of exactly 1 rules out both a missing id and a duplicate id.
      EXPECT_EQ(seen.count(id), 1u) << id;
      const ControlTemplate* c = r.tpl.Find(id);
      ASSERT_NE(c, nullptr) << id;
      EXPECT_EQ(c->kind, kind) << id;
    }
  }
  EXPECT_EQ(WireConfigTemplate().id, kWireDlg);
  EXPECT_EQ(CalibTemplate().id, kCalibDlg);
  EXPECT_EQ(CalibTemplate().Find(calib::kLogPane)->id, kCalibLogPane);
  // The replies' controls exist in the calibration template.
  for (int id : {1122, 1123, 1360, 1361, 1373, 1124, 1324, 1291, 1293, 1296, 1331, 1332, 1335, 1125, 1126,
                 1362, 1363, 1365})
    EXPECT_NE(CalibTemplate().Find(id), nullptr) << id;
  // One copy of the template is built here and used for every lookup in the loop below.
  const DialogTemplate calibTpl = CalibTemplate();
  for (int id : CalibInertButtons()) {
    const ControlTemplate* c = calibTpl.Find(id);
    ASSERT_NE(c, nullptr) << id;
    EXPECT_EQ(c->kind, ControlKind::Button) << id;
  }
  // The list of inert buttons holds 23 ids, and the loop above requires each to be a button in the
  // template.
  EXPECT_EQ(CalibInertButtons().size(), 23u);
  // The echo-mode combo's entries, in order, end with an empty string.
  EXPECT_EQ(CalibTemplate().Find(calib::kComboEchoMode)->entries,
            (std::vector<std::string>{"自动", "三级一次", "三级二次", "三级三次", "二级一次", ""}));
}

}  // namespace
}  // namespace vesko
