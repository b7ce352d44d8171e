// Reads a terminal's settings back from the kernel (TCGETS2) and decodes the parts a serial
// port sets, so tests compare what the device really got.
#ifndef VK_TESTS_SERIALSTATEPROBE_H
#define VK_TESTS_SERIALSTATEPROBE_H

struct SerialState {
    unsigned outputSpeed = 0;
    unsigned inputSpeed = 0;
    bool anySpeed = false;  // BOTHER: the speed is the number itself, not a B-code
    int dataBits = 0;
    char parity = '?';  // 'N', 'O', 'E', 'M', 'S'
    int stopBits = 0;
    bool xonXoff = false;  // IXON, with VSTART/VSTOP below
    unsigned char startChar = 0;
    unsigned char stopChar = 0;
    bool rtsCts = false;
    bool raw = false;  // no echo, no canonical input, no output processing, no signals
    bool localAndRead = false;  // CLOCAL and CREAD
};

// False (with errno) when the descriptor is no terminal. Reading through the port's own
// descriptor works even while the port holds the terminal exclusively.
bool ReadSerialState(int fd, SerialState& state);

#endif
