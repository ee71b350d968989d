// Template 134, the software-upgrade dialog, and its control ids.
#pragma once

#include "platform/DialogTemplate.h"

namespace vesko {

namespace upd {
enum : int {
  kEditPath = 1165,
  kRadioNewPath = 1166,   // "重新选择路径"
  kRadioKeepPath = 1167,  // "保持上次路径"
  kBtnUpgrade = 1168,     // "软件升级"
  kRadioSoftCore = 1169,  // "软核应用", hidden
  kBtnExit = 1258,        // "退出"
  kEditStatus = 1260,
  kProgress = 1261,
};
}  // namespace upd

// The template's font: 宋体 10 pt.
inline constexpr const char* kSoftUpdateFont = "宋体";
inline constexpr int kSoftUpdateFontPt = 10;

// Built once; the same object on every call.
const DialogTemplate& SoftUpdateTemplate();

}  // namespace vesko
