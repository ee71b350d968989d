// Helpers over the shared recording sinks for the link's tests.
#pragma once

#include <chrono>
#include <string>
#include <thread>

#include "tests/core/RecordingSinks.h"

namespace vesko::sensor {

using test::RecordingControls;
using test::RecordingLog;

// Everything logged, in order, as one text.
inline std::string Text(const RecordingLog& log) {
  std::string all;
  for (const auto& line : log.Lines()) all += line.text;
  return all;
}

// How often the piece occurs in the log.
inline std::size_t Count(const RecordingLog& log, const std::string& piece) {
  const std::string all = Text(log);
  std::size_t n = 0;
  for (std::size_t at = all.find(piece); at != std::string::npos; at = all.find(piece, at + piece.size())) ++n;
  return n;
}

// The last write to a control (kind Text with empty text when there was none).
inline test::ControlWrite LastWrite(const RecordingControls& controls, int dialog, int id) {
  const auto writes = controls.Writes();
  for (auto it = writes.rbegin(); it != writes.rend(); ++it)
    if (it->dialog == dialog && it->id == id) return *it;
  return {test::ControlWrite::Text, dialog, id, "", 0};
}

// Polls the condition every millisecond until it holds or the time is up.
template <typename Pred>
bool Eventually(Pred pred, std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (!pred()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// Sends until the link stays full: eight sends in a row that fail (each after its
// bound). A first failure alone is not enough: after the peer stops reading, its
// window still opens now and then for a while (delayed acknowledgements).
template <typename Send>
bool FillUntilStuck(Send send, int limit = 20000) {
  constexpr int kInARow = 8;
  int failures = 0;
  for (int i = 0; i < limit && failures < kInARow; ++i) failures = send() == 0 ? 0 : failures + 1;
  return failures == kInARow;
}

}  // namespace vesko::sensor
