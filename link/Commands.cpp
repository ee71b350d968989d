/*
 * Turns a table of command rows into frames sent to the device. Each row's fields are read in
 * order from the dialog's inputs through CommandEnv, checked, and appended big-endian to a
 * payload, which BuildFrame wraps unless a field kept out of the payload selects one of the row's
 * prepared raw frames. Values tied to settings are stored either as soon as every input passes or
 * just before the send, and the latter are put back if the send fails. The builder functions fill
 * in CommandField values, FindCommand looks a row up by dialog and button, and CheckCommandRows
 * reports mistakes in the table.
 */
#include "link/Commands.h"

#include <algorithm>
#include <ctime>
#include <limits>
#include <set>
#include <utility>

#include "platform/InputParse.h"
#include "protocol/DeviceSettings.h"
#include "protocol/FrameCodec.h"

namespace vesko {

// Reads and writes go through the setting's Load and Store via two captureless lambdas over an
// untyped pointer; a written value is narrowed to 32 bits.
StoredValue::StoredValue(DeviceIpSetting& ip)
    : target_(&ip),
      write_([](void* t, int64_t v) { static_cast<DeviceIpSetting*>(t)->Store(uint32_t(v)); }),
      read_([](const void* t) { return int64_t(static_cast<const DeviceIpSetting*>(t)->Load()); }) {}

namespace {

// Payload under construction; multi-byte values big-endian.
class Payload {
 public:
  void U8(uint8_t v) { bytes_.push_back(v); }
  void U16(uint16_t v) {
    U8(uint8_t(v >> 8));
    U8(uint8_t(v));
  }
  // The low `width` bytes of the value, most significant first.
  void Put(int64_t value, int width) {
    // Negative values go out in two's complement: -1 with width 2 gives 0xFF 0xFF, and 0x1234
    // gives 0x12 then 0x34.
    for (int i = width - 1; i >= 0; --i) U8(uint8_t(uint64_t(value) >> (8 * i)));
  }
  void Append(const std::vector<uint8_t>& bytes) { bytes_.insert(bytes_.end(), bytes.begin(), bytes.end()); }
  const uint8_t* data() const { return bytes_.data(); }
  uint32_t size() const { return uint32_t(bytes_.size()); }

 private:
  std::vector<uint8_t> bytes_;
};

// What reading one field gave: a refusal line, or the value (none for constants and
// the clock) with the bytes already appended to the payload.
struct Reading {
  const char* refusal = nullptr;
  std::optional<int64_t> value;
};

bool IsTextKind(FieldKind kind) {
  return kind == FieldKind::Decimal || kind == FieldKind::Hex || kind == FieldKind::ScaledDecimal;
}

std::optional<int64_t> ParseText(const CommandField& f, const std::string& text) {
  switch (f.kind) {
    case FieldKind::Decimal:
      return ParseDecimal(text, f.min, f.max);
    case FieldKind::ScaledDecimal:
      return ParseScaledDecimal(text, f.digits, f.min, f.max);
    case FieldKind::Hex: {
      // A negative max leaves no value that fits. ParseHex takes only an upper bound, clamped to
      // the 32-bit range, so the lower bound is checked afterwards.
      if (f.max < 0) return std::nullopt;
      const auto v = ParseHex(text, uint32_t(std::min<int64_t>(f.max, std::numeric_limits<uint32_t>::max())));
      if (!v || int64_t(*v) < f.min) return std::nullopt;
      return int64_t(*v);
    }
    default:
      return std::nullopt;
  }
}

Reading ReadField(const CommandField& f, CommandEnv& env, std::optional<int64_t> previous, Payload& out) {
  // A field without its own invalid line refuses bad input with its missing line.
  const char* invalid = f.invalid ? f.invalid : f.missing;
  // An input left empty: its stand-in value, or its missing line.
  auto empty = [&]() -> Reading {
    // The field becomes required only when the previous field produced exactly the value in
    // requiredIfPrevious.
    const bool required = f.requiredIfPrevious && previous == f.requiredIfPrevious;
    if (!f.emptyValue || required) return {f.missing, {}};
    if (f.emptyNote) env.Log(f.emptyNote);
    return {nullptr, f.emptyValue};
  };

  Reading r;
  switch (f.kind) {
    case FieldKind::Constant:
      out.Append(f.constant);
      return r;
    case FieldKind::LocalTime: {
      const LocalDateTime t = env.clock();
      out.U16(uint16_t(t.year));
      for (int v : {t.month, t.day, t.hour, t.minute, t.second}) out.U8(uint8_t(v));
      return r;
    }
    case FieldKind::ListIndex: {
      const int index = env.inputs.SelectedIndex(f.control);
      // A negative index means nothing is selected and is handled like an empty text.
      if (index < 0) {
        r = empty();
      } else if (index < f.min || index > f.max) {
        return {invalid, {}};
      } else {
        // The range is checked on the raw index, and the offset is added afterwards: index 2 with
        // offset 1 gives the value 3.
        r.value = index + f.offset;
      }
      break;
    }
    case FieldKind::Checked:
      r.value = env.inputs.IsChecked(f.control) ? 1 : 0;
      break;
    case FieldKind::Decimal:
    case FieldKind::Hex:
    case FieldKind::ScaledDecimal: {
      const std::string text = env.inputs.Text(f.control);
      if (IsEmptyText(text)) {
        r = empty();
      } else if (auto v = ParseText(f, text)) {
        r.value = *v;
      } else {
        return {invalid, {}};
      }
      break;
    }
    case FieldKind::IpAddress:
      r.value = env.inputs.IpAddress(f.control);
      break;
    case FieldKind::MacAddress: {
      int64_t mac = 0;
      for (int edit : f.macEdits) {
        const std::string text = env.inputs.Text(edit);
        if (IsEmptyText(text)) return {f.missing, {}};
        const auto byte = ParseHexByte(text);
        if (!byte) return {invalid, {}};
        // The first edit ends up as the most significant byte, so Put with width 6 writes the
        // bytes in edit order.
        mac = (mac << 8) | *byte;
      }
      r.value = mac;
      break;
    }
  }
  // This is reached when empty() returned a missing line.
  if (r.refusal) return r;
  if (f.storeOnRead && f.store && r.value) env.store(f.store, *r.value);
  // An address of 0 counts as not given, and Ip passes its zero line as the missing line.
  if (f.kind == FieldKind::IpAddress && r.value == 0) return {f.missing, {}};
  if (f.refused && r.value == f.refused->value) return {f.refused->line, {}};
  // Only a value that is present is appended. A value of 0 is still written, because the optional
  // is engaged.
  if (f.inPayload && r.value) out.Put(*r.value, f.width);
  return r;
}

// min, max, offset and the other fields keep their defaults from CommandField.
CommandField Base(FieldKind kind, int control, int width, const char* missing, const char* invalid) {
  CommandField f;
  f.kind = kind;
  f.control = control;
  f.width = width;
  f.missing = missing;
  f.invalid = invalid;
  return f;
}

// The values a field of `width` bytes can carry, signed or unsigned.
std::pair<int64_t, int64_t> WidthRange(int width) {
  if (width >= 8) return {std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max()};
  // For width 2 the span is 65536, so the range is -32768..65535 and both signed and unsigned
  // readings fit.
  const int64_t span = int64_t(1) << (8 * width);
  return {-(span / 2), span - 1};
}

}  // namespace

CommandField Fixed(std::vector<uint8_t> bytes) {
  CommandField f;
  f.constant = std::move(bytes);
  return f;
}
CommandField Fixed(uint8_t value) { return Fixed(std::vector<uint8_t>{value}); }

CommandField List(int control, int entries, const char* missing, const char* invalid) {
  CommandField f = Base(FieldKind::ListIndex, control, 1, missing, invalid);
  // Indexes above entries-1 are refused with the invalid line.
  f.max = entries - 1;
  return f;
}

CommandField Check(int control) { return Base(FieldKind::Checked, control, 1, nullptr, nullptr); }

CommandField Decimal(int control, int width, int64_t min, int64_t max, const char* missing, const char* invalid) {
  CommandField f = Base(FieldKind::Decimal, control, width, missing, invalid);
  f.min = min;
  f.max = max;
  return f;
}

CommandField Hex(int control, int width, const char* missing, const char* invalid) {
  CommandField f = Base(FieldKind::Hex, control, width, missing, invalid);
  // The top is the unsigned maximum for the width: 65535 for 2 bytes, 4294967295 for 4.
  f.max = WidthRange(width).second;
  return f;
}

CommandField Scaled(int control, int width, int digits, int64_t min, int64_t max, const char* missing,
                    const char* invalid) {
  // Decimal sets up the range, and the kind is switched afterwards so that ParseScaledDecimal is
  // used with digits.
  CommandField f = Decimal(control, width, min, max, missing, invalid);
  f.kind = FieldKind::ScaledDecimal;
  f.digits = digits;
  return f;
}

// The missing line doubles as the refusal for an all-zero address.
CommandField Ip(int control, const char* zero) { return Base(FieldKind::IpAddress, control, 4, zero, nullptr); }

CommandField Mac(std::array<int, 6> edits, const char* missing, const char* invalid) {
  // control is set to the first edit so the control check in CheckCommandRows sees one. Width 6 is
  // the one width that check exempts, for this kind only.
  CommandField f = Base(FieldKind::MacAddress, edits[0], 6, missing, invalid);
  f.macEdits = edits;
  return f;
}

CommandField Clock() {
  CommandField f;
  f.kind = FieldKind::LocalTime;
  return f;
}

CommandRow EchoingRow(int dialog, int button, std::string_view handler, const char* startLine, uint8_t cmd,
                      uint8_t sub, std::vector<CommandField> fields) {
  CommandRow r;
  r.button = button;
  r.handler = handler;
  r.startLine = startLine;
  r.cmd = cmd;
  r.sub = sub;
  r.fields = std::move(fields);
  r.echo = true;
  r.dialog = dialog;
  return r;
}

// std::tm counts years from 1900 and months from 0, so both are shifted to calendar values.
LocalDateTime NowLocal() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

CommandOutcome RunCommand(const CommandRow& row, CommandEnv& env) {
  // A row may ask for its start line only once every input has passed.
  if (!row.startAfterChecks) env.Log(row.startLine);

  Payload payload;
  std::vector<std::pair<StoredValue, int64_t>> stores, sentStores;
  std::optional<int64_t> previous, selector;
  for (const CommandField& f : row.fields) {
    const Reading r = ReadField(f, env, previous, payload);
    if (r.refusal) {
      env.Log(r.refusal);
      return CommandOutcome::InputRefused;
    }
    // previous is overwritten even by fields with no value, so requiredIfPrevious looks only at
    // the field immediately before.
    previous = r.value;
    // When several fields sit outside the payload, the last one read decides which raw frame is
    // used.
    if (!f.inPayload) selector = r.value;
    // storeOnRead values were already written inside ReadField. Here the rest are split into
    // stores made now and stores made just before the send.
    if (f.store && r.value && !f.storeOnRead) (f.storeWhenSent ? sentStores : stores).emplace_back(f.store, *r.value);
  }
  // The mark goes in with the sent stores, so it is undone if the send fails.
  if (row.markedWhenSent) sentStores.emplace_back(row.markedWhenSent, 1);
  if (row.startAfterChecks) env.Log(row.startLine);
  // Every input passed: the settings change now, whatever the send gives.
  for (const auto& [target, value] : stores) env.store(target, value);
  if (row.beforeSend) row.beforeSend(env);

  std::span<const uint8_t> raw;
  // A selector that is missing, negative or out of range falls back to building the frame from the
  // payload.
  if (selector && *selector >= 0 && std::size_t(*selector) < row.rawFrames.size()) raw = row.rawFrames[std::size_t(*selector)];
  uint8_t frame[kFrameBufSize];
  uint32_t len = 0;
  int result = kSendOk;
  if (!raw.empty()) {
    // A raw frame longer than the buffer is cut to kFrameBufSize bytes.
    len = uint32_t(std::min(raw.size(), sizeof frame));
    std::copy_n(raw.begin(), len, frame);
  } else {
    result = BuildFrame(row.cmd, row.sub, payload.data(), payload.size(), frame, &len);
  }
  // Values kept for a frame that goes out are in place before it goes: the answer can
  // be decoded on the reply thread before the send returns here.
  std::vector<std::pair<StoredValue, int64_t>> before;
  if (result == kSendOk) {
    for (const auto& [target, value] : sentStores) {
      // Old values are only recorded once the frame is built, so a failed build leaves the sent
      // stores untouched and has nothing to put back.
      before.emplace_back(target, target.Read());
      env.store(target, value);
    }
    result = env.send(frame, len);
  }
  if (result != kSendOk) {
    for (const auto& [target, value] : before) env.store(target, value);
    // The send result's text is appended to the caption unless the row wants the caption alone.
    env.Log(row.failCaptionOnly ? std::string(row.failCaption)
                                : std::string(row.failCaption) + ":" + GetSendResultText(result));
    if (row.afterFailed) row.afterFailed(env);
    return CommandOutcome::SendFailed;
  }
  if (row.echo) env.Log(FormatHexLog("发送数据:", frame, len));
  if (row.afterSent) row.afterSent(env);
  return CommandOutcome::Sent;
}

const CommandRow* FindCommand(std::span<const CommandRow> rows, int dialog, int button) {
  // Linear search; when rows repeat a key, the first match wins.
  for (const CommandRow& row : rows)
    if (row.dialog == dialog && row.button == button) return &row;
  return nullptr;
}

// Each problem is prefixed with "dialog/button "; an empty vector means none was found. Buttons
// and handler names must be unique within their dialog only.
std::vector<std::string> CheckCommandRows(std::span<const CommandRow> rows) {
  std::vector<std::string> problems;
  std::set<std::pair<int, int>> keys;
  std::set<std::pair<int, std::string_view>> names;
  for (const CommandRow& row : rows) {
    const std::string at = std::to_string(row.dialog) + "/" + std::to_string(row.button) + " ";
    if (!keys.insert({row.dialog, row.button}).second) problems.push_back(at + "button used twice");
    if (!names.insert({row.dialog, row.handler}).second) problems.push_back(at + "handler name used twice");
    if (row.startLine == nullptr || *row.startLine == '\0') problems.push_back(at + "no start line");
    bool selector = false;
    for (const CommandField& f : row.fields) {
      selector |= !f.inPayload;
      const bool hasControl = f.kind != FieldKind::Constant && f.kind != FieldKind::LocalTime;
      if (hasControl && f.control < 0) problems.push_back(at + "a field without its control");
      const bool canBeMissing = f.kind == FieldKind::ListIndex || IsTextKind(f.kind) ||
                                f.kind == FieldKind::IpAddress || f.kind == FieldKind::MacAddress;
      const bool mayBeEmpty = f.emptyValue && !f.requiredIfPrevious;
      if (canBeMissing && !f.missing && !mayBeEmpty) problems.push_back(at + "a field without its missing line");
      if (f.width != 1 && f.width != 2 && f.width != 4 && f.kind != FieldKind::MacAddress)
        problems.push_back(at + "a width other than 1, 2 or 4");
      const auto [lo, hi] = WidthRange(f.width);
      if (f.kind == FieldKind::ListIndex || IsTextKind(f.kind)) {
        if (f.min > f.max) problems.push_back(at + "an empty range");
        // The offset is counted as in ReadField: a list of 256 entries at width 1 fits, but with
        // offset 1 its top becomes 256 and is reported.
        if (f.min + f.offset < lo || f.max + f.offset > hi) problems.push_back(at + "a range wider than its bytes");
      }
      if (f.emptyValue && (*f.emptyValue < lo || *f.emptyValue > hi))
        problems.push_back(at + "an empty value wider than its bytes");
    }
    // A selector only makes sense when there are raw frames for it to pick.
    if (selector && row.rawFrames.empty()) problems.push_back(at + "a selector without raw frames");
  }
  return problems;
}

}  // namespace vesko
