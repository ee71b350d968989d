// The lines of the command input ("--commands"): cutting the bytes read into lines and
// reading a line as a command. No Qt here; CommandInput carries the commands out.
//
//   click ID          a click on control ID of the main window
//   click DIALOG ID   a click on control ID of the open dialog made from template DIALOG
//
// IDs are decimal, 1 to 65535; words are separated by blanks, a line may end in CR LF.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace vesko {

struct ClickCommand {
  int dialog = 0;  // the template of the dialog; 0 for the main window
  int control = 0;
};

// The command of one line (without its newline); nothing when it is none. blank is set
// for a line of blanks only, which is no command but no error either.
std::optional<ClickCommand> ParseCommandLine(std::string_view line, bool* blank = nullptr);

// Cuts the bytes read, in pieces of any size, into lines.
class CommandLineCutter {
 public:
  // Longest line taken; a longer one is refused and passed over up to its newline.
  static constexpr std::size_t kMaxLine = 1024;

  // line gets each line without its newline and a CR before it; tooLong is called once
  // for each line that was refused.
  CommandLineCutter(std::function<void(std::string line)> line, std::function<void()> tooLong);

  void Take(const char* data, std::size_t n);
  // The end of the input: a last line without its newline still counts.
  void End();

 private:
  void Line(std::string line);

  std::function<void(std::string)> line_;
  std::function<void()> tooLong_;
  std::string partial_;  // the start of a line whose newline has not come
  bool overlong_ = false;  // passing over the rest of a line that was too long
};

}  // namespace vesko
