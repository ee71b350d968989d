// Template 102: the main window with every control it creates, visible or hidden.
#pragma once

#include "platform/DialogTemplate.h"

namespace vesko {

// The template's font and frame, which the template struct does not carry: the window
// is a popup with caption, system menu and minimise box.
inline constexpr const char* kMainDialogFont = "宋体";
inline constexpr bool kMainDialogHasMinimizeBox = true;

// Where the template parks its hidden controls, one on top of the other.
inline constexpr int kHiddenParkX = 646;
inline constexpr int kHiddenParkY = 35;

// Built once; the same object on every call.
const DialogTemplate& MainDialogTemplate();

}  // namespace vesko
