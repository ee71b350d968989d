// A small kit for reply-decoder tests, over the recording sinks and the hex parser:
// frames from hex, control writes as readable strings, the child dialogs' open flags,
// the shared device settings, a table runner and a rig that pushes frames through the
// real command-reply thread.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <type_traits>
#include <vector>

#include "RecordingSinks.h"
#include "TestHex.h"
#include "platform/Controls.h"
#include "platform/Event.h"
#include "platform/LogSink.h"
#include "protocol/CommandThread.h"
#include "protocol/DeviceSettings.h"
#include "protocol/FrameCodec.h"
#include "protocol/FrameDispatcher.h"
#include "protocol/ReplyContext.h"
#include "protocol/ReplyDispatch.h"
#include "protocol/Rings.h"

namespace vesko::test {

// A whole family-88 frame around a payload given in hex.
inline std::vector<uint8_t> MakeFrame(uint8_t cmd, uint8_t sub, const std::string& payloadHex) {
  const std::vector<uint8_t> payload = Hex(payloadHex);
  std::vector<uint8_t> frame(payload.size() + kFrameOverhead);
  uint32_t len = 0;
  EXPECT_EQ(BuildFrame(cmd, sub, payload.data(), uint32_t(payload.size()), frame.data(), &len), 0);
  frame.resize(len);
  return frame;
}

inline Reply MakeReply(uint8_t cmd, uint8_t sub, const std::string& payloadHex) {
  return Reply{MakeFrame(cmd, sub, payloadHex)};
}

// ---- logs ----

inline std::ostream& operator<<(std::ostream& os, const LogLine& line) {
  static constexpr const char* kNames[] = {"router", "main", "zone", "param", "calib", "factory"};
  const auto at = std::size_t(line.target);
  return os << (at < std::size(kNames) ? kNames[at] : "?") << ": \"" << line.text << "\"";
}

inline LogLine R(std::string text) { return {LogTarget::Router, std::move(text)}; }
inline LogLine M(std::string text) { return {LogTarget::Main, std::move(text)}; }

// ---- control writes, compared as readable strings ----

inline std::string WriteText(int dialog, int id, const std::string& what) {
  return std::to_string(dialog) + "/" + std::to_string(id) + " " + what;
}
inline std::string Text(int dialog, int id, const std::string& text) {
  return WriteText(dialog, id, "text \"" + text + "\"");
}
inline std::string Sel(int dialog, int id, int index) {
  return WriteText(dialog, id, "select " + std::to_string(index));
}
inline std::string Ip(int dialog, int id, const std::string& address) {
  return WriteText(dialog, id, "ip " + address);
}
inline std::string Check(int dialog, int id, bool checked) {
  return WriteText(dialog, id, std::string("check ") + (checked ? "1" : "0"));
}

inline std::string Describe(const ControlWrite& w) {
  switch (w.kind) {
    case ControlWrite::Text: return Text(w.dialog, w.id, w.text);
    case ControlWrite::Select: return Sel(w.dialog, w.id, int(w.value));
    case ControlWrite::Check: return Check(w.dialog, w.id, w.value != 0);
    case ControlWrite::Ip: {
      const auto a = uint32_t(w.value);
      return Ip(w.dialog, w.id,
                Format("%u.%u.%u.%u", a >> 24, (a >> 16) & 255, (a >> 8) & 255, a & 255));
    }
  }
  return "?";
}

inline std::vector<std::string> Described(const RecordingControls& controls) {
  std::vector<std::string> out;
  for (const ControlWrite& w : controls.Writes()) out.push_back(Describe(w));
  return out;
}

// ---- the child dialogs' open flags ----

enum OpenDialog : int { kNoneOpen = 0, kParamOpen = 1, kCalibOpen = 2, kFactoryOpen = 4 };

// Sets the open flags for a scope and clears them again.
class OpenDialogs {
 public:
  explicit OpenDialogs(int open) {
    g_bParamDlgOpen.store(open & kParamOpen ? 1 : 0);
    g_bCalibDlgOpen.store(open & kCalibOpen ? 1 : 0);
    g_bFactoryDlgOpen.store(open & kFactoryOpen ? 1 : 0);
  }
  ~OpenDialogs() {
    g_bParamDlgOpen.store(0);
    g_bCalibDlgOpen.store(0);
    g_bFactoryDlgOpen.store(0);
  }
  OpenDialogs(const OpenDialogs&) = delete;
  OpenDialogs& operator=(const OpenDialogs&) = delete;
};

// ---- the shared device settings ----

// Fills every shared setting with a value no test writes, and after a decode lists
// the ones that changed as "name=value" (floats with two decimals). Restores the
// values it found when it goes.
class SettingsProbe {
 public:
  SettingsProbe() {
    AddAtomic("g_byProtocolType", g_byProtocolType);
    AddAtomic("g_nDataProtocol", g_nDataProtocol);
    AddAtomic("g_byTransferMode", g_byTransferMode);
    AddAtomic("g_nUploadInterval", g_nUploadInterval);
    AddAtomic("g_fScanStart", g_fScanStart);
    AddAtomic("g_fScanEnd", g_fScanEnd);
    AddAtomic("g_byTimestampEnable", g_byTimestampEnable);
    AddAtomic("g_byReportChannel", g_byReportChannel);
    entries_.push_back({"g_DeviceIp", [] { return g_DeviceIp.Text(); },
                        [](bool sentinel, uint32_t& saved) {
                          if (sentinel) {
                            saved = g_DeviceIp.Load();
                            g_DeviceIp.Store(0xEEEEEEEEu);
                          } else {
                            g_DeviceIp.Store(saved);
                          }
                        },
                        0, {}});
    AddAtomic("g_nDevicePort", g_nDevicePort);
    AddAtomic("g_nDebugSerialBaud", g_nDebugSerialBaud);
    AddAtomic("g_nDataSerialBaud", g_nDataSerialBaud);
    AddAtomic("g_byCanBaud", g_byCanBaud);
    AddAtomic("g_nCanSendId", g_nCanSendId);
    AddAtomic("g_nCanRecvId", g_nCanRecvId);
    AddAtomic("g_byPulseWidth", g_byPulseWidth);
    AddAtomic("g_byTriggerMode", g_byTriggerMode);
    AddAtomic("g_bySendEnable", g_bySendEnable);
    AddAtomic("g_wBaseAngle", g_wBaseAngle);
    AddAtomic("g_byReceiveEnable", g_byReceiveEnable);
    for (int i = 0; i < 4; ++i) AddAtomic("g_nInherentDist[" + std::to_string(i) + "]", g_nInherentDist[i]);
    AddAtomic("g_nInherentErrTemp", g_nInherentErrTemp);
    AddAtomic("g_nBaseTemp", g_nBaseTemp);
    AddAtomic("g_nBaseVoltage", g_nBaseVoltage);
    AddAtomic("g_byPulseComp", g_byPulseComp);
    AddAtomic("g_byTempComp", g_byTempComp);
    AddAtomic("g_byAutoHeat", g_byAutoHeat);
    AddAtomic("g_nHeatStartTemp", g_nHeatStartTemp);
    AddAtomic("g_nHeatStopTemp", g_nHeatStopTemp);
    AddAtomic("g_byEchoMode", g_byEchoMode);
    for (int i = 0; i < 4; ++i) AddAtomic("g_nInherentPulse[" + std::to_string(i) + "]", g_nInherentPulse[i]);
    AddAtomic("g_byMotorAutoAdjust", g_byMotorAutoAdjust);
    for (Entry& e : entries_) {
      e.swap(true, e.saved);
      e.sentinelText = e.render();
    }
  }
  ~SettingsProbe() {
    for (Entry& e : entries_) e.swap(false, e.saved);
  }
  SettingsProbe(const SettingsProbe&) = delete;
  SettingsProbe& operator=(const SettingsProbe&) = delete;

  // "name=value" for every setting that no longer holds its sentinel, sorted.
  std::vector<std::string> Changed() const {
    std::vector<std::string> out;
    for (const Entry& e : entries_) {
      const std::string now = e.render();
      if (now != e.sentinelText) out.push_back(e.name + "=" + now);
    }
    std::sort(out.begin(), out.end());
    return out;
  }

 private:
  struct Entry {
    std::string name;
    std::function<std::string()> render;
    std::function<void(bool, uint32_t&)> swap;  // true: save and set the sentinel; false: restore
    uint32_t saved = 0;
    std::string sentinelText;
  };

  template <typename T>
  static std::string Render(T v) {
    if constexpr (std::is_floating_point_v<T>) {
      return Format("%.2f", double(v));
    } else {
      return std::to_string(+v);
    }
  }

  template <typename T>
  void AddAtomic(std::string name, std::atomic<T>& a) {
    entries_.push_back({std::move(name), [&a] { return Render(a.load()); },
                        [&a](bool sentinel, uint32_t& saved) {
                          if (sentinel) {
                            const T old = a.load();
                            std::memcpy(&saved, &old, sizeof(T));
                            a.store(Sentinel<T>());
                          } else {
                            T old;
                            std::memcpy(&old, &saved, sizeof(T));
                            a.store(old);
                          }
                        },
                        0, {}});
  }

  template <typename T>
  static T Sentinel() {
    if constexpr (std::is_floating_point_v<T>) {
      return T(-777.77);
    } else if constexpr (sizeof(T) == 1) {
      return T(0xEE);
    } else if constexpr (sizeof(T) == 2) {
      return T(0xEEEE);
    } else {
      return T(0xEEEEEEEEu);
    }
  }

  std::vector<Entry> entries_;
};

// ---- a table of cases ----

// Decoders' pauses cut to nothing.
inline void NoPause(std::chrono::milliseconds) {}

// One reply and everything it must produce: the log lines with their targets in
// order, the control writes that reach the dialogs in order, and the shared settings
// it changes (sorted names, "name=value").
struct ReplyCase {
  const char* name;
  uint8_t cmd;
  uint8_t sub;
  const char* payload;  // hex
  int open;             // OpenDialog bits
  std::vector<LogLine> log;
  std::vector<std::string> controls = {};
  std::vector<std::string> settings = {};
};

// What decoding one reply produced: its log lines, its control writes and the shared
// settings it changed (as SettingsProbe lists them).
struct ReplyEffects {
  std::vector<LogLine> log;
  std::vector<std::string> controls;
  std::vector<std::string> settings;
};

inline ReplyEffects DecodeForEffects(const Reply& reply, int openDialogs) {
  SettingsProbe probe;
  OpenDialogs open(openDialogs);
  RecordingLog log;
  RecordingControls controls;
  ReplyContext ctx(log, controls);
  ctx.pause = NoPause;
  DecodeReply(reply, ctx);
  return {log.Lines(), Described(controls), probe.Changed()};
}

inline void ExpectReplyCase(const ReplyCase& c) {
  SCOPED_TRACE(c.name);
  const ReplyEffects e = DecodeForEffects(MakeReply(c.cmd, c.sub, c.payload), c.open);
  EXPECT_EQ(e.log, c.log);
  EXPECT_EQ(e.controls, c.controls);
  std::vector<std::string> settings = c.settings;
  std::sort(settings.begin(), settings.end());
  EXPECT_EQ(e.settings, settings);
}

// A reply of fixed fields with exactly those fields as its payload.
struct FieldsReply {
  const char* name;
  uint8_t cmd;
  uint8_t sub;
  const char* payload;  // hex
  int open = kNoneOpen;
};

// Whole, the reply shows something; cut short by any number of bytes, it shows nothing
// and changes no setting: a missing field is not shown as 0.
inline void ExpectCutRepliesShowNothing(const FieldsReply& r) {
  const std::vector<uint8_t> whole = Hex(r.payload);
  for (std::size_t n = 0; n <= whole.size(); ++n) {
    SCOPED_TRACE(std::string(r.name) + ", " + std::to_string(n) + " of " + std::to_string(whole.size()) + " bytes");
    std::vector<uint8_t> frame(n + kFrameOverhead);
    uint32_t len = 0;
    ASSERT_EQ(BuildFrame(r.cmd, r.sub, whole.data(), uint32_t(n), frame.data(), &len), 0);
    frame.resize(len);
    const ReplyEffects e = DecodeForEffects(Reply{frame}, r.open);
    const bool shown = !e.log.empty() || !e.controls.empty() || !e.settings.empty();
    EXPECT_EQ(shown, n == whole.size());
  }
}

// ---- the real command-reply thread ----

// A dispatcher and a command-reply thread over buffers of their own. Frames sent to
// it are dispatched as a receiver would; Stop() returns once every reply is decoded.
class ReplyThreadRig {
 public:
  ReplyThreadRig()
      : queue_(std::make_shared<ManualResetEvent>(true)),
        dispatcher_(DispatchTargets{&queue_, &ring_, &status_, &diag_, &updateResult_, &dataProtocol_, &saveWave_,
                                    &paramOpen_}),
        ctx_(log, controls),
        thread_(queue_, ctx_, run_, CommandReplyThread::Options{std::chrono::milliseconds(0), DecodeReply}) {
    ctx_.pause = NoPause;
    thread_.Start();
  }
  ~ReplyThreadRig() { thread_.Stop(); }

  void Send(uint8_t cmd, uint8_t sub, const std::string& payloadHex) {
    const std::vector<uint8_t> frame = MakeFrame(cmd, sub, payloadHex);
    dispatcher_.DispatchFrame(frame.data(), frame.size(), FrameKind::Own);
  }
  // Decodes what is queued, then ends the thread (its exit line is the last one).
  void Stop() { thread_.Stop(); }
  ReplyContext& Context() { return ctx_; }

  RecordingLog log;
  RecordingControls controls;

 private:
  ReplyQueue queue_;
  FrameRing ring_;
  FrameCopy status_, diag_;
  std::atomic<uint8_t> updateResult_{0};
  std::atomic<int> dataProtocol_{0}, saveWave_{0}, paramOpen_{0}, run_{0};
  FrameDispatcher dispatcher_;
  ReplyContext ctx_;
  CommandReplyThread thread_;
};

}  // namespace vesko::test
