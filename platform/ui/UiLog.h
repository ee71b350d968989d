// The log of the console: text from any thread into the log panes.
//
// Every write joins one queue, which the GUI thread empties (one drain for many
// writes). So one thread's writes keep their order and one write is never split by
// another. On the GUI thread a write first appends what is queued, then itself, at
// once. The pane is chosen when the text is written:
//   LogTarget::Main    main dialog, pane 1005
//   LogTarget::Router  the pane of RoutedLogDialog() (parameter, calibration, factory
//                      test dialog if one is open, else the main dialog)
//   LogTarget::Zone    zone editor, pane 1429
//   LogTarget::Param, Calib, Factory   that child dialog's own pane (1138, 1275, 1304)
// A pane whose dialog has closed by the time the text is drained gets no text: it goes
// to the main pane instead; with no main dialog either, it is dropped. A pane clear
// (ClearPane) joins the same queue, so it empties the pane exactly between the text
// written before it and the text written after; it never falls back to another pane.
//
// A drain appends all the text queued for one pane in one go, and text that a clear
// later in the same drain would empty again is never appended. Bulk text (the scan
// dump: a few kilobytes per scan, 50 times a second) is appended in batches: when that
// much waits and the last drain was less than the batch interval ago, the drain waits
// for the rest of the interval, so several scans go in with one append, one layout and
// one repaint. Short lines after a drained batch are appended at once.
//
// Panes are the rich edits of open dialogs (found by dialog id and control id); each
// keeps its last lines (PaneLimits) and scrolls to the bottom after every append.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/LogSink.h"

namespace vesko {

// Written into the main pane at start-up and after "清列表框".
inline constexpr const char* kLogBanner =
    "-------------------------北京澜拓维科技有限公司V1.0-------------------------\n\n";

class UiLogSink : public LogSink {
 public:
  // Text waiting for the GUI thread is capped (bytes); past it the oldest waiting text
  // is dropped and a note says how much. A pane keeps far less than this anyway.
  static constexpr std::size_t kMaxPending = 16u << 20;

  struct Options {
    std::size_t batchBytes = 4096;                  // waiting text that counts as bulk
    std::chrono::milliseconds batchInterval{200};  // least time between two bulk drains
    // The clock the interval is measured by; empty: the steady clock.
    std::function<std::chrono::steady_clock::time_point()> now;
  };

  UiLogSink() : UiLogSink(Options{}) {}
  explicit UiLogSink(Options options);
  void Write(LogTarget target, std::string text) override;
  void ClearPane(LogTarget target) override;
  // Text for one pane of one dialog (the child dialogs' own appends).
  void WriteTo(int dialog, int pane, std::string text);
  // Appends everything queued now. GUI thread.
  void Flush();
  // Bytes waiting for the GUI thread.
  std::size_t Pending() const;

 private:
  struct Line {
    int dialog;
    int pane;
    std::string text;
    bool clear = false;  // empties the pane instead
  };
  struct State {
    mutable std::mutex mutex;
    std::deque<Line> queue;
    std::size_t bytes = 0;
    std::size_t dropped = 0;
    bool drainPosted = false;
    bool draining = false;  // GUI thread only
    Options options;
    // GUI thread only; none before the first drain, so the first text never waits.
    std::optional<std::chrono::steady_clock::time_point> lastDrain;
  };
  void Enqueue(Line line);
  static std::chrono::steady_clock::time_point Now(const State& state);
  static void DrainWhenDue(const std::shared_ptr<State>& state);
  static void Drain(State& state);
  std::shared_ptr<State> state_;
};

// The log sink of the console; install it with SetAppLog(&UiLog()). Never destroyed.
UiLogSink& UiLog();

// The console's log calls (any thread), through AppLog().
void AppendLog(std::string text);  // main pane
void AppendHexLog(const std::string& caption, const uint8_t* bytes, int count);
void OutputLog(std::string text);  // routed
void OutputHexLog(const std::string& caption, const uint8_t* bytes, int count);

// Empties a pane, then appends the text if any; what was queued for the pane before is
// appended first, so it goes too. GUI thread.
void ClearLogPane(int dialog, int pane, std::string_view then = {});
// Sets a dialog's pane up as a showing starts: empties it and appends the banner. Text
// still queued for the pane is left queued and follows the banner: the dialog counts as
// open, and is logged into, from before its set-up runs, and emptying the pane must not
// take such a line with it. GUI thread.
void StartLogPane(int dialog, int pane, std::string_view banner);

}  // namespace vesko
