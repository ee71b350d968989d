// The main window as window tests start it: no reply pause, no serial ports, discovery
// that only ever talks to this machine, and a process exit that fails the test; and
// message boxes answered by script.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "console/VeskoDlg.h"
#include "link/Discovery.h"
#include "platform/ui/UiServices.h"

namespace vesko::test {

// One for the process: the main window starts and shuts it down with itself.
inline Discovery& LoopbackDiscovery() {
  static Discovery d(nullptr, nullptr, [] {
    Discovery::Options o;
    o.destination = "127.0.0.1";
    o.bindAddress = "127.0.0.1";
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

// Message boxes answered by script for the object's life.
struct ScriptedBoxes {
  ScriptedUi ui;
  ScriptedBoxes() { SetAppUi(&ui); }
  ~ScriptedBoxes() { SetAppUi(nullptr); }
};

}  // namespace vesko::test
