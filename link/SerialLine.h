// Line set-up of a serial port: raw mode, 8 data bits, no parity, one stop bit, no flow
// control, any baud rate (rates without a standard constant, such as 1382400, through
// the kernel's custom-speed interface).
#pragma once

namespace vesko {

// 0 applied; -1 the driver refused, or the line runs at another rate than asked
// (more than 3 % off; errno tells why).
int ConfigureSerialLine(int fd, int baud);
// Discards what is queued in both directions.
void FlushSerialLine(int fd);

}  // namespace vesko
