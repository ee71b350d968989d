/*
 * Words splits a line on spaces, tabs and CRs. ParseCommandLine accepts "click ID" or "click
 * DIALOG ID", where each id is 1 to 65535. CommandLineCutter keeps an unfinished line in partial_
 * across Take calls and hands each line to line_ at its newline. It refuses a line over kMaxLine
 * with one tooLong_ call and skips the rest of it. End flushes an unfinished last line.
 */
#include "console/CommandLines.h"

#include <cstring>
#include <utility>
#include <vector>

namespace vesko {
namespace {

// Because CR counts as a blank, "click 5\r" still splits into two words.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::vector<std::string_view> Words(std::string_view line) {
  std::vector<std::string_view> words;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && IsBlank(line[i])) ++i;
    const std::size_t start = i;
    while (i < line.size() && !IsBlank(line[i])) ++i;
    // Runs of blanks never give empty words: "  click  12 " gives {"click", "12"}.
    if (i > start) words.push_back(line.substr(start, i - start));
  }
  return words;
}

// A control or template id: decimal digits only, 1 to 65535.
std::optional<int> Id(std::string_view word) {
  // At most five digits keeps value at most 99999, so it cannot overflow int.
  if (word.empty() || word.size() > 5) return std::nullopt;
  int value = 0;
  for (char c : word) {
    if (c < '0' || c > '9') return std::nullopt;
    // Leading zeros are accepted: "00012" gives 12.
    value = value * 10 + (c - '0');
  }
  // "0" and "70000" are both rejected.
  if (value < 1 || value > 65535) return std::nullopt;
  return value;
}

}  // namespace

std::optional<ClickCommand> ParseCommandLine(std::string_view line, bool* blank) {
  const std::vector<std::string_view> words = Words(line);
  // blank is set before any other check, so "foo" is neither blank nor a command.
  if (blank) *blank = words.empty();
  if (words.size() < 2 || words.size() > 3 || words[0] != "click") return std::nullopt;
  ClickCommand command;
  // The id is always the last word, whether the line has two words or three.
  const std::optional<int> control = Id(words.back());
  if (!control) return std::nullopt;
  command.control = *control;
  // With two words, dialog stays 0, which means the main window.
  if (words.size() == 3) {
    const std::optional<int> dialog = Id(words[1]);
    if (!dialog) return std::nullopt;
    command.dialog = *dialog;
  }
  return command;
}

CommandLineCutter::CommandLineCutter(std::function<void(std::string)> line, std::function<void()> tooLong)
    : line_(std::move(line)), tooLong_(std::move(tooLong)) {}

void CommandLineCutter::Take(const char* data, std::size_t n) {
  while (n > 0) {
    const auto* newline = static_cast<const char*>(std::memchr(data, '\n', n));
    const std::size_t len = newline ? std::size_t(newline - data) : n;
    // The limit applies to the whole line so far. With 1000 bytes held, a 30-byte piece gives 1030
    // > 1024, so tooLong_ is called once and the line is refused. Exactly 1024 bytes, counting a
    // CR, passes.
    if (!overlong_ && partial_.size() + len > kMaxLine) {
      overlong_ = true;
      partial_.clear();
      tooLong_();
    }
    if (!overlong_) partial_.append(data, len);
    if (!newline) return;
    // An empty line still reaches line_ here; exchange leaves partial_ empty for the next line.
    if (!overlong_) Line(std::exchange(partial_, {}));
    // Skipping ends at the newline, so the next line starts fresh.
    overlong_ = false;
    // The extra byte skips the newline itself.
    data += len + 1;
    n -= len + 1;
  }
}

void CommandLineCutter::End() {
  // Drops an unfinished last line that was over-long, and emits nothing when no bytes are held.
  if (!overlong_ && !partial_.empty()) Line(std::exchange(partial_, {}));
}

void CommandLineCutter::Line(std::string line) {
  // Only one trailing CR is removed.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  line_(std::move(line));
}

}  // namespace vesko
