// The test sensor as a program, for pointing the real console at it by hand:
//   test_sensor_app [--debug-port N] [--data-port N] [--rate HZ] [--points N]
//                   [--protocol own|sick-binary|sick-text] [--pty] [--moving NOISE]
// It listens on 127.0.0.1 only, streams scans at the rate on the data port (with --pty
// on the pseudo-terminal instead), the same scan every time or, with --moving, scans of
// a room that move as a real sensor's do with up to +-NOISE cm per point; it answers queries (the factory checks too), takes
// firmware updates, and runs until interrupted.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "tests/sensor/FactoryAnswers.h"
#include "tests/sensor/TestSensor.h"
#include "tests/sensor/UpdateMode.h"
#include "tests/sensor/ZoneAnswers.h"

namespace {
volatile std::sig_atomic_t g_stop = 0;
void OnSignal(int) { g_stop = 1; }

int Usage(const char* self) {
  std::fprintf(stderr,
               "usage: %s [--debug-port N] [--data-port N] [--rate HZ] [--points N]\n"
               "          [--protocol own|sick-binary|sick-text] [--pty] [--moving NOISE]\n",
               self);
  return 2;
}
}  // namespace

int main(int argc, char** argv) {
  using namespace vesko::sensor;
  int debugPort = 4002, dataPort = 4001, points = 541;
  double rate = 25;
  StreamKind kind = StreamKind::Own;
  bool pty = false;
  ScanMotion motion;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const bool hasValue = i + 1 < argc;
    if (a == "--debug-port" && hasValue) {
      debugPort = std::atoi(argv[++i]);
    } else if (a == "--data-port" && hasValue) {
      dataPort = std::atoi(argv[++i]);
    } else if (a == "--rate" && hasValue) {
      rate = std::atof(argv[++i]);
    } else if (a == "--points" && hasValue) {
      points = std::atoi(argv[++i]);
    } else if (a == "--protocol" && hasValue) {
      const std::string p = argv[++i];
      if (p == "own") {
        kind = StreamKind::Own;
      } else if (p == "sick-binary") {
        kind = StreamKind::SickBinary;
      } else if (p == "sick-text") {
        kind = StreamKind::SickText;
      } else {
        return Usage(argv[0]);
      }
    } else if (a == "--moving" && hasValue) {
      motion.moving = true;
      motion.noise = std::atoi(argv[++i]);
      if (motion.noise < 0 || motion.noise > 1000) return Usage(argv[0]);
    } else if (a == "--pty") {
      pty = true;
    } else {
      return Usage(argv[0]);
    }
  }
  if (points < 1 || points > 4096 || rate < 0 || debugPort < 0 || dataPort < 0 || debugPort > 65535 || dataPort > 65535)
    return Usage(argv[0]);

  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  TestSensor sensor;
  InstallZoneAnswers(sensor);
  InstallFactoryAnswers(sensor);
  UpdateMode update(sensor);  // firmware images are taken and reported written
  if (!sensor.StartTcp(debugPort, dataPort)) {
    std::fprintf(stderr, "cannot listen on 127.0.0.1:%d and :%d\n", debugPort, dataPort);
    return 1;
  }
  std::printf("debug port 127.0.0.1:%d, data port 127.0.0.1:%d\n", sensor.DebugPort(), sensor.DataPort());
  if (pty) {
    if (!sensor.StartPty()) {
      std::fprintf(stderr, "cannot open a pseudo-terminal\n");
      return 1;
    }
    std::printf("serial port %s\n", sensor.PtyPath().c_str());
  }
  sensor.Stream(pty ? Channel::Serial : Channel::Data, kind, rate, points, motion);
  std::fflush(stdout);
  while (!g_stop) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  std::printf("%llu scans sent\n", static_cast<unsigned long long>(sensor.Streamed()));
  return 0;
}
