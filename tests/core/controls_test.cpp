/*
 * Checks how the three global dialog-open flags route log text and gate control writes, and how
 * bytes are formatted for the log. Every test leaves the flags at zero because the whole process
 * shares them.
 */
#include <gtest/gtest.h>

#include "platform/Controls.h"
#include "platform/LogSink.h"
#include "tests/core/RecordingSinks.h"

namespace vesko {
namespace {

struct DialogFlags {
  int param, calib, factory;
};

void SetFlags(DialogFlags f) {
  g_bParamDlgOpen = f.param;
  g_bCalibDlgOpen = f.calib;
  g_bFactoryDlgOpen = f.factory;
}

TEST(LogRouting, OpenChildDialogPrecedence) {
  struct Row {
    DialogFlags flags;
    int dialog;
  } rows[] = {
      {{0, 0, 0}, kMainDlg},   {{1, 0, 0}, kParamDlg},   {{1, 1, 1}, kParamDlg},
      {{0, 1, 1}, kCalibDlg},  {{0, 0, 1}, kFactoryDlg}, {{2, 0, 0}, kMainDlg},
      {{2, 1, 0}, kCalibDlg},
  };
  // Precedence runs parameter, then calibration, then factory, and only the value 1 counts as
  // open: in the row {2, 1, 0} the 2 is skipped and calibration wins.
  for (const auto& r : rows) {
    SetFlags(r.flags);
    EXPECT_EQ(RoutedLogDialog(), r.dialog);
  }
  SetFlags({0, 0, 0});
  EXPECT_EQ(LogPaneOf(kParamDlg), 1138);
  EXPECT_EQ(LogPaneOf(kCalibDlg), 1275);
  EXPECT_EQ(LogPaneOf(kFactoryDlg), 1304);
  EXPECT_EQ(LogPaneOf(kMainDlg), 1005);
}

TEST(ControlWrites, ChildDialogsTakeWritesOnlyWhileOpen) {
  test::RecordingControls rec;
  GatedControlSink gated(rec);
  SetFlags({0, 0, 0});
  gated.SetText(kMainDlg, 1380, "100");
  // Writes to a child dialog are dropped while that dialog's flag is 0, while writes to the main
  // dialog always pass.
  gated.SetText(kParamDlg, 1208, "dropped");
  gated.SelectIndex(kCalibDlg, 1280, 2);
  g_bParamDlgOpen = 1;
  gated.SetText(kParamDlg, 1208, "kept");
  g_bParamDlgOpen = 0;
  const auto writes = rec.Writes();
  ASSERT_EQ(writes.size(), 2u);
  EXPECT_EQ(writes[0].text, "100");
  EXPECT_EQ(writes[1].dialog, kParamDlg);
  EXPECT_EQ(writes[1].text, "kept");
}

TEST(HexLog, LowerCaseWithABlankAfterEveryByte) {
  const uint8_t bytes[] = {0xAA, 0x88};
  EXPECT_EQ(FormatHexLog("收到:", bytes, 2), "收到:aa 88 \n");
  EXPECT_EQ(FormatHexLog("x", bytes, 0), "x\n");
}

}  // namespace
}  // namespace vesko
