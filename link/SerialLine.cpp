// Kept apart: the kernel's termios2 header clashes with the C library's <termios.h>.
#include "link/SerialLine.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

#include <cerrno>
#include <cstdlib>

namespace vesko {

int ConfigureSerialLine(int fd, int baud) {
  if (baud <= 0) return -1;
  struct termios2 t {};
  if (::ioctl(fd, TCGETS2, &t) != 0) return -1;
  // Raw mode.
  t.c_iflag &= ~tcflag_t(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF | IXANY);
  t.c_oflag &= ~tcflag_t(OPOST);
  t.c_lflag &= ~tcflag_t(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  // 8N1, receiver on, modem lines ignored, no hardware flow control.
  t.c_cflag &= ~tcflag_t(CSIZE | PARENB | CSTOPB | CRTSCTS | CBAUD | (CBAUD << IBSHIFT));
  t.c_cflag |= CS8 | CREAD | CLOCAL | BOTHER | (BOTHER << IBSHIFT);
  t.c_ispeed = speed_t(baud);
  t.c_ospeed = speed_t(baud);
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;
  if (::ioctl(fd, TCSETS2, &t) != 0) return -1;
  // A driver takes a rate it cannot run without an error and keeps another (a PC's own
  // port stays at its old rate above 115200): what the line runs at is read back. A
  // rate the driver rounds to what its clock divides to is within a few per cent.
  struct termios2 got {};
  if (::ioctl(fd, TCGETS2, &got) != 0) return -1;
  auto near = [baud](speed_t rate) { return std::llabs((long long)rate - baud) * 100 <= 3LL * baud; };
  if (!near(got.c_ospeed) || !near(got.c_ispeed)) {
    errno = EINVAL;
    return -1;
  }
  return 0;
}

void FlushSerialLine(int fd) { ::ioctl(fd, TCFLSH, TCIOFLUSH); }

}  // namespace vesko
