/*
 * Sends a frame over the transport that the current connection type selects: the debug socket for
 * the two network types, the serial port for any other value. SendCommand first builds its frame
 * in a stack buffer of its own.
 */
#include "link/SendPath.h"

#include <array>

#include "link/LinkState.h"
#include "link/NetLink.h"
#include "link/SerialPort.h"
#include "protocol/FrameCodec.h"

namespace vesko {

int SendFrame(const uint8_t* frame, uint32_t len) {
  if (len > kFrameBufSize) return kSendTooLong;
  if (frame == nullptr && len > 0) return kSendBadArgument;
  switch (g_nConnType.load()) {
    case kConnNetwork:
    case kConnNetworkServer:
      return NetSendDebug(frame, len);
    default:
      return WriteSerialPort(frame, len);
  }
}

int SendCommand(uint8_t cmd, uint8_t sub, const uint8_t* payload, uint32_t payloadLen) {
  std::array<uint8_t, kFrameBufSize> frame;
  uint32_t len = 0;
  // Any failure of BuildFrame is reported as kSendTooLong, the same code as an oversized frame.
  if (BuildFrame(cmd, sub, payload, payloadLen, frame.data(), &len) != 0) return kSendTooLong;
  return SendFrame(frame.data(), len);
}

}  // namespace vesko
