// How handlers read the main window's inputs at the moment they need them. The window
// implements it over its widgets; tests fill a table. Readers that worker threads use
// must answer from any thread (the window keeps such states in atomics).
#pragma once

#include <cstdint>
#include <string>

namespace vesko {

class ControlReader {
 public:
  virtual ~ControlReader() = default;
  // The text of an edit (UTF-8); empty for an unknown control.
  virtual std::string Text(int id) const = 0;
  // The selected entry of a drop-down list; -1 when none is chosen.
  virtual int SelectedIndex(int id) const = 0;
  // A check box ticked or a radio button selected.
  virtual bool IsChecked(int id) const = 0;
  // An IP-address control's four fields, first field in the top byte.
  virtual uint32_t IpAddress(int id) const = 0;
};

}  // namespace vesko
