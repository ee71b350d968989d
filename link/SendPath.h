// The send path: every frame the program sends leaves through SendFrame, which picks
// the transport of the current link by g_nConnType (0 and 1 the debug-port socket, 2, 3
// and any other value the serial port) and returns its send result. Sends from the UI,
// the firmware update and the one-key test are serialised by one send mutex; there is
// no shared send buffer: each sender builds its frame in a buffer of its own (or calls
// SendCommand, which does).
#pragma once

#include <cstdint>

namespace vesko {

// 0 sent; -103 the link is not open; -2000 longer than 12,800 bytes or another
// failure; -104 a null frame. Never waits for a reply.
int SendFrame(const uint8_t* frame, uint32_t len);

// Builds the frame (command, sub-command, big-endian payload) in a buffer of this call
// and sends it. -2000 for a payload over 12,785 bytes.
int SendCommand(uint8_t cmd, uint8_t sub, const uint8_t* payload, uint32_t payloadLen);

}  // namespace vesko
