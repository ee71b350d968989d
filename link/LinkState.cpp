/*
 * Defines the shared link state with its start values: no link yet, serial listener off, both
 * network ports used.
 */
#include "link/LinkState.h"

namespace vesko {

std::atomic<int> g_nLinkState{kLinkStart};
std::atomic<int> g_nSerialBaud{115200};
std::atomic<int> g_bSerialListen{0};
GuardedText g_szDeviceIp{"192.168.0.111"};
std::atomic<int> g_nDebugPort{4002};
std::atomic<int> g_nDataPort{4001};
std::atomic<int> g_bUseDebugPort{1};
std::atomic<int> g_bUseDataPort{1};

}  // namespace vesko
