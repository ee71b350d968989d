// The factory-test dialog's model: template 138 with its control ids, its sixteen
// frame buttons as command rows, and the one-key test that runs the eight module checks
// in a row, each waiting for the sensor's answer.
#pragma once

#include <array>
#include <chrono>
#include <functional>
#include <span>
#include <stop_token>
#include <string>

#include "link/Commands.h"
#include "platform/DialogTemplate.h"
#include "platform/Event.h"

namespace vesko {

namespace fac {
enum : int {
  kLog = 1304,
  kRadioZero = 1306,  // "置0"
  kRadioOne = 1307,   // "置1"
  kBtnOut1 = 1308,
  kBtnOut2 = 1309,
  kBtnHeating = 1310,
  kBtnExit = 1311,
  kBtnClearLog = 1312,
  kBtnFactoryReset = 1313,
  kBtnCheckMotor = 1314,
  kBtnCheckEmission = 1315,
  kBtnCheckReception = 1316,
  kBtnCheckInternalComm = 1317,
  kBtnCheckPld = 1318,
  kBtnCheckApd = 1319,
  kBtnCheckTemperature = 1320,
  kBtnCheckNetwork = 1321,
  kBtnOneKey = 1322,
  kBtnReadFaults = 1338,
  kBtnClearFaults = 1339,
  kComboSelfCheck = 1356,
  kBtnSetSelfCheck = 1358,
  kBtnQuerySelfCheck = 1359,
};
}  // namespace fac

inline constexpr const char* kFactoryBanner = "----------------激光头出厂测试界面---------------\n\n";
inline constexpr const char* kOneKeyDoneText = "一键测试完毕!!!!!\n";
inline constexpr const char* kOneKeyThreadFailedText = "一键测试线程启动失败！";

// Built once; the same object on every call.
const DialogTemplate& FactoryTestTemplate();

// The sixteen frame buttons, in the order of the dialog's message map.
std::span<const CommandRow> FactoryCommandRows();

// The one-key test's checks in their order: network, internal communication, PLD
// voltage, APD voltage, temperature, motor, emission, reception.
inline constexpr std::array<int, 8> kOneKeySteps = {
    fac::kBtnCheckNetwork, fac::kBtnCheckInternalComm, fac::kBtnCheckPld,   fac::kBtnCheckApd,
    fac::kBtnCheckTemperature, fac::kBtnCheckMotor,    fac::kBtnCheckEmission, fac::kBtnCheckReception};

struct OneKeyTest {
  // Runs a check as its button does: start line, frame, send line. False when the
  // check was not run (the dialog has begun to close): the run ends there.
  std::function<bool(int button)> runStep;
  // The dialog's own pane.
  std::function<void(std::string)> log;
  // "一键检测" enabled or not.
  std::function<void(bool)> enableButton = [](bool) {};
  // "Factory_Test_rs": set by the command-reply thread for each factory reply while a
  // run is requested.
  ManualResetEvent* answered = nullptr;
  std::chrono::milliseconds wait{2000};
};

// One run: for each check, the event reset, the check sent, its answer awaited. Ends
// quietly at the first check without an answer in time, at a check not run, or at the
// stop request (also in the middle of a wait); after all eight logs "一键测试完毕!!!!!\n".
// True when all eight were answered.
bool RunOneKeyTest(const OneKeyTest& test, std::stop_token stop);

// The one-key test thread of one showing: waits for the request (raised by "一键检测" with
// g_bOneKeyRequest), runs with the button disabled, then enables it and clears the
// request; ends at its stop request, leaving the request cleared.
void OneKeyTestThread(std::stop_token stop, ManualResetEvent& request, const OneKeyTest& test);

}  // namespace vesko
