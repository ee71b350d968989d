// The inputs of a dialog as a ControlReader: reads come from the control store, so they
// answer from any thread.
#pragma once

#include "platform/ControlReader.h"
#include "platform/ui/Dialog.h"

namespace vesko {

class DialogControlReader : public ControlReader {
 public:
  explicit DialogControlReader(const Dialog& dlg) : dlg_(dlg) {}
  std::string Text(int id) const override { return dlg_.Text(id); }
  int SelectedIndex(int id) const override { return dlg_.Selected(id); }
  bool IsChecked(int id) const override { return dlg_.Checked(id); }
  uint32_t IpAddress(int id) const override { return dlg_.IpAddress(id); }

 private:
  const Dialog& dlg_;
};

}  // namespace vesko
