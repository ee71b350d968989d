// Stand-ins that record what the link writes, for tests.
#pragma once

#include <chrono>
#include <mutex>
#include <thread>
#include <string>
#include <utility>
#include <vector>

#include "platform/Controls.h"
#include "platform/LogSink.h"

namespace vesko::sensor {

class RecordingLog : public LogSink {
 public:
  void Write(LogTarget target, std::string text) override {
    std::lock_guard lock(m_);
    all_ += text;
    lines_.emplace_back(target, std::move(text));
  }
  std::string Text() const {
    std::lock_guard lock(m_);
    return all_;
  }
  std::vector<std::pair<LogTarget, std::string>> Lines() const {
    std::lock_guard lock(m_);
    return lines_;
  }
  std::size_t Count(const std::string& piece) const {
    const std::string all = Text();
    std::size_t n = 0;
    for (std::size_t at = all.find(piece); at != std::string::npos; at = all.find(piece, at + piece.size())) ++n;
    return n;
  }

 private:
  mutable std::mutex m_;
  std::string all_;
  std::vector<std::pair<LogTarget, std::string>> lines_;
};

// Keeps the last text written to each (dialog, id) and every write in order.
class RecordingControls : public ControlSink {
 public:
  void SetText(int dialog, int id, std::string text) override { Add(dialog, id, std::move(text)); }
  void SelectIndex(int dialog, int id, int index) override { Add(dialog, id, std::to_string(index)); }
  void SetIpAddress(int dialog, int id, uint32_t a) override {
    Add(dialog, id, std::to_string(a >> 24) + "." + std::to_string((a >> 16) & 255) + "." +
                        std::to_string((a >> 8) & 255) + "." + std::to_string(a & 255));
  }
  void SetCheck(int dialog, int id, bool checked) override { Add(dialog, id, checked ? "1" : "0"); }
  std::string Last(int dialog, int id) const {
    std::lock_guard lock(m_);
    for (auto it = writes_.rbegin(); it != writes_.rend(); ++it)
      if (it->dialog == dialog && it->id == id) return it->value;
    return {};
  }
  std::size_t Writes() const {
    std::lock_guard lock(m_);
    return writes_.size();
  }

 private:
  struct Write {
    int dialog, id;
    std::string value;
  };
  void Add(int dialog, int id, std::string value) {
    std::lock_guard lock(m_);
    writes_.push_back({dialog, id, std::move(value)});
  }
  mutable std::mutex m_;
  std::vector<Write> writes_;
};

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

}  // namespace vesko::sensor
