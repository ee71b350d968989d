// Template 130: the parameter dialog with every control it creates, visible or hidden.
#pragma once

#include "platform/DialogTemplate.h"

namespace vesko {

// The dialog's font; the template struct does not carry it. The window is a popup with
// caption, system menu and modal frame.
inline constexpr const char* kLaserParamFont = "宋体";

// Where the template stacks its hidden controls: behind the log pane.
inline constexpr int kParamHiddenX = 320;
inline constexpr int kParamHiddenY = 30;

// Written into the log pane when the dialog opens and after "清列表框".
inline constexpr const char* kLaserParamBanner = "----------------激光头参数配置界面---------------\n\n";

// Built once; the same object on every call.
const DialogTemplate& LaserParamTemplate();

}  // namespace vesko
