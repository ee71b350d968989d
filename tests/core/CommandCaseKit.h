// Command rows run against a table of cases: {button, inputs, send result} -> {frame
// bytes, lines in the dialog's pane, stored values, discoveries started}.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "link/Commands.h"
#include "tests/core/FakeControls.h"
#include "tests/core/RecordingSinks.h"
#include "tests/core/TestHex.h"

namespace vesko::test {

struct Stored {
  const void* target;
  int64_t value;
  bool operator==(const Stored&) const = default;
};

struct Inputs {
  std::map<int, std::string> texts = {};
  std::map<int, int> selections = {};
  std::set<int> ticked = {};
  std::map<int, uint32_t> addresses = {};
};

struct Case {
  const char* name;
  int button;
  Inputs inputs;
  int sendResult;                // what the fake link answers
  std::string frame;             // hex; empty when nothing may be sent
  std::vector<std::string> log;  // the dialog's pane, in order
  std::vector<Stored> stores = {};
  int discoveries = 0;           // fresh UDP discoveries started
};

inline const LocalDateTime kClock{2021, 5, 6, 14, 3, 9};

// Runs the case's row out of the rows; everything must be logged to `pane`.
inline void RunCase(const Case& c, std::span<const CommandRow> rows, int dialog = kMainDlg,
             LogTarget pane = LogTarget::Main) {
  SCOPED_TRACE(c.name);
  FakeControls inputs;
  inputs.texts = c.inputs.texts;
  inputs.selections = c.inputs.selections;
  inputs.ticked = c.inputs.ticked;
  inputs.addresses = c.inputs.addresses;
  RecordingLog log;
  std::vector<std::vector<uint8_t>> sent;
  std::vector<Stored> stores;
  int discoveries = 0;
  CommandEnv env{log, inputs, [&](const uint8_t* p, uint32_t n) {
                   sent.emplace_back(p, p + n);
                   return c.sendResult;
                 }, pane};
  env.store = [&](const StoredValue& s, int64_t v) { stores.push_back({s.Target(), v}); };
  env.clock = [] { return kClock; };
  env.startDiscovery = [&] { ++discoveries; };

  const CommandRow* row = FindCommand(rows, dialog, c.button);
  ASSERT_NE(row, nullptr);
  RunCommand(*row, env);

  if (c.frame.empty()) {
    EXPECT_TRUE(sent.empty());
  } else {
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(ToHex(sent[0]), ToHex(Hex(c.frame)));
  }
  std::vector<LogLine> want;
  for (const std::string& line : c.log) want.push_back({pane, line});
  EXPECT_EQ(log.Lines(), want);
  EXPECT_EQ(stores, c.stores);
  EXPECT_EQ(discoveries, c.discoveries);
}

}  // namespace vesko::test
