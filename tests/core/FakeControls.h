// Control states for tests: texts, selections, ticks and addresses by control id.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>

#include "platform/ControlReader.h"

namespace vesko::test {

// Answers the ControlReader's queries from four public collections keyed by control id, which a
// test fills before running the code under test. An id that was never set reads as empty text,
// selection -1, unticked or address 0. Tick adds or removes an id in `ticked`, so later IsChecked
// calls see the change.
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

}  // namespace vesko::test
