// Pieces the reply families share: sets of sub-commands, the plain set replies, and
// the ways a decoded value is shown in a control.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>

#include "protocol/ReplyContext.h"
#include "protocol/Rings.h"

namespace vesko {

// A set of sub-command bytes.
class SubSet {
 public:
  constexpr SubSet(std::initializer_list<int> subs) {
    for (int s : subs) Add(s);
  }
  static constexpr SubSet Range(int first, int last) {
    SubSet set{};
    for (int s = first; s <= last; ++s) set.Add(s);
    return set;
  }
  constexpr bool Has(uint8_t sub) const { return (bits_[sub >> 6] >> (sub & 63)) & 1u; }

 private:
  constexpr void Add(int s) { bits_[(s & 255) >> 6] |= uint64_t(1) << (s & 63); }
  std::array<uint64_t, 4> bits_{};
};

// A command whose known sub-commands are all answered with the plain set result.
struct SetReplyRule {
  uint8_t cmd;
  SubSet subs;
  LogTarget resultTarget;  // where the set result goes
  const char* wrongText;   // logged through the router for any other sub-command
};

// Logs the set result for a known sub-command, else the rule's wrong text. True when
// the sensor reported success.
bool DecodeSetReply(const SetReplyRule& rule, const Reply& reply, ReplyContext& ctx);
// The rule for a command in a family's table, or null.
const SetReplyRule* FindSetRule(std::span<const SetReplyRule> rules, uint8_t cmd);

// Selects the entry of a drop-down list; a value that is not one of its entries
// leaves the list without a selection.
void SelectEntry(ReplyContext& ctx, int dialog, int id, int value);
// Number of entries of a drop-down list that replies write (0 for one not known).
int ComboEntries(int dialog, int id);

// An integer shown as "%d".
void ShowNumber(ReplyContext& ctx, int dialog, int id, long long value);

// The scan range (two signed 16-bit hundredths of a degree): stored in g_fScanStart and
// g_fScanEnd and shown in the main dialog's range edits as "%4.2f".
void ReadScanRange(PayloadReader& p, ReplyContext& ctx);

// A line chosen by a value (index into lines), or the fallback.
const char* LineForValue(std::span<const char* const> lines, long long value, const char* fallback);

// Main-dialog controls written by more than one family.
inline constexpr int kEditScanStart = 1385;
inline constexpr int kEditScanEnd = 1386;

}  // namespace vesko
