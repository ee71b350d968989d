/*
 * Defines the process-wide objects declared in Shared.h. Every flag and status starts at zero, and
 * the link type starts as network.
 */
#include "protocol/Shared.h"

namespace vesko {

FrameRing g_FrameRing;
RawChunkRing g_RawChunkRing;
ReplyQueue g_ReplyQueue{CreateNamedEvent(kEvtCommand, true)};
FrameCopy g_StatusFrame;
FrameCopy g_DiagFrame;

std::atomic<uint8_t> g_byUpdateResult{0};
std::atomic<uint8_t> g_byUpdateVerdict{0};
std::atomic<int> g_nDataProtocol{0};
std::atomic<int> g_bSaveWave{0};

std::atomic<int> g_bCmdThreadRun{0};
std::atomic<int> g_bWaveThreadRun{0};
std::atomic<int> g_bOneKeyRequest{0};

// Until another link type is stored, UpdateExchange::Arm treats the link as network, so the update
// tap switches on the debug-port receiver.
std::atomic<int> g_nConnType{kConnNetwork};
std::atomic<int> g_bUpdateSerialRx{0};
std::atomic<int> g_bUpdateNetRx{0};
UpdateByteRing g_UpdateByteRing;

}  // namespace vesko
