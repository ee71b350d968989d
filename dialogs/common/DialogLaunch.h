// What the launchers of the child dialogs share.
#pragma once

namespace vesko {

// The message box of a launcher that needs a connected device (g_bCmdThreadRun is 0).
inline constexpr const char* kNoDeviceText = "请首先连接设备\n";

}  // namespace vesko
