// Kept apart: the kernel's termios2 header clashes with the C library's <termios.h>.
#include "link/SerialLine.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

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
  return ::ioctl(fd, TCSETS2, &t) == 0 ? 0 : -1;
}

void FlushSerialLine(int fd) { ::ioctl(fd, TCFLSH, TCIOFLUSH); }

}  // namespace vesko
