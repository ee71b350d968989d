// Process-wide state shared by the receivers, the scan and command-reply threads and
// the console. Every piece guards itself (atomics, or the rings' own locks).
#pragma once

#include <atomic>
#include <cstdint>

#include "protocol/Rings.h"

namespace vesko {

extern FrameRing g_FrameRing;
extern RawChunkRing g_RawChunkRing;
extern ReplyQueue g_ReplyQueue;  // signals "m_CommandEvent"
extern FrameCopy g_StatusFrame;  // last DC frame
extern FrameCopy g_DiagFrame;    // last D5/2 frame

extern std::atomic<uint8_t> g_byUpdateResult;  // status of the last DA frame; 0: written to flash
extern std::atomic<uint8_t> g_byUpdateVerdict;  // status of the last DA/3 (verdict) frame alone
extern std::atomic<int> g_nDataProtocol;       // 0 own frames, 1 SICK binary, 2 SICK text
extern std::atomic<int> g_bSaveWave;           // waveform capture on

extern std::atomic<int> g_bCmdThreadRun;   // command-reply thread runs; also "a device is connected"
extern std::atomic<int> g_bWaveThreadRun;  // scan thread runs
extern std::atomic<int> g_bOneKeyRequest;  // 1 while a one-key factory test is requested or running

// Link types of g_nConnType.
enum ConnType : int { kConnNetwork = 0, kConnNetworkServer = 1, kConnSerial = 2, kConnWireless = 3 };
extern std::atomic<int> g_nConnType;  // picks the transport of SendFrame and the update tap

extern std::atomic<int> g_bUpdateSerialRx;  // serial listener feeds g_UpdateByteRing
extern std::atomic<int> g_bUpdateNetRx;     // debug-port receiver feeds g_UpdateByteRing
extern UpdateByteRing g_UpdateByteRing;

}  // namespace vesko
