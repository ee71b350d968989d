// The send path: every frame the program sends leaves through SendFrame, which picks
// the transport of the current link by g_nConnType (0 and 1 the debug-port socket, 2, 3
// and any other value the serial port) and returns its send result. There is no shared
// send buffer: each sender builds its frame in a buffer of its own (or calls
// SendCommand, which does).
//
// Sends from the window, the firmware update and the one-key test may come at once:
// each transport writes one frame at a time, whole. A send on the window's thread
// returns within a short bound whatever the link does (a sensor that stops reading, a
// long transfer of a worker on the line): it fails with -103 rather than freeze the
// window. A worker's send waits as long as the line needs (a 12,800-byte frame at 9,600
// baud takes 13 s) without holding anything the window or the receivers wait for.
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
