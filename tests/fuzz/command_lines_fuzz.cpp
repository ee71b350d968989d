// The command input's bytes in reads of any size: the lines cut are those of the whole
// input split at its newlines (a CR before the newline dropped, a last line without one
// kept), each line longer than the limit refused once instead; and every command read
// from a line names ids in range and is read the same again from its own plain text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "console/CommandLines.h"
#include "tests/fuzz/FuzzChunks.h"

namespace {

// "L" and the line, or "!" for a refused one.
std::vector<std::string> Expected(std::string_view input) {
  std::vector<std::string> out;
  while (!input.empty()) {
    const std::size_t newline = input.find('\n');
    std::string_view line = input.substr(0, newline);
    input.remove_prefix(newline == std::string_view::npos ? input.size() : newline + 1);
    if (line.size() > vesko::CommandLineCutter::kMaxLine) {
      out.push_back("!");
      continue;
    }
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    out.push_back("L" + std::string(line));
  }
  return out;
}

void CheckCommand(const std::string& line) {
  bool blank = false;
  const auto command = vesko::ParseCommandLine(line, &blank);
  if (blank != (line.find_first_not_of(" \t\r") == std::string::npos)) std::abort();
  if (!command) return;
  if (blank || command->control < 1 || command->control > 65535 || command->dialog < 0 || command->dialog > 65535)
    std::abort();
  const std::string plain = "click " + (command->dialog ? std::to_string(command->dialog) + " " : std::string()) +
                            std::to_string(command->control);
  const auto again = vesko::ParseCommandLine(plain);
  if (!again || again->dialog != command->dialog || again->control != command->control) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vesko;
  const fuzz::Chunks chunks = fuzz::Split(data, size);
  std::vector<std::string> got;
  CommandLineCutter cutter([&](std::string line) { got.push_back("L" + line); }, [&] { got.push_back("!"); });
  fuzz::ForEachChunk(chunks, [&](const uint8_t* p, std::size_t n) {
    // Exactly the read's bytes: a read past them is a fault the sanitizer reports.
    const std::vector<char> read(p, p + n);
    cutter.Take(read.data(), read.size());
  });
  cutter.End();
  const std::string_view input(reinterpret_cast<const char*>(chunks.data), chunks.size);
  if (got != Expected(input)) std::abort();
  for (const std::string& line : got)
    if (line[0] == 'L') CheckCommand(line.substr(1));
  return 0;
}
