// The main window's command buttons. Each sends one frame and follows one pattern:
//   start line -> read and check inputs (the first failure logs its line and stops)
//   -> build the frame -> send it -> on failure log the caption, ":" and the result's
//   text; on success echo the frame when the row asks for it.
// The reply is decoded later by the command-reply thread. A button is a row of the
// table; one runner carries out every row.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

#include "console/ControlReader.h"
#include "platform/LogSink.h"

namespace vesko {

// Shared settings that a command stores once its inputs are checked, before it sends
// (a failed send keeps the stored value). The window maps each to its variable.
enum class Setting {
  None,
  DataProtocol,    // g_nDataProtocol: 0 own frames, 1 SICK binary, 2 SICK text
  UploadInterval,  // g_nUploadInterval, ms
};

enum class FieldKind {
  Constant,      // one fixed byte
  ListIndex,     // the selected entry of a drop-down list, one byte
  DecimalInt32,  // a whole decimal integer in an edit, 32 bits
  Hundredths16,  // a decimal number in an edit, sent in hundredths, 16 bits
  LocalTime,     // the PC's clock: year (16 bits), month, day, hour, minute, second
};

// One piece of the payload, in order. Multi-byte values go big-endian.
struct CommandField {
  FieldKind kind = FieldKind::Constant;
  int control = -1;
  uint8_t constant = 0;
  int64_t min = 0, max = 0;                // numeric fields: the accepted range
  const char* missing = nullptr;           // no entry chosen, or an empty edit
  const char* invalid = nullptr;           // not a number or out of range (else `missing`)
  Setting store = Setting::None;
};

struct CommandRow {
  int button;
  std::string_view handler;
  const char* startLine;
  uint8_t cmd;
  uint8_t sub;
  std::vector<CommandField> fields;
  const char* failCaption = "发送失败\n";
  bool echo = false;  // log "发送数据:" and the frame after a successful send
};

struct LocalDateTime {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};
// The PC's local date and time, to the second.
LocalDateTime NowLocal();

// What a command works with. Everything it logs goes to the main pane.
struct CommandEnv {
  LogSink& log;
  const ControlReader& inputs;
  // Sends one frame; 0 is success, anything else a send result (GetSendResultText).
  std::function<int(const uint8_t*, uint32_t)> send;
  std::function<void(Setting, int64_t)> store = [](Setting, int64_t) {};
  std::function<LocalDateTime()> clock = NowLocal;
};

enum class CommandOutcome { Sent, InputRefused, SendFailed };

CommandOutcome RunCommand(const CommandRow& row, CommandEnv& env);

// Every command button of the main window, in button order within each family.
std::span<const CommandRow> MainCommandRows();
// The row of a button, or nullptr.
const CommandRow* FindCommand(int button);

}  // namespace vesko
