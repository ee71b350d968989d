// Every window of the program, by its template, for the tests that go over them all.
#pragma once

#include <vector>

#include "console/AboutDlg.h"
#include "console/MainDialogTemplate.h"
#include "dialogs/calib/AccuracyCalibrate.h"
#include "dialogs/factory/FactoryTest.h"
#include "dialogs/param/LaserParamTemplate.h"
#include "dialogs/update/SoftUpdateTemplate.h"
#include "dialogs/wireless/DealWireConfig.h"
#include "zones/ZoneDialogTemplate.h"

namespace vesko::test {

struct Window {
  const char* name;
  DialogTemplate tpl;
};

inline std::vector<Window> EveryWindow() {
  return {{"main", MainDialogTemplate()},         {"about", AboutTemplate()},
          {"parameter", LaserParamTemplate()},    {"factory test", FactoryTestTemplate()},
          {"calibration", CalibTemplate()},       {"upgrade", SoftUpdateTemplate()},
          {"wireless", WireConfigTemplate()},     {"zone editor", zones::ZoneDialogTemplate()}};
}

}  // namespace vesko::test
