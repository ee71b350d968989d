// The test sensor's wireless module: two devices in range (00 3A 05 12 34 and
// 00 3A 05 12 35), linking to one of them, unlinking, and the module's queries.
#pragma once

#include "tests/sensor/TestSensor.h"

namespace vesko::sensor {

void InstallWirelessAnswers(TestSensor& sensor);

}  // namespace vesko::sensor
