// Control states for tests: texts, selections, ticks and addresses by control id, and
// a log that keeps what was written to each target.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "console/ControlReader.h"
#include "platform/Controls.h"
#include "platform/LogSink.h"

namespace vesko::test {

class FakeControls : public ControlReader {
 public:
  std::map<int, std::string> texts;
  std::map<int, int> selections;
  std::set<int> ticked;
  std::map<int, uint32_t> addresses;

  std::string Text(int id) const override {
    auto it = texts.find(id);
    return it == texts.end() ? std::string() : it->second;
  }
  int SelectedIndex(int id) const override {
    auto it = selections.find(id);
    return it == selections.end() ? -1 : it->second;
  }
  bool IsChecked(int id) const override { return ticked.count(id) != 0; }
  uint32_t IpAddress(int id) const override {
    auto it = addresses.find(id);
    return it == addresses.end() ? 0 : it->second;
  }
  void Tick(int id, bool on) {
    if (on) ticked.insert(id);
    else ticked.erase(id);
  }
};

class RecordingLog : public LogSink {
 public:
  std::vector<std::pair<LogTarget, std::string>> lines;
  void Write(LogTarget target, std::string text) override { lines.emplace_back(target, std::move(text)); }
  std::vector<std::string> MainLines() const {
    std::vector<std::string> out;
    for (const auto& [target, text] : lines)
      if (target == LogTarget::Main) out.push_back(text);
    return out;
  }
};

class RecordingControlSink : public ControlSink {
 public:
  std::vector<std::pair<int, std::string>> texts;  // (control, text) in order
  void SetText(int, int id, std::string text) override { texts.emplace_back(id, std::move(text)); }
  void SelectIndex(int, int, int) override {}
  void SetIpAddress(int, int, uint32_t) override {}
  void SetCheck(int, int, bool) override {}
};

}  // namespace vesko::test
