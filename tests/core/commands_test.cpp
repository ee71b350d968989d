// The command runner and the main window's command rows: one table of
// {dialog, button, inputs, send result} -> {frame bytes, log lines, stored values}.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "FakeControls.h"
#include "RecordingSinks.h"
#include "TestHex.h"
#include "console/MainCommands.h"
#include "console/MainMessageMap.h"
#include "link/Commands.h"
#include "protocol/DeviceSettings.h"
#include "protocol/FrameCodec.h"
#include "protocol/ScanThread.h"
#include "protocol/Shared.h"
#include "tests/core/CommandCaseKit.h"
#include "tests/core/ScanRig.h"
#include "tests/sensor/ScanFrames.h"

namespace vesko {
namespace {

using test::Case;
using test::Inputs;
using test::RunCase;
using test::Stored;

// Runs each case against MainCommandRows().
void RunMain(std::initializer_list<Case> cases) {
  for (const Case& c : cases) RunCase(c, MainCommandRows());
}

// ---------------------------------------------------------------------------------
// The runner and its field kinds, on rows of a dialog of their own.

int g_steps = 0;
// Written by the HexWord and Raw rows through StoreIn; cases check it after each run.
std::atomic<int32_t> g_testWord{0};
// Set to 1 by the Raw row's afterSent step, which runs only after a successful send.
std::atomic<int32_t> g_testFlag{0};
// Telegram the Raw row sends when its selector is 1.
const std::array<uint8_t, 3> kRawOne = {0x02, 0x11, 0x03};

// Lines the kind rows log for an empty field (or an out-of-range one that has no invalid line) and
// for invalid text.
constexpr const char* kEmpty = "empty\n";
constexpr const char* kBad = "bad\n";

// Rows of their own dialog, kParamDlg, one per field kind or row option. Hex, Decimal and Scaled
// take a control id and a byte width; Decimal then gives its minimum and maximum, Scaled its
// decimal places before them, followed by the missing and invalid lines. List takes a control and
// its number of entries.
const std::vector<CommandRow>& KindRows() {
  static const std::vector<CommandRow> rows = {
      {.button = 1, .handler = "HexWord", .startLine = "\nhex\n", .cmd = 0x11, .sub = 1,
       .fields = {Hex(10, 2, kEmpty, kBad).StoreIn(g_testWord)}, .echo = true, .dialog = kParamDlg},
      {.button = 2, .handler = "Int8", .startLine = "\nint8\n", .cmd = 0x11, .sub = 2,
       .fields = {Decimal(10, 1, 0, 255, kEmpty, kBad), Decimal(11, 2, -300, 300, kEmpty)}, .dialog = kParamDlg},
      {.button = 3, .handler = "Volts", .startLine = "\nvolts\n", .cmd = 0x11, .sub = 3,
       .fields = {Scaled(10, 4, 3, -1000000, 1000000, kEmpty, kBad)}, .dialog = kParamDlg},
      {.button = 4, .handler = "Net", .startLine = "\nnet\n", .cmd = 0x11, .sub = 4,
       .fields = {Ip(20, "zero\n").StoreIn(g_DeviceIp).StoredOnRead(),
                  Mac({30, 31, 32, 33, 34, 35}, "mac\n")},
       .dialog = kParamDlg},
      {.button = 5, .handler = "Constants", .startLine = "\nconst\n", .cmd = 0x11, .sub = 5,
       .fields = {Fixed({0x55, 0xAA, 0x01}), Check(40), List(41, 3, kEmpty).Offset(1)}, .dialog = kParamDlg},
      {.button = 6, .handler = "Optional", .startLine = "\noptional\n", .cmd = 0x11, .sub = 6,
       .fields = {List(41, 2, kEmpty), Decimal(10, 1, 0, 255, "needed\n").WhenEmpty(0).RequiredIfPrevious(1)},
       .dialog = kParamDlg},
      {.button = 7, .handler = "Refused", .startLine = "\nrefused\n", .cmd = 0x11, .sub = 7,
       .fields = {Decimal(10, 4, 1, 65535, kEmpty).Refusing(4002, "taken\n")}, .dialog = kParamDlg},
      {.button = 8, .handler = "Raw", .startLine = "\nraw\n", .cmd = 0x11, .sub = 8,
       .fields = {List(41, 3, kEmpty, kBad).Selector().WhenEmpty(0, "default\n").StoreIn(g_testWord)},
       .echo = true,
       .dialog = kParamDlg,
       .rawFrames = {{}, kRawOne},
       .afterSent = [](CommandEnv& env) { env.store(StoredValue(g_testFlag), 1); }},
      {.button = 9, .handler = "Steps", .startLine = "\nsteps\n", .cmd = 0x11, .sub = 9,
       .fields = {List(41, 3, "choose\n")},
       .failCaption = "query failed\n",
       .dialog = kParamDlg,
       .startAfterChecks = true,
       .failCaptionOnly = true,
       .beforeSend = [](CommandEnv& env) { env.Log("before\n"); },
       .afterFailed = [](CommandEnv& env) { env.startDiscovery(); }},
  };
  return rows;
}

// Runs each case against KindRows in kParamDlg, logging to the parameter log.
void RunKinds(std::initializer_list<Case> cases) {
  for (const Case& c : cases) RunCase(c, KindRows(), kParamDlg, LogTarget::Param);
}

// Expected frames read as header AA 88 88 AA, command, sub, a 4-byte length equal to the whole
// frame's byte count, the payload, one checksum byte and trailer 88 AA AA 88. The checksum is the
// XOR of command through payload: in the first case 11^01^00^00^00^11^07^FF = F9. Rows with echo
// also log the frame in lower-case hex after the send.
TEST(CommandRunner, NumberFieldsAreReadStrictlyAndFitTheirBytes) {
  const void* word = &g_testWord;
  // Hex takes an optional 0x and refuses 10000, which needs more than the field's two bytes. The
  // int8 row sends 255 as FF and -300 as FE D4; its second field, having no invalid line, logs its
  // missing line for 301. Scaled keeps three decimals, so 12.5 goes out as 12500 (00 00 30 D4) and
  // -1 as FF FF FC 18, while 1000.001 gives 1000001, past the bound; nan and inf are refused.
  RunKinds({
      {"hex word", 1, {{{10, "7fF"}}}, kSendOk, "AA 88 88 AA 11 01 00 00 00 11 07 FF F9 88 AA AA 88",
       {"\nhex\n", "发送数据:aa 88 88 aa 11 01 00 00 00 11 07 ff f9 88 aa aa 88 \n"}, {{word, 0x7FF}}},
      {"hex word with 0x", 1, {{{10, "0xFFFF"}}}, kSendOk, "AA 88 88 AA 11 01 00 00 00 11 FF FF 01 88 AA AA 88",
       {"\nhex\n", "发送数据:aa 88 88 aa 11 01 00 00 00 11 ff ff 01 88 aa aa 88 \n"}, {{word, 0xFFFF}}},
      {"hex word that would wrap", 1, {{{10, "10000"}}}, kSendOk, "", {"\nhex\n", kBad}},
      {"hex junk", 1, {{{10, "7g"}}}, kSendOk, "", {"\nhex\n", kBad}},
      {"hex empty", 1, {}, kSendOk, "", {"\nhex\n", kEmpty}},
      {"8 and 16 bits", 2, {{{10, "255"}, {11, "-300"}}}, kSendOk,
       "AA 88 88 AA 11 02 00 00 00 12 FF FE D4 D4 88 AA AA 88", {"\nint8\n"}},
      {"8 bits that would wrap", 2, {{{10, "256"}, {11, "1"}}}, kSendOk, "", {"\nint8\n", kBad}},
      {"second field has no invalid line: its missing line", 2, {{{10, "1"}, {11, "301"}}}, kSendOk, "",
       {"\nint8\n", kEmpty}},
      {"nan", 2, {{{10, "nan"}, {11, "1"}}}, kSendOk, "", {"\nint8\n", kBad}},
      {"volts x1000", 3, {{{10, "12.5"}}}, kSendOk, "AA 88 88 AA 11 03 00 00 00 13 00 00 30 D4 E5 88 AA AA 88",
       {"\nvolts\n"}},
      {"negative volts", 3, {{{10, "-1"}}}, kSendOk, "AA 88 88 AA 11 03 00 00 00 13 FF FF FC 18 E5 88 AA AA 88",
       {"\nvolts\n"}},
      {"volts out of range", 3, {{{10, "1000.001"}}}, kSendOk, "", {"\nvolts\n", kBad}},
      {"volts inf", 3, {{{10, "inf"}}}, kSendOk, "", {"\nvolts\n", kBad}},
  });
}

TEST(CommandRunner, AddressesConstantsAndChoices) {
  const void* ip = &g_DeviceIp;
  // Six MAC texts for controls 30 to 35 and address 0xC0A8006F for control 20; the variants clear
  // the address, lengthen byte 33 to three digits or drop byte 35.
  const Inputs mac{{{30, "a0"}, {31, "B1"}, {32, "2"}, {33, "ff"}, {34, "00"}, {35, "7"}}, {}, {}, {{20, 0xC0A8006F}}};
  Inputs zero = mac;
  zero.addresses = {};
  Inputs longMac = mac;
  longMac.texts[33] = "fff";
  Inputs emptyMac = mac;
  emptyMac.texts.erase(35);
  // The net row stores the address before checking it, so a zero address is stored as 0 and then
  // refused, and a bad MAC still leaves the address stored. MAC texts of one or two hex digits
  // fill a byte ("2" becomes 02). The constants row sends 55 AA 01, the tick as 01 or 00 and the
  // list index plus one, so index 2 goes out as 03; index 3 in a three-entry list counts as no
  // choice.
  RunKinds({
      {"ip and mac", 4, mac, kSendOk,
       "AA 88 88 AA 11 04 00 00 00 19 C0 A8 00 6F A0 B1 02 FF 00 07 E0 88 AA AA 88", {"\nnet\n"},
       {{ip, 0xC0A8006F}}},
      {"zero address is stored, then refused", 4, zero, kSendOk, "", {"\nnet\n", "zero\n"}, {{ip, 0}}},
      {"over-long mac byte", 4, longMac, kSendOk, "", {"\nnet\n", "mac\n"}, {{ip, 0xC0A8006F}}},
      {"empty mac byte", 4, emptyMac, kSendOk, "", {"\nnet\n", "mac\n"}, {{ip, 0xC0A8006F}}},
      {"constant bytes, tick, index + 1", 5, {{}, {{41, 2}}, {40}}, kSendOk,
       "AA 88 88 AA 11 05 00 00 00 14 55 AA 01 01 03 FC 88 AA AA 88", {"\nconst\n"}},
      {"unticked", 5, {{}, {{41, 0}}}, kSendOk, "AA 88 88 AA 11 05 00 00 00 14 55 AA 01 00 01 FF 88 AA AA 88",
       {"\nconst\n"}},
      {"no choice", 5, {}, kSendOk, "", {"\nconst\n", kEmpty}},
      {"index past the list", 5, {{}, {{41, 3}}}, kSendOk, "", {"\nconst\n", kEmpty}},
  });
}

TEST(CommandRunner, OptionalInputsRefusedValuesRawFramesAndSteps) {
  // Optional row: with the list at 0 an empty decimal goes out as 0, with it at 1 the decimal is
  // required, and 300 is refused either way. The Refusing row compares the parsed value, so 04002
  // is refused like 4002 while 4001 goes out as 00 00 0F A1.
  const void* word = &g_testWord;
  // Raw row: selectors 0 and 2 send the row's own frame with no selector byte (length 0F), because
  // rawFrames[0] is empty and there is no entry 2; selector 1 sends kRawOne as is. The word is
  // stored before sending even if the send fails, the flag only after success.
  const void* flag = &g_testFlag;
  g_steps = 0;
  // Steps row: startAfterChecks holds back the start line until the list is chosen, so no choice
  // logs only its prompt. beforeSend logs ahead of the frame. On a failed send failCaptionOnly
  // logs the caption without the reason, then afterFailed starts discovery, which the trailing 1
  // expects.
  RunKinds({
      {"empty allowed while off", 6, {{}, {{41, 0}}}, kSendOk, "AA 88 88 AA 11 06 00 00 00 11 00 00 06 88 AA AA 88",
       {"\noptional\n"}},
      {"empty refused while on", 6, {{}, {{41, 1}}}, kSendOk, "", {"\noptional\n", "needed\n"}},
      {"given while on", 6, {{{10, "3"}}, {{41, 1}}}, kSendOk, "AA 88 88 AA 11 06 00 00 00 11 01 03 04 88 AA AA 88",
       {"\noptional\n"}},
      {"out of range while off is still refused", 6, {{{10, "300"}}, {{41, 0}}}, kSendOk, "",
       {"\noptional\n", "needed\n"}},
      {"refused value", 7, {{{10, "4002"}}}, kSendOk, "", {"\nrefused\n", "taken\n"}},
      {"refused by value, not by text", 7, {{{10, "04002"}}}, kSendOk, "", {"\nrefused\n", "taken\n"}},
      {"other value", 7, {{{10, "4001"}}}, kSendOk, "AA 88 88 AA 11 07 00 00 00 13 00 00 0F A1 AB 88 AA AA 88",
       {"\nrefused\n"}},
      {"selector 0: the own frame without the selector byte", 8, {{}, {{41, 0}}}, kSendOk,
       "AA 88 88 AA 11 08 00 00 00 0F 16 88 AA AA 88",
       {"\nraw\n", "发送数据:aa 88 88 aa 11 08 00 00 00 0f 16 88 aa aa 88 \n"}, {{word, 0}, {flag, 1}}},
      {"selector 1: the raw telegram", 8, {{}, {{41, 1}}}, kSendOk, "02 11 03",
       {"\nraw\n", "发送数据:02 11 03 \n"}, {{word, 1}, {flag, 1}}},
      {"selector past the raw frames: the own frame", 8, {{}, {{41, 2}}}, kSendOk,
       "AA 88 88 AA 11 08 00 00 00 0F 16 88 AA AA 88",
       {"\nraw\n", "发送数据:aa 88 88 aa 11 08 00 00 00 0f 16 88 aa aa 88 \n"}, {{word, 2}, {flag, 1}}},
      {"no choice: default with its note", 8, {}, kSendOk, "AA 88 88 AA 11 08 00 00 00 0F 16 88 AA AA 88",
       {"\nraw\n", "default\n", "发送数据:aa 88 88 aa 11 08 00 00 00 0f 16 88 aa aa 88 \n"}, {{word, 0}, {flag, 1}}},
      {"failed send: stored before, no after-send step", 8, {{}, {{41, 1}}}, kSendNotOpen, "02 11 03",
       {"\nraw\n", "发送失败\n:设备未打开\n"}, {{word, 1}}},
      {"start line only after the checks", 9, {}, kSendOk, "", {"choose\n"}},
      {"before-send step", 9, {{}, {{41, 1}}}, kSendOk, "AA 88 88 AA 11 09 00 00 00 10 01 09 88 AA AA 88",
       {"\nsteps\n", "before\n"}},
      {"caption alone, then the failure step", 9, {{}, {{41, 1}}}, kSendNotOpen,
       "AA 88 88 AA 11 09 00 00 00 10 01 09 88 AA AA 88", {"\nsteps\n", "before\n", "query failed\n"}, {}, 1},
  });
}

TEST(CommandRunner, RowCheckFindsMistakes) {
  EXPECT_EQ(CheckCommandRows(KindRows()), std::vector<std::string>{});
  // Rows without a dialog are reported under 102 and the kParamDlg row under 130, each as
  // dialog/button. Buttons and handler names must be unique only within a dialog: the last row
  // repeats button 1 and handler A elsewhere, so only its 300-entry list, too wide for one byte,
  // is reported. Decimal 0..256 in one byte is too wide likewise.
  const std::vector<CommandRow> bad = {
      {.button = 1, .handler = "A", .startLine = "\na\n", .fields = {Decimal(10, 1, 0, 256, kEmpty)}},
      {.button = 1, .handler = "B", .startLine = "\nb\n", .fields = {List(11, 3, kEmpty).Selector()}},
      {.button = 2, .handler = "A", .startLine = "", .fields = {Decimal(-1, 2, 0, 1, nullptr)}},
      {.button = 1, .handler = "A", .startLine = "\na\n", .fields = {List(11, 300, kEmpty)}, .dialog = kParamDlg},
  };
  // Findings come grouped by row in row order; the third row has no start line, control -1 and a
  // null missing line.
  const std::vector<std::string> want = {
      "102/1 a range wider than its bytes",
      "102/1 button used twice",
      "102/1 a selector without raw frames",
      "102/2 handler name used twice",
      "102/2 no start line",
      "102/2 a field without its control",
      "102/2 a field without its missing line",
      "130/1 a range wider than its bytes",
  };
  EXPECT_EQ(CheckCommandRows(bad), want);
}

// ---------------------------------------------------------------------------------
// The main window's rows.

TEST(Commands, MainRowsAreWellFormedAndMatchTheMessageMap) {
  // Every main row must pass the row check, belong to kMainDlg, be the handler the message map
  // gives its button's click, and start its first log line with a newline.
  EXPECT_EQ(CheckCommandRows(MainCommandRows()), std::vector<std::string>{});
  for (const CommandRow& row : MainCommandRows()) {
    EXPECT_EQ(row.dialog, kMainDlg);
    EXPECT_EQ(FindMainHandler(MainEvent::Clicked, row.button), row.handler) << row.button;
    EXPECT_EQ(std::string(row.startLine).front(), '\n') << row.button;
  }
}

TEST(Commands, BasicSettings) {
  const std::string rangeStart = "\n开始设置扫描范围\n";
  // Button 1405 stores the protocol choice in g_nDataProtocol, while 1378 sends the same A1 01
  // frame without storing it.
  const void* protocol = &g_nDataProtocol;
  // The interval takes the full signed 32-bit range, 7F FF FF FF down to 80 00 00 00; -2147483649,
  // 4294967396 (2^32 + 100, which would wrap to 100), an empty field and trailing text are
  // refused.
  const void* interval = &g_nUploadInterval;
  // Scan range bounds go out ×100 in two bytes: -45 as EE 6C (-4500), 225 as 57 E4 (22500).
  // Decimals are read as digits, so 0.29 gives exactly 29 and 12.345 gives 1234 with the third
  // decimal dropped. -45.5, 225.001, nan, inf and non-numbers are refused, and an empty start is
  // reported before the end is looked at.
  RunMain({
      {"version", 1160, {}, kSendOk, "AA 88 88 AA A2 10 00 00 00 0F BD 88 AA AA 88", {"\n开始读取软件版本号\n"}},
      {"protocol switches the decoders", 1405, {{}, {{1376, 2}}}, kSendOk,
       "AA 88 88 AA A1 01 00 00 00 10 02 B2 88 AA AA 88", {"\n开始设置协议类型\n"}, {{protocol, 2}}},
      {"protocol without a choice", 1405, {}, kSendOk, "", {"\n开始设置协议类型\n", "请首先选择“协议类型”!!\n"}},
      {"second protocol button leaves the decoders", 1378, {{}, {{1376, 1}}}, kSendOk,
       "AA 88 88 AA A1 01 00 00 00 10 01 B1 88 AA AA 88", {"\n开始设置协议类型\n"}},
      {"transfer mode without a choice", 1379, {}, kSendOk, "", {"\n开始设置传输模式\n", "请首先选择“传输模式”!!\n"}},
      {"transfer mode", 1379, {{}, {{1377, 1}}}, kSendOk, "AA 88 88 AA A1 02 00 00 00 10 01 B2 88 AA AA 88",
       {"\n开始设置传输模式\n"}},
      {"interval", 1381, {{{1380, "100"}}}, kSendOk, "AA 88 88 AA A1 03 00 00 00 13 00 00 00 64 D5 88 AA AA 88",
       {"\n开始设置激光传感器主动模式下的上传间隔\n"}, {{interval, 100}}},
      {"interval at the top of its range", 1381, {{{1380, "2147483647"}}}, kSendOk,
       "AA 88 88 AA A1 03 00 00 00 13 7F FF FF FF 31 88 AA AA 88", {"\n开始设置激光传感器主动模式下的上传间隔\n"},
       {{interval, 2147483647}}},
      {"negative interval is sent as typed", 1381, {{{1380, "-5"}}}, kSendOk,
       "AA 88 88 AA A1 03 00 00 00 13 FF FF FF FB B5 88 AA AA 88", {"\n开始设置激光传感器主动模式下的上传间隔\n"},
       {{interval, -5}}},
      {"interval at the bottom of its range", 1381, {{{1380, "-2147483648"}}}, kSendOk,
       "AA 88 88 AA A1 03 00 00 00 13 80 00 00 00 31 88 AA AA 88", {"\n开始设置激光传感器主动模式下的上传间隔\n"},
       {{interval, -2147483648LL}}},
      {"negative interval that would wrap", 1381, {{{1380, "-2147483649"}}}, kSendOk, "",
       {"\n开始设置激光传感器主动模式下的上传间隔\n", "请输入上传间隔上传间隔\n"}},
      {"empty interval", 1381, {}, kSendOk, "", {"\n开始设置激光传感器主动模式下的上传间隔\n", "请输入上传间隔上传间隔\n"}},
      {"interval that would wrap", 1381, {{{1380, "4294967396"}}}, kSendOk, "",
       {"\n开始设置激光传感器主动模式下的上传间隔\n", "请输入上传间隔上传间隔\n"}},
      {"interval with trailing text", 1381, {{{1380, "100ms"}}}, kSendOk, "",
       {"\n开始设置激光传感器主动模式下的上传间隔\n", "请输入上传间隔上传间隔\n"}},
      {"scan range at both bounds", 1387, {{{1385, "-45"}, {1386, "225"}}}, kSendOk,
       "AA 88 88 AA A1 04 00 00 00 13 EE 6C 57 E4 87 88 AA AA 88", {rangeStart}},
      {"scan range decimals read exactly", 1387, {{{1385, "12.345"}, {1386, "0.29"}}}, kSendOk,
       "AA 88 88 AA A1 04 00 00 00 13 04 D2 00 1D 7D 88 AA AA 88", {rangeStart}},
      {"start below -45", 1387, {{{1385, "-45.5"}, {1386, "225"}}}, kSendOk, "",
       {rangeStart, "输入的扫描起始数值异常，重新输入!!\n"}},
      {"start not a number", 1387, {{{1385, "abc"}, {1386, "225"}}}, kSendOk, "",
       {rangeStart, "输入的扫描起始数值异常，重新输入!!\n"}},
      {"start nan", 1387, {{{1385, "nan"}, {1386, "225"}}}, kSendOk, "",
       {rangeStart, "输入的扫描起始数值异常，重新输入!!\n"}},
      {"end inf", 1387, {{{1385, "0"}, {1386, "inf"}}}, kSendOk, "", {rangeStart, "输入的扫描截止数值异常，重新输入!!\n"}},
      {"end just above 225", 1387, {{{1385, "0"}, {1386, "225.001"}}}, kSendOk, "",
       {rangeStart, "输入的扫描截止数值异常，重新输入!!\n"}},
      {"empty start checked first", 1387, {}, kSendOk, "", {rangeStart, "请首先输入“扫描起始”!!\n"}},
      {"empty end", 1387, {{{1385, "10"}}}, kSendOk, "", {rangeStart, "请首先输入“扫描截止”!!\n"}},
      {"timestamp", 1384, {{}, {{1382, 1}}}, kSendOk,
       "AA 88 88 AA A1 05 00 00 00 17 01 07 E5 05 06 0E 03 09 57 88 AA AA 88", {"\n开始设置时间戳使能状态\n"}},
      {"timestamp without a choice", 1384, {}, kSendOk, "",
       {"\n开始设置时间戳使能状态\n", "请首先选择“时间戳使能状态”!!\n"}},
      {"upload way query carries the index", 1456, {{}, {{1454, 2}}}, kSendOk,
       "AA 88 88 AA A2 06 00 00 00 10 02 B6 88 AA AA 88", {"\n开始设置激光数据上传方式\n"}},
      {"upload way query without a choice", 1456, {}, kSendOk, "",
       {"\n开始设置激光数据上传方式\n", "请首先选择“激光数据上传方式”!!\n"}},
      // The upload way and the report channel send the same setting, each from its list.
      {"upload way", 1455, {{}, {{1454, 1}}}, kSendOk, "AA 88 88 AA A1 06 00 00 00 10 01 B6 88 AA AA 88",
       {"\n开始设置激光数据上传方式\n"}},
      {"report channel", 1482, {{}, {{1481, 2}}}, kSendOk, "AA 88 88 AA A1 06 00 00 00 10 02 B5 88 AA AA 88",
       {"\n开始设置数据上报通道\n"}},
      {"function mode", 1432, {{}, {{1431, 1}}}, kSendOk, "AA 88 88 AA A1 F9 00 00 00 10 01 49 88 AA AA 88",
       {"\n开始设置功能模式\n"}},
      {"configuration protocol", 1472, {{}, {{1471, 0}}}, kSendOk, "AA 88 88 AA A1 FB 00 00 00 10 00 4A 88 AA AA 88",
       {"\n开始设置协议类型\n"}},
      {"basic query", 1403, {}, kSendOk, "AA 88 88 AA A2 00 00 00 00 0F AD 88 AA AA 88", {"\n开始一键查询传输设置\n"}},
      {"time statistics query", 1470, {}, kSendOk, "AA 88 88 AA A2 07 00 00 00 0F AA 88 AA AA 88",
       {"\n开始查询时间统计信息\n"}},
      {"function mode query", 1433, {}, kSendOk, "AA 88 88 AA A2 F9 00 00 00 0F 54 88 AA AA 88",
       {"\n开始查询功能模式\n"}},
      {"zero test echoes the frame", 1284, {}, kSendOk, "AA 88 88 AA A1 0F 00 00 00 10 01 BF 88 AA AA 88",
       {"\n开始发送临时测试指令\n", "发送数据:aa 88 88 aa a1 0f 00 00 00 10 01 bf 88 aa aa 88 \n"}},
      {"timing test echoes the frame", 1323, {}, kSendOk, "AA 88 88 AA A1 0F 00 00 00 10 02 BC 88 AA AA 88",
       {"\n开始发送临时测试指令\n", "发送数据:aa 88 88 aa a1 0f 00 00 00 10 02 bc 88 aa aa 88 \n"}},
  });
}

TEST(Commands, SendFailures) {
  const void* protocol = &g_nDataProtocol;
  // A failed send logs the send-failed line with its reason, or the row's own caption such as the
  // version read's. Values stored before sending stay stored, and rows that echo their frame do
  // not echo it after a failure.
  RunMain({
      {"version has its own caption", 1160, {}, kSendNotOpen, "AA 88 88 AA A2 10 00 00 00 0F BD 88 AA AA 88",
       {"\n开始读取软件版本号\n", "读取软件版本号发送失败\n:设备未打开\n"}},
      {"protocol stays switched after a failed send", 1405, {{}, {{1376, 2}}}, kSendNoResponse,
       "AA 88 88 AA A1 01 00 00 00 10 02 B2 88 AA AA 88", {"\n开始设置协议类型\n", "发送失败\n:设备无响应\n"},
       {{protocol, 2}}},
      {"report channel reports its failure too", 1482, {{}, {{1481, 0}}}, kSendDeviceBusy,
       "AA 88 88 AA A1 06 00 00 00 10 00 B7 88 AA AA 88", {"\n开始设置数据上报通道\n", "发送失败\n:设备被占用\n"}},
      {"no echo after a failed send", 1284, {}, kSendNotOpen, "AA 88 88 AA A1 0F 00 00 00 10 01 BF 88 AA AA 88",
       {"\n开始发送临时测试指令\n", "发送失败\n:设备未打开\n"}},
  });
}

// Communication settings, with the strict reading of every input.
TEST(Commands, CommunicationSettings) {
  const void* ip = &g_DeviceIp;
  const void* port = &g_nDevicePort;
  const void* debugBaud = &g_nDebugSerialBaud;
  const void* dataBaud = &g_nDataSerialBaud;
  const void* canBaud = &g_byCanBaud;
  const void* sendId = &g_nCanSendId;
  const void* recvId = &g_nCanRecvId;
  const std::string ipStart = "\n开始设置激光传感器IP\n", portStart = "\n开始设置激光传感器端口号\n";
  // MAC bytes take one or two hex digits with no prefix; an empty, three-digit, non-hex or
  // 0x-prefixed byte refuses the row.
  const std::string macStart = "\n开始设置激光传感器MAC地址\n", macBad = "设置失败，输入MAC地址异常\n";
  // Ports must be whole numbers from 1 to 65535 other than 4002, compared by value, so 04002 is
  // refused while 40021 goes out as 9C 55.
  const std::string portMissing = "设置失败，请输入端口号\n", portTaken = "与其他端口重复，请重新输入\n";
  // Bauds must be whole and positive, up to 2147483647; 4294976896 is 2^32 + 9600 and would wrap
  // to 9600. CAN ids are hex up to FFFFFFFF with an optional 0x, so 100000000 would wrap to 0. The
  // CAN baud list has four entries, so index 4 is refused.
  const std::string debugStart = "\n开始设置调试串口数据波特率\n", canStart = "\n开始设置激光传感器CAN发送ID\n";
  const Inputs mac{{{1394, "a0"}, {1395, "B1"}, {1396, "2"}, {1397, "ff"}, {1398, "00"}, {1399, "7"}}};
  Inputs macEmpty = mac, macLong = mac, macJunk = mac, macPrefixed = mac;
  macEmpty.texts[1396] = "";
  macLong.texts[1396] = "1ff";
  macJunk.texts[1399] = "zz";
  macPrefixed.texts[1394] = "0x1";
  // The ip row stores the address before checking it, so an unset address is stored as 0 and then
  // refused. The network query 1402 starts discovery when its send fails, while 1466 sends the
  // same A4 00 frame but only logs the failure. Button 1440 sets the debug baud with A3 03; 1457
  // does so with A7 01.
  RunMain({
      {"ip", 1401, {{}, {}, {}, {{1393, 0xC0A8006F}}}, kSendOk,
       "AA 88 88 AA A3 01 00 00 00 13 C0 A8 00 6F B6 88 AA AA 88", {ipStart}, {{ip, 0xC0A8006F}}},
      {"zero ip is kept, then refused", 1401, {}, kSendOk, "", {ipStart, "错误，请首先输入本地IP地址\n"}, {{ip, 0}}},
      {"port", 1414, {{{1413, "4001"}}}, kSendOk, "AA 88 88 AA A3 02 00 00 00 13 00 00 0F A1 1C 88 AA AA 88",
       {portStart}, {{port, 4001}}},
      {"port beginning with 4002", 1414, {{{1413, "40021"}}}, kSendOk,
       "AA 88 88 AA A3 02 00 00 00 13 00 00 9C 55 7B 88 AA AA 88", {portStart}, {{port, 40021}}},
      {"lowest port", 1414, {{{1413, "1"}}}, kSendOk, "AA 88 88 AA A3 02 00 00 00 13 00 00 00 01 B3 88 AA AA 88",
       {portStart}, {{port, 1}}},
      {"highest port", 1414, {{{1413, "65535"}}}, kSendOk, "AA 88 88 AA A3 02 00 00 00 13 00 00 FF FF B2 88 AA AA 88",
       {portStart}, {{port, 65535}}},
      {"empty port", 1414, {}, kSendOk, "", {portStart, portMissing}},
      {"the debug port", 1414, {{{1413, "4002"}}}, kSendOk, "", {portStart, portTaken}},
      {"the debug port with a leading zero", 1414, {{{1413, "04002"}}}, kSendOk, "", {portStart, portTaken}},
      {"port 0 would cut the sensor off", 1414, {{{1413, "0"}}}, kSendOk, "", {portStart, portMissing}},
      {"port past 65535", 1414, {{{1413, "65536"}}}, kSendOk, "", {portStart, portMissing}},
      {"port that is no number", 1414, {{{1413, "abc"}}}, kSendOk, "", {portStart, portMissing}},
      {"port with trailing text", 1414, {{{1413, "4001x"}}}, kSendOk, "", {portStart, portMissing}},
      {"mac", 1400, mac, kSendOk, "AA 88 88 AA A3 03 00 00 00 15 A0 B1 02 FF 00 07 5E 88 AA AA 88", {macStart}},
      {"mac byte empty", 1400, macEmpty, kSendOk, "", {macStart, macBad}},
      {"mac byte over-long", 1400, macLong, kSendOk, "", {macStart, macBad}},
      {"mac byte not hex", 1400, macJunk, kSendOk, "", {macStart, macBad}},
      {"mac byte with a prefix", 1400, macPrefixed, kSendOk, "", {macStart, macBad}},
      {"debug baud in the communication family", 1440, {{{1450, "115200"}}}, kSendOk,
       "AA 88 88 AA A3 03 00 00 00 13 00 01 C2 00 70 88 AA AA 88", {debugStart}, {{debugBaud, 115200}}},
      {"empty debug baud", 1440, {}, kSendOk, "", {debugStart, "请输入调试串口波特率\n"}},
      {"negative baud", 1440, {{{1450, "-9600"}}}, kSendOk, "", {debugStart, "请输入调试串口波特率\n"}},
      {"baud that would wrap", 1440, {{{1450, "4294976896"}}}, kSendOk, "", {debugStart, "请输入调试串口波特率\n"}},
      {"can baud", 1461, {{}, {{1460, 2}}}, kSendOk, "AA 88 88 AA A3 04 00 00 00 10 02 B5 88 AA AA 88",
       {"\n开始设置激光传感器CAN波特率\n"}, {{canBaud, 2}}},
      {"no can baud", 1461, {}, kSendOk, "", {"\n开始设置激光传感器CAN波特率\n", "请选择CAN波特率\n"}},
      {"can baud past the list", 1461, {{}, {{1460, 4}}}, kSendOk, "",
       {"\n开始设置激光传感器CAN波特率\n", "请选择CAN波特率\n"}},
      {"can send id", 1463, {{{1462, "7ff"}}}, kSendOk, "AA 88 88 AA A3 05 00 00 00 13 00 00 07 FF 4D 88 AA AA 88",
       {canStart}, {{sendId, 0x7FF}}},
      {"can send id with 0x", 1463, {{{1462, "0x7FF"}}}, kSendOk,
       "AA 88 88 AA A3 05 00 00 00 13 00 00 07 FF 4D 88 AA AA 88", {canStart}, {{sendId, 0x7FF}}},
      {"can id at 32 bits", 1463, {{{1462, "FFFFFFFF"}}}, kSendOk,
       "AA 88 88 AA A3 05 00 00 00 13 FF FF FF FF B5 88 AA AA 88", {canStart}, {{sendId, 0xFFFFFFFF}}},
      {"can id that would wrap", 1463, {{{1462, "100000000"}}}, kSendOk, "", {canStart, "请写入CAN发送ID\n"}},
      {"can id not hex", 1463, {{{1462, "7fg"}}}, kSendOk, "", {canStart, "请写入CAN发送ID\n"}},
      {"empty can send id", 1463, {}, kSendOk, "", {canStart, "请写入CAN发送ID\n"}},
      {"can receive id", 1465, {{{1464, "0x201"}}}, kSendOk,
       "AA 88 88 AA A3 06 00 00 00 13 00 00 02 01 B5 88 AA AA 88", {"\n开始设置激光传感器CAN接收ID\n"},
       {{recvId, 0x201}}},
      {"empty can receive id", 1465, {}, kSendOk, "", {"\n开始设置激光传感器CAN接收ID\n", "请写入CAN接收ID\n"}},
      {"network query", 1402, {}, kSendOk, "AA 88 88 AA A4 00 00 00 00 0F AB 88 AA AA 88", {"\n开始一键查询网络设置\n"}},
      {"network query not sent: discovery", 1402, {}, kSendNotOpen, "AA 88 88 AA A4 00 00 00 00 0F AB 88 AA AA 88",
       {"\n开始一键查询网络设置\n", "网络参数查询发送失败，正在自动查找，请稍等!!\n"}, {}, 1},
      {"communication query not sent: no discovery", 1466, {}, kSendNotOpen,
       "AA 88 88 AA A4 00 00 00 00 0F AB 88 AA AA 88", {"\n开始一键查询\n", "发送失败\n:设备未打开\n"}},
      {"debug baud", 1457, {{{1450, "9600"}}}, kSendOk, "AA 88 88 AA A7 01 00 00 00 13 00 00 25 80 10 88 AA AA 88",
       {"\n开始设置调试串口波特率\n"}, {{debugBaud, 9600}}},
      {"empty debug baud", 1457, {}, kSendOk, "", {"\n开始设置调试串口波特率\n", "请输入调试串口\n"}},
      {"data baud", 1468, {{{1467, "921600"}}}, kSendOk, "AA 88 88 AA A7 02 00 00 00 13 00 0E 10 00 A8 88 AA AA 88",
       {"\n开始设置数据串口波特率\n"}, {{dataBaud, 921600}}},
      {"empty data baud", 1468, {}, kSendOk, "", {"\n开始设置数据串口波特率\n", "请输入数据串口波特率\n"}},
      {"highest data baud", 1468, {{{1467, "2147483647"}}}, kSendOk,
       "AA 88 88 AA A7 02 00 00 00 13 7F FF FF FF 36 88 AA AA 88", {"\n开始设置数据串口波特率\n"},
       {{dataBaud, 2147483647}}},
      {"data baud 0", 1468, {{{1467, "0"}}}, kSendOk, "", {"\n开始设置数据串口波特率\n", "请输入数据串口波特率\n"}},
      {"data baud in decimals", 1468, {{{1467, "9600.5"}}}, kSendOk, "",
       {"\n开始设置数据串口波特率\n", "请输入数据串口波特率\n"}},
      {"debug baud query", 1449, {}, kSendOk, "AA 88 88 AA A8 01 00 00 00 0F A6 88 AA AA 88", {"\n开始查询串口波特率\n"}},
      {"data baud query", 1469, {}, kSendOk, "AA 88 88 AA A8 02 00 00 00 0F A5 88 AA AA 88", {"\n开始查询串口波特率\n"}},
  });
}

// "sRN LMDscandata" in hex, and the two SICK requests with their echoes.
#define SRN "73 52 4E 20 4C 4D 44 73 63 61 6E 64 61 74 61"
// The same bytes in lower case, as the send echo prints them.
#define SRN_LOWER "73 52 4e 20 4c 4d 44 73 63 61 6e 64 61 74 61"
// Binary request: four 02 bytes, a 4-byte length 0F counting the 15 command bytes, the command,
// then 05, the XOR of those 15 bytes.
constexpr const char* kSickBinary = "02 02 02 02 00 00 00 0F " SRN " 05";
constexpr const char* kSickBinaryEcho = "发送数据:02 02 02 02 00 00 00 0f " SRN_LOWER " 05 \n";
// Text request: the command between 02 and 03.
constexpr const char* kSickText = "02 " SRN " 03";
constexpr const char* kSickTextEcho = "发送数据:02 " SRN_LOWER " 03 \n";

TEST(Commands, ScanDataRequestsAndVoltageBoard) {
  const void* protocol = &g_nDataProtocol;
  const void* requested = &g_bDataRequested;
  // Button 1474 sends by the chosen protocol (0 the own C5 01 frame, 1 the binary request, 2 the
  // text one) and stores the choice even when the send fails. Button 1404 does the same from list
  // 1376, defaults to the own frame with a note when nothing is chosen, and marks
  // g_bDataRequested: set to 1 before sending and back to 0 when the send fails.
  const std::string request = "\n开始主动索要数据\n", volts = "\n开始设置APD目标电压\n";
  const std::string report = "\n开始设置电压温度状态上报模式\n";
  // The target voltage goes out as 4 bytes of millivolts, 12.5 as 00 00 30 D4. nan, inf, an
  // exponent and 3000000 (3e9 mV, past a signed 32-bit value) are refused. The report period is
  // one byte: 255 is the longest, 300 would wrap to 44, and with reporting off no period is needed
  // and 00 is sent.
  const std::string voltsMissing = "请首先输入“目标电压”!!\n", periodMissing = "请输入上报周期!!\n";
  // Link monitor start and stop send CB 04 with 01 and 00, the same frames as the control mode.
  // Without an interface type only the prompt is logged, with no start line, and the interface
  // query always sends 0.
  RunMain({
      {"own request", 1474, {{}, {{1475, 0}}}, kSendOk, "AA 88 88 AA C5 01 00 00 00 0F CB 88 AA AA 88",
       {request, "发送数据:aa 88 88 aa c5 01 00 00 00 0f cb 88 aa aa 88 \n"}, {{protocol, 0}}},
      {"sick binary request", 1474, {{}, {{1475, 1}}}, kSendOk, kSickBinary, {request, kSickBinaryEcho},
       {{protocol, 1}}},
      {"sick text request", 1474, {{}, {{1475, 2}}}, kSendOk, kSickText, {request, kSickTextEcho}, {{protocol, 2}}},
      {"no protocol", 1474, {}, kSendOk, "", {request, "请首先选择数据协议格式!!\n"}},
      {"protocol past the list", 1474, {{}, {{1475, 3}}}, kSendOk, "", {request, "数据协议格式选择错误!!\n"}},
      {"protocol kept after a failed send, no echo", 1474, {{}, {{1475, 1}}}, kSendNotOpen, kSickBinary,
       {request, "发送失败\n:设备未打开\n"}, {{protocol, 1}}},
      {"request without a choice: own frames", 1404, {}, kSendOk, "AA 88 88 AA C5 01 00 00 00 0F CB 88 AA AA 88",
       {request, "默认为发送澜拓维协议帧\n"}, {{protocol, 0}, {requested, 1}}},
      {"request in text", 1404, {{}, {{1376, 2}}}, kSendOk, kSickText, {request}, {{protocol, 2}, {requested, 1}}},
      // Marked while it goes out (the answer may be taken before the send returns), then
      // put back.
      {"request not sent: not marked", 1404, {{}, {{1376, 1}}}, kSendNotOpen, kSickBinary,
       {request, "发送失败\n:设备未打开\n"}, {{protocol, 1}, {requested, 1}, {requested, 0}}},
      {"request protocol past the list", 1404, {{}, {{1376, 5}}}, kSendOk, "", {request, "数据协议格式选择错误!!\n"}},
      {"scan range query", 1388, {}, kSendOk, "AA 88 88 AA C4 01 00 00 00 0F CA 88 AA AA 88", {"\n开始读取扫描范围\n"}},
      {"target voltage", 1207, {{{1206, "12.5"}}}, kSendOk, "AA 88 88 AA CB 01 00 00 00 13 00 00 30 D4 3D 88 AA AA 88",
       {volts, "发送数据:aa 88 88 aa cb 01 00 00 00 13 00 00 30 d4 3d 88 aa aa 88 \n"}},
      {"negative target voltage", 1207, {{{1206, "-1"}}}, kSendOk,
       "AA 88 88 AA CB 01 00 00 00 13 FF FF FC 18 3D 88 AA AA 88",
       {volts, "发送数据:aa 88 88 aa cb 01 00 00 00 13 ff ff fc 18 3d 88 aa aa 88 \n"}},
      {"empty target voltage", 1207, {}, kSendOk, "", {volts, voltsMissing}},
      {"target voltage nan", 1207, {{{1206, "nan"}}}, kSendOk, "", {volts, voltsMissing}},
      {"target voltage inf", 1207, {{{1206, "inf"}}}, kSendOk, "", {volts, voltsMissing}},
      {"target voltage with an exponent", 1207, {{{1206, "1e3"}}}, kSendOk, "", {volts, voltsMissing}},
      {"target voltage that overflows in millivolts", 1207, {{{1206, "3000000"}}}, kSendOk, "", {volts, voltsMissing}},
      {"target voltage that is no number", 1207, {{{1206, "abc"}}}, kSendOk, "", {volts, voltsMissing}},
      {"report on every 3 s", 1351, {{{1364, "3"}}, {{1350, 1}}}, kSendOk,
       "AA 88 88 AA CB 03 00 00 00 11 01 03 DB 88 AA AA 88",
       {report, "发送数据:aa 88 88 aa cb 03 00 00 00 11 01 03 db 88 aa aa 88 \n"}},
      {"report off without a period", 1351, {{}, {{1350, 0}}}, kSendOk,
       "AA 88 88 AA CB 03 00 00 00 11 00 00 D9 88 AA AA 88",
       {report, "发送数据:aa 88 88 aa cb 03 00 00 00 11 00 00 d9 88 aa aa 88 \n"}},
      {"report on without a period", 1351, {{}, {{1350, 1}}}, kSendOk, "", {report, periodMissing}},
      {"period that would wrap to 44", 1351, {{{1364, "300"}}, {{1350, 1}}}, kSendOk, "", {report, periodMissing}},
      {"longest period", 1351, {{{1364, "255"}}, {{1350, 1}}}, kSendOk,
       "AA 88 88 AA CB 03 00 00 00 11 01 FF 27 88 AA AA 88",
       {report, "发送数据:aa 88 88 aa cb 03 00 00 00 11 01 ff 27 88 aa aa 88 \n"}},
      {"negative period", 1351, {{{1364, "-1"}}, {{1350, 1}}}, kSendOk, "", {report, periodMissing}},
      {"no report mode", 1351, {{{1364, "3"}}}, kSendOk, "", {report, "请首先选择参数!!\n"}},
      {"control mode", 1353, {{}, {{1352, 0}}}, kSendOk, "AA 88 88 AA CB 04 00 00 00 10 00 DF 88 AA AA 88",
       {"\n开始设置APD电压控制模式\n", "发送数据:aa 88 88 aa cb 04 00 00 00 10 00 df 88 aa aa 88 \n"}},
      {"no control mode", 1353, {}, kSendOk, "", {"\n开始设置APD电压控制模式\n", "请首先选择参数!!\n"}},
      {"link monitor start", 1175, {}, kSendOk, "AA 88 88 AA CB 04 00 00 00 10 01 DE 88 AA AA 88",
       {"\n开始设置启动网络连接监控\n", "发送数据:aa 88 88 aa cb 04 00 00 00 10 01 de 88 aa aa 88 \n"}},
      {"link monitor stop", 1177, {}, kSendOk, "AA 88 88 AA CB 04 00 00 00 10 00 DF 88 AA AA 88",
       {"\n开始设置停止网络连接监控\n", "发送数据:aa 88 88 aa cb 04 00 00 00 10 00 df 88 aa aa 88 \n"}},
      {"board version", 1286, {}, kSendOk, "AA 88 88 AA CC 03 00 00 00 0F C0 88 AA AA 88",
       {"\n开始读取电压采集板软件版本号\n", "发送数据:aa 88 88 aa cc 03 00 00 00 0f c0 88 aa aa 88 \n"}},
      {"board version not sent", 1286, {}, kSendNotOpen, "AA 88 88 AA CC 03 00 00 00 0F C0 88 AA AA 88",
       {"\n开始读取电压采集板软件版本号\n", "读取软件版本号发送失败\n:设备未打开\n"}},
      {"board parameters", 1287, {}, kSendOk, "AA 88 88 AA CC 04 00 00 00 0F C7 88 AA AA 88",
       {"\n开始读取电压采集板基本参数\n", "发送数据:aa 88 88 aa cc 04 00 00 00 0f c7 88 aa aa 88 \n"}},
      {"board parameters not sent", 1287, {}, kSendNotOpen, "AA 88 88 AA CC 04 00 00 00 0F C7 88 AA AA 88",
       {"\n开始读取电压采集板基本参数\n", "读取电压采集板基本参数发送失败\n:设备未打开\n"}},
      {"interface type", 1452, {{}, {{1451, 3}}}, kSendOk, "AA 88 88 AA E3 03 00 00 00 10 03 F3 88 AA AA 88",
       {"\n开始设置协议接口类型\n"}},
      {"no interface type: no start line", 1452, {}, kSendOk, "", {"\n请选择协议接口类型\n"}},
      {"interface query sends 0", 1453, {}, kSendOk, "AA 88 88 AA E4 03 00 00 00 10 00 F7 88 AA AA 88",
       {"\n开始查询协议接口类型\n"}},
  });
}

// "索要数据" after a display reset was asked for (playback stopped, the firmware update):
// the sensor's answer can be taken by the scan thread, which does the pending reset,
// before the send has returned to the window's thread. The answer is drawn then, and no
// request is left marked for a later reset to keep that reset's frames by.
TEST(Commands, AScanAnsweredBeforeTheRequestsSendReturnsIsDrawn) {
  test::ScanRig rig;  // not started: its passes are taken here

  // A display reset is pending and no request is marked when the button runs.
  g_bResetDisplay = 1;
  g_bDataRequested = 0;
  test::FakeControls inputs;
  test::RecordingLog log;
  const std::vector<uint16_t> distances = {100, 200, 300};
  // The send callback plays the sensor and the scan thread: it dispatches an own scan frame with
  // three distances and runs one scan-thread pass, which takes the pending reset, all before
  // returning kSendOk to RunCommand.
  CommandEnv env{log, inputs, [&](const uint8_t*, uint32_t) {
                   const sensor::Bytes answer = sensor::OwnScanFrame(-4500, 0, distances);
                   rig.dispatcher.DispatchFrame(answer.data(), answer.size(), FrameKind::Own);
                   rig.thread.Pass();  // the pending reset taken before the send returns
                   return int(kSendOk);
                 }};
  EXPECT_EQ(RunCommand(*FindCommand(1404), env), CommandOutcome::Sent);
  // One scan drawn with its three distances; the pending reset was taken and the request mark is
  // cleared, so no later reset keeps frames by it.
  EXPECT_EQ(rig.sink.Counts(), std::vector<int>{3});
  EXPECT_EQ(g_bResetDisplay.load(), 0);
  EXPECT_EQ(g_bDataRequested.load(), 0);
}

}  // namespace
}  // namespace vesko
