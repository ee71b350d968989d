// Where worker threads write log text. The UI implements it; tests record it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace vesko {

// The three places a line can go.
enum class LogTarget {
  Router,  // the open child dialog's pane (parameter, calibration, factory test), else the main pane
  Main,    // always the main dialog's pane
  Zone,    // the zone editor's pane
  // A child dialog's own pane, whatever else is open (its own command buttons' lines).
  Param,    // the parameter dialog's pane
  Calib,    // the error-calibration dialog's pane
  Factory,  // the factory-test dialog's pane
};

// The own-pane target of a dialog: Param, Calib, Factory or Zone for those dialogs,
// Main for every other.
LogTarget OwnPaneTarget(int dialog);

class LogSink {
 public:
  virtual ~LogSink() = default;
  // Appends the text as it is: no time stamp, no line break of its own. Safe from any thread;
  // lines written by one thread keep their order.
  virtual void Write(LogTarget target, std::string text) = 0;
  // Empties the target's pane, in order with the text written before and after it (the
  // scan dump's periodic clear). A pane that is not there is left alone: the clear never
  // falls back to another pane. Sinks without panes ignore it.
  virtual void ClearPane(LogTarget target) {}
};

// Caption, then each byte as "%2.2x ", then "\n".
std::string FormatHexLog(const std::string& caption, const uint8_t* bytes, std::size_t count);

// printf-style formatting into a string.
std::string Format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// A sink that throws everything away.
class NullLogSink : public LogSink {
 public:
  void Write(LogTarget, std::string) override {}
};

}  // namespace vesko

namespace vesko {
// The log every part of the process writes to; the UI installs its router at start-up
// (until then, and after shutdown, text is dropped).
LogSink& AppLog();
void SetAppLog(LogSink* sink);
}  // namespace vesko
