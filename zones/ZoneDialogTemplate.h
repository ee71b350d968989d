// The zone editor's dialog template (140, "对话"): the canvas on the left, the controls
// on the right.
#pragma once

#include "platform/DialogTemplate.h"

namespace vesko::zones {

// Pixels per dialog unit of this dialog: its client area holds the canvas around the
// pixel (350, 350) with its axes out to 670 and 665.
inline constexpr double kZoneDluX = 1.75;
inline constexpr double kZoneDluY = 2.0;
// The canvas: the left part of the client area, in pixels.
inline constexpr int kCanvasWidth = 690;
inline constexpr int kCanvasHeight = 692;

const DialogTemplate& ZoneDialogTemplate();

}  // namespace vesko::zones
