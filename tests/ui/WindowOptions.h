// Main-window options for tests: no reply pause, a serial-port tree that is not there
// (or the given one), discovery that only talks to this machine, and a process exit
// that fails the test instead.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "console/VeskoDlg.h"
#include "link/Discovery.h"

namespace vesko::test {

inline Discovery& LoopbackDiscovery() {
  static Discovery d(nullptr, nullptr, [] {
    Discovery::Options o;
    o.destination = "127.0.0.1";
    return o;
  }());
  return d;
}

inline CVeskoDlg::Options FastWindow(const std::string& sysRoot = "/nonexistent-sys") {
  CVeskoDlg::Options o;
  o.replyPause = std::chrono::milliseconds(0);
  o.sysRoot = sysRoot;
  o.discovery = &LoopbackDiscovery();
  o.exitProcess = [](int code) { ADD_FAILURE() << "process exit " << code; };
  return o;
}

}  // namespace vesko::test
