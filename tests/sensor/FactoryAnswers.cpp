/*
 * Installs the factory-test dialog's answers on a test sensor, shaped by the options; each reply
 * goes through SetReply, so it carries the request's command plus 0x10 and the same sub-command.
 */
#include "tests/sensor/FactoryAnswers.h"

namespace vesko::sensor {

void InstallFactoryAnswers(TestSensor& sensor, FactoryAnswerOptions o) {
  for (uint8_t sub = 0x01; sub <= 0x0B; ++sub) {
    if (o.silent.count(sub)) {
      // No frames: the request is still recorded but never answered.
      sensor.SetAnswer(0xE1, sub, [](const Bytes&) { return std::vector<Bytes>{}; });
      continue;
    }
    const uint8_t status = sub >= 0x03 && sub <= 0x0A ? o.checkStatus : o.setStatus;
    sensor.SetReply(0xE1, sub, {status});
  }
  sensor.SetReply(0xE2, 0x0B, {o.selfCheck});
  sensor.SetReply(0xCD, 0x00, {o.setStatus});
  if (o.faultLog) {
    sensor.SetReply(0xCD, 0x01, *o.faultLog);
    return;
  }
  // Two restarts and one fault: code 1 (something in the way) over 90 / 2 degrees.
  Bytes log;
  for (uint32_t v : {2u, 1u, 1u, 90u}) PutBe32(log, v);
  sensor.SetReply(0xCD, 0x01, log);
}

}  // namespace vesko::sensor
