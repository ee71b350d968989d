// The test sensor's detection zones: it keeps the zones it is sent and answers zone
// queries with them, one reply per zone (all zones: one per zone it holds).
#pragma once

#include "tests/sensor/TestSensor.h"

namespace vesko::sensor {

void InstallZoneAnswers(TestSensor& sensor);

}  // namespace vesko::sensor
