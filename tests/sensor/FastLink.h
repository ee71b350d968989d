// Network-link waits short enough for tests against the test sensor on 127.0.0.1.
#pragma once

#include "link/NetLink.h"

namespace vesko::sensor {

inline NetLink::Options FastNetLinkOptions() {
  using namespace std::chrono_literals;
  NetLink::Options o;
  o.connectWait = 40ms;
  o.upPause = 2ms;
  o.cyclePause = 2ms;
  o.debugWait = 5ms;
  o.recvPause = 0ms;
  o.sendWait = 500ms;
  return o;
}

}  // namespace vesko::sensor
