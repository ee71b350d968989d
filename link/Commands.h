// Command buttons as rows of a table, for every dialog. Each row sends one frame (or one
// raw telegram) and follows one pattern:
//   start line -> read and check the inputs in order (the first refusal logs its line
//   and stops; nothing is sent, nothing stored) -> store the checked values the fields
//   name -> the row's step before sending -> build the frame -> store the values kept
//   only for a frame that goes out -> send it -> on failure put those values back and
//   log the caption, ":" and the result's text; on success echo the frame when the row
//   asks for it -> the row's step after the send.
// Everything a row logs goes to the log pane of the row's own dialog. The reply is
// decoded later by the command-reply thread. One runner carries out every row.
//
// Writing the rows of a dialog (see the main window's in console/MainCommands.cpp):
//
//   const std::vector<CommandRow> kRows = {
//       {.button = 1233, .handler = "OnBnClickedSetProtocol", .startLine = "\n开始设置协议类型\n",
//        .cmd = 0xA1, .sub = 1,
//        .fields = {List(1232, 3, "请首先选择“协议类型”!!\n").StoreIn(g_nDataProtocol)},
//        .echo = true, .dialog = kParamDlg},
//       {.button = 1247, ...,
//        .fields = {Decimal(1241, 4, 1, 65535, "设置失败，请输入端口号\n").StoreIn(g_nDevicePort)},
//        .echo = true, .dialog = kParamDlg},
//   };
//
// then bind them to the dialog with BindCommandRows or MapCommandRows
// (dialogs/common/ui/CommandButtons.h) and check them in a test with CheckCommandRows. A field
// reads one input (or a constant) and appends its bytes big-endian; numbers are read
// strictly (platform/InputParse.h): the whole text, in range, or the field's `invalid`
// line (its `missing` line when it has none).
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ControlReader.h"
#include "platform/Controls.h"
#include "platform/LogSink.h"

namespace vesko {

class DeviceIpSetting;

// A shared variable a field writes its checked value into. Tests compare them by the
// variable they name.
class StoredValue {
 public:
  StoredValue() = default;
  template <class T>
  explicit StoredValue(std::atomic<T>& var)
      : target_(&var),
        write_([](void* t, int64_t v) { static_cast<std::atomic<T>*>(t)->store(T(v)); }),
        read_([](const void* t) { return int64_t(static_cast<const std::atomic<T>*>(t)->load()); }) {}
  // The address in host order (192.168.0.111 is 0xC0A8006F).
  explicit StoredValue(DeviceIpSetting& ip);

  explicit operator bool() const { return target_ != nullptr; }
  void Write(int64_t value) const {
    if (write_) write_(target_, value);
  }
  // What the variable holds now (0 without one).
  int64_t Read() const { return read_ ? read_(target_) : 0; }
  const void* Target() const { return target_; }
  bool operator==(const StoredValue& o) const { return target_ == o.target_; }

 private:
  void* target_ = nullptr;
  void (*write_)(void*, int64_t) = nullptr;
  int64_t (*read_)(const void*) = nullptr;
};

enum class FieldKind {
  Constant,       // fixed bytes
  ListIndex,      // the selected entry of a drop-down list (+ offset), `width` bytes
  Checked,        // a check box or radio button: 1 ticked, 0 not, `width` bytes
  Decimal,        // a whole decimal integer in an edit, within [min, max], `width` bytes
  Hex,            // hexadecimal digits in an edit (0x allowed), within [min, max], `width` bytes
  ScaledDecimal,  // a decimal number in an edit times 10^digits (truncated), within [min, max]
                  // in those units, `width` bytes; e.g. volts as millivolts: digits 3
  IpAddress,      // an IP-address control, 4 bytes, first field first; 0.0.0.0 is `missing`
  MacAddress,     // six edits (`macEdits`), one byte each of one or two hex digits
  LocalTime,      // the PC's clock: year (16 bits), month, day, hour, minute, second
};

// An input that is refused when it reads as one particular value (e.g. a port that is
// taken), with its own line.
struct RefusedValue {
  int64_t value;
  const char* line;
};

// One piece of the payload, in order. Multi-byte values go big-endian, negative ones in
// two's complement.
struct CommandField {
  FieldKind kind = FieldKind::Constant;
  int control = -1;
  int width = 1;                  // bytes: 1, 2 or 4
  int digits = 0;                 // ScaledDecimal: fraction digits kept
  int64_t min = 0, max = 0;       // the accepted range of the value sent
  int64_t offset = 0;             // ListIndex: added to the index
  std::vector<uint8_t> constant;  // Constant
  std::array<int, 6> macEdits{};  // MacAddress: first byte's edit first
  const char* missing = nullptr;  // no entry chosen, an empty edit, a zero address
  const char* invalid = nullptr;  // not a number, out of range (else `missing`)
  // An empty edit or list without a choice is taken as this value instead of being
  // refused; `emptyNote`, when set, is logged then and the command goes on.
  std::optional<int64_t> emptyValue;
  const char* emptyNote = nullptr;
  // ...except while the previous field's value is this one: then empty is refused.
  std::optional<int64_t> requiredIfPrevious;
  std::optional<RefusedValue> refused;
  StoredValue store;          // written once every input passed (before the send)
  bool storeOnRead = false;   // written as soon as it is read, even if a check refuses it
  // Kept only for a frame that goes out: written just before the send (its answer may
  // be decoded on another thread before the send returns) and put back if it fails.
  bool storeWhenSent = false;
  bool inPayload = true;      // false: only selects the row's raw frame (see rawFrames)

  // Chainable settings for row tables.
  CommandField StoreIn(StoredValue s) const {
    CommandField f = *this;
    f.store = s;
    return f;
  }
  template <class T>
  CommandField StoreIn(std::atomic<T>& var) const {
    return StoreIn(StoredValue(var));
  }
  CommandField StoreIn(DeviceIpSetting& ip) const { return StoreIn(StoredValue(ip)); }
  CommandField StoredOnRead() const {
    CommandField f = *this;
    f.storeOnRead = true;
    return f;
  }
  CommandField StoredWhenSent() const {
    CommandField f = *this;
    f.storeWhenSent = true;
    return f;
  }
  CommandField WhenEmpty(int64_t value, const char* note = nullptr) const {
    CommandField f = *this;
    f.emptyValue = value;
    f.emptyNote = note;
    return f;
  }
  CommandField RequiredIfPrevious(int64_t value) const {
    CommandField f = *this;
    f.requiredIfPrevious = value;
    return f;
  }
  CommandField Refusing(int64_t value, const char* line) const {
    CommandField f = *this;
    f.refused = RefusedValue{value, line};
    return f;
  }
  CommandField Selector() const {
    CommandField f = *this;
    f.inPayload = false;
    return f;
  }
  CommandField Offset(int64_t add) const {
    CommandField f = *this;
    f.offset = add;
    return f;
  }
};

// Field makers. `missing` is the line for an empty input; `invalid` the one for a text
// that is not a number in range (null: `missing` again).
CommandField Fixed(std::vector<uint8_t> bytes);
CommandField Fixed(uint8_t value);
CommandField List(int control, int entries, const char* missing, const char* invalid = nullptr);
CommandField Check(int control);
CommandField Decimal(int control, int width, int64_t min, int64_t max, const char* missing,
                     const char* invalid = nullptr);
CommandField Hex(int control, int width, const char* missing, const char* invalid = nullptr);
CommandField Scaled(int control, int width, int digits, int64_t min, int64_t max, const char* missing,
                    const char* invalid = nullptr);
CommandField Ip(int control, const char* zero);
CommandField Mac(std::array<int, 6> edits, const char* missing, const char* invalid = nullptr);
CommandField Clock();

struct CommandEnv;
// A row's own step; it may log, store (env.store) or start discovery.
using CommandStep = void (*)(CommandEnv& env);

struct CommandRow {
  int button = 0;
  std::string_view handler;
  const char* startLine = "";
  uint8_t cmd = 0;
  uint8_t sub = 0;
  std::vector<CommandField> fields = {};
  const char* failCaption = "发送失败\n";
  bool echo = false;      // log "发送数据:" and the bytes sent after a successful send
  int dialog = kMainDlg;  // rows are keyed by (dialog, button)
  // The start line comes only after every input passed (a refusal has none before it).
  bool startAfterChecks = false;
  // A failed send logs the caption alone, without ":" and the result's text.
  bool failCaptionOnly = false;
  // Raw telegrams picked by the value of the Selector field: an empty entry (or a value
  // past the end) sends the row's own frame; any other entry goes out as it stands.
  std::vector<std::span<const uint8_t>> rawFrames = {};
  CommandStep beforeSend = nullptr;  // every input passed, values stored, not yet sent
  CommandStep afterSent = nullptr;   // the send succeeded
  CommandStep afterFailed = nullptr;  // the send failed (its line is logged already)
  // Set to 1 for a frame that goes out, as a field's StoredWhenSent value is: before the
  // send (its answer may be taken on another thread before the send returns), and put
  // back to what it held when the send fails.
  StoredValue markedWhenSent = {};
};

// A child dialog's row that echoes the frame it sent (every button of the parameter
// and factory-test dialogs does).
CommandRow EchoingRow(int dialog, int button, std::string_view handler, const char* startLine, uint8_t cmd,
                      uint8_t sub, std::vector<CommandField> fields = {});

struct LocalDateTime {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};
// The PC's local date and time, to the second.
LocalDateTime NowLocal();

// What a command works with.
struct CommandEnv {
  LogSink& log;
  const ControlReader& inputs;
  // Sends one frame or telegram; 0 is success, anything else a send result
  // (GetSendResultText).
  std::function<int(const uint8_t*, uint32_t)> send;
  LogTarget target = LogTarget::Main;  // the pane of the row's dialog
  std::function<void(const StoredValue&, int64_t)> store = [](const StoredValue& s, int64_t v) { s.Write(v); };
  std::function<LocalDateTime()> clock = NowLocal;
  std::function<void()> startDiscovery = [] {};  // a fresh UDP device discovery

  void Log(std::string text) { log.Write(target, std::move(text)); }
};

enum class CommandOutcome { Sent, InputRefused, SendFailed };

CommandOutcome RunCommand(const CommandRow& row, CommandEnv& env);

// The row of (dialog, button) in the rows, or nullptr.
const CommandRow* FindCommand(std::span<const CommandRow> rows, int dialog, int button);

// Mistakes in a table of rows, one line each (empty when none): a (dialog, button) or
// handler name used twice, a range that does not fit its field's width, a field without
// its control or its missing line, a Selector without raw frames.
std::vector<std::string> CheckCommandRows(std::span<const CommandRow> rows);

}  // namespace vesko
