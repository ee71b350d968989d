// The test sensor's answers to the factory-test dialog: every 0xE1 command (relays and
// heater, factory defaults, the eight module checks, the self-check setting) with
// 0xF1 and the command's sub-command, the self-check query with 0xF2, the fault history
// with 0xDD.
#pragma once

#include <cstdint>
#include <optional>
#include <set>

#include "tests/sensor/TestSensor.h"

namespace vesko::sensor {

struct FactoryAnswerOptions {
  uint8_t checkStatus = 0;     // payload byte 0 of the check replies: 0 healthy
  uint8_t setStatus = 0;       // payload byte 0 of the other 0xE1 replies and of the clear: 0 done
  uint8_t selfCheck = 1;       // the self-check state the query reports
  std::set<uint8_t> silent;    // 0xE1 sub-commands left unanswered
  std::optional<Bytes> faultLog{};  // the fault history's payload; none: two restarts, one fault
};

void InstallFactoryAnswers(TestSensor& sensor, FactoryAnswerOptions options = {});

}  // namespace vesko::sensor
