// One firmware-update pass of the upgrade dialog, and the worker that runs a pass for
// each press of "软件升级" while the dialog shows: choose the file, check its name and
// size, pick the target, enter update mode, announce the blocks, transfer them, await
// the sensor's verdict. What the operator sees goes through UpdatePassView, which the
// dialog carries out on the GUI thread.
#pragma once

#include <stop_token>
#include <string>

#include "link/LinkState.h"
#include "protocol/UpdateExchange.h"

namespace vesko {

// Message boxes of a pass.
inline constexpr const char* kUpdBadNameText = "文件选择错误，请重新选择\n";
inline constexpr const char* kUpdOpenFailedText = "无法打开源文件\n";
inline constexpr const char* kUpdTooLargeText = "升级文件过大，无法升级！";
inline constexpr const char* kUpdNoTargetText = "选择文件有误，请重新选择";
inline constexpr const char* kUpdEnterFailedText = "切换进入更新程序状态失败\n";
inline constexpr const char* kUpdCountFailedText = "传送文件长度信息帧失败\n";
// Status lines.
inline constexpr const char* kUpdWaitingText = "传输完毕，请勿断电，等待设备更新，大概40s时间。。。。。。\n";
inline constexpr const char* kUpdTimedOutText = "回复超时，本次更新程序可能失败~~~~(>_<)~~~~ ！！\n";
inline constexpr const char* kUpdNotWrittenText = "本次更新传输的程序文件没有正确写入Flash！\n";
inline constexpr const char* kUpdWrittenText = "本次更新程序成功，设备请重新上电O(∩_∩)O！\n";
// Main-log lines of a pass ended by closing the dialog or by the program's exit: before
// the transfer was complete, and in the wait for the sensor's verdict.
inline constexpr const char* kUpdCancelledText = "本次更新程序已取消，请重新进行软件升级！\n";
inline constexpr const char* kUpdVerdictNotAwaitedText = "传输完毕，未等待设备更新结果，请勿断电，本次更新程序可能失败！\n";

// The path of the last chosen image; it outlasts the dialog.
extern GuardedText g_strUpdateFilePath;

// What a pass shows and asks. The calls come from the pass's thread; the dialog carries
// each out on the GUI thread (Message and AskFile wait for the operator).
class UpdatePassView {
 public:
  virtual ~UpdatePassView() = default;
  // "重新选择路径" is checked.
  virtual bool ChooseNewFile() = 0;
  // The open-file dialog; the full path, or "" when cancelled.
  virtual std::string AskFile() = 0;
  virtual void ShowPath(const std::string& path) = 0;
  // "软件升级" and "退出" disabled while busy.
  virtual void SetBusy(bool busy) = 0;
  virtual void SetProgressRange(int count) = 0;
  virtual void SetProgress(int done) = 0;
  virtual void SetStatus(const std::string& text) = 0;
  // An information box with an OK button.
  virtual void Message(const std::string& text) = 0;
  // A line in the main log.
  virtual void Log(const std::string& text) = 0;
};

enum class UpdatePassEnd {
  Cancelled,  // the file dialog was cancelled
  BadName,
  OpenFailed,
  TooLarge,
  NoTarget,
  EnterFailed,
  CountFailed,
  TransferFailed,
  TimedOut,
  NotWritten,
  Written,
  Stopped,  // the dialog or the program closed
};

// One pass. A stop request ends it at its next wait, as the exchange's other aborts
// end: three CAN bytes to the sensor unless the transfer was complete, and one line in
// the main log (kUpdCancelledText, or kUpdVerdictNotAwaitedText in the verdict wait).
UpdatePassEnd RunUpdatePass(UpdatePassView& view, UpdateExchange& exchange, std::stop_token stop);

// The firmware-update thread of one showing: waits for the start request, clears it and
// runs a pass, until its stop is requested.
void FirmwareUpdateThread(std::stop_token stop, ManualResetEvent& start, UpdatePassView& view,
                          UpdateExchange& exchange);

}  // namespace vesko
