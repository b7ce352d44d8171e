// Only the kernel's termios2 headers here: they clash with the C library's <termios.h>.
#include "SerialStateProbe.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

bool ReadSerialState(int fd, SerialState& state) {
    termios2 t{};
    if (::ioctl(fd, TCGETS2, &t) != 0) return false;
    state.outputSpeed = t.c_ospeed;
    state.inputSpeed = t.c_ispeed;
    // BOTHER in the baud field means c_ospeed and c_ispeed hold the rate in bits per second.
    state.anySpeed = (t.c_cflag & CBAUD) == BOTHER;
    switch (t.c_cflag & CSIZE) {
    case CS5: state.dataBits = 5; break;
    case CS6: state.dataBits = 6; break;
    case CS7: state.dataBits = 7; break;
    // The size field has four values, so the default case is CS8.
    default: state.dataBits = 8; break;
    }
    if (!(t.c_cflag & PARENB)) state.parity = 'N';
    else if (t.c_cflag & CMSPAR) state.parity = (t.c_cflag & PARODD) ? 'M' : 'S';
    else state.parity = (t.c_cflag & PARODD) ? 'O' : 'E';
    state.stopBits = (t.c_cflag & CSTOPB) ? 2 : 1;
    state.xonXoff = (t.c_iflag & IXON) != 0;
    state.startChar = t.c_cc[VSTART];
    state.stopChar = t.c_cc[VSTOP];
    state.rtsCts = (t.c_cflag & CRTSCTS) != 0;
    // raw holds only when none of the listed local, output or input processing flags is set.
    state.raw = !(t.c_lflag & (ECHO | ICANON | ISIG | IEXTEN)) && !(t.c_oflag & OPOST) &&
                !(t.c_iflag & (ICRNL | INLCR | IGNCR | ISTRIP));
    state.localAndRead = (t.c_cflag & CLOCAL) && (t.c_cflag & CREAD);
    return true;
}
