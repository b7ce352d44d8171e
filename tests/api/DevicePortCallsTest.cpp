// The serial, USB and parallel port calls on pseudo-terminals: bytes both ways, an unplugged
// device, a device that stops reading, and opens that must fail.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "CallbackRecorder.h"
#include "Eventually.h"
#include "PseudoTerminal.h"
#include "VirtualPrinter.h"
#include "HandleObject.h"
#include "api/PrinterHandle.h"
#include "vkprinter.h"

using Bytes = std::vector<std::uint8_t>;
using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

namespace {

// Byte i is (7i + i/251) mod 256: 0, 7, 14 and so on, and byte 251 is 222 rather than 221. The
// i/251 term stops the pattern from repeating every 256 bytes, so a chunk sent twice or out of
// order changes the bytes compared.
Bytes Pattern(std::size_t size) {
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
    return bytes;
}

class DevicePortCalls : public ::testing::Test {
protected:
    // Tests that close the handle themselves set it back to null, so this close is never given a
    // handle that was already closed.
    void TearDown() override { Port_Close(handle); }

    // An ASSERT that fails here returns only from Watch, not from the test that called it.
    void Watch() {
        ASSERT_EQ(Port_SetReceivedCallback(handle, &CallbackRecorder::OnReceived, &events), 1);
        ASSERT_EQ(Port_SetClosedCallback(handle, &CallbackRecorder::OnClosed, &events), 1);
    }

    PseudoTerminal pty;
    CallbackRecorder events;
    PrinterHandle* handle = nullptr;
};

}  // namespace

TEST_F(DevicePortCalls, SerialAndUsbCarryBytesBothWays) {
    struct Row {
        const char* kind;
        unsigned chunk;
    };
    const Row rows[] = {/* 0 */ {"serial", 1024}, /* 1 */ {"usb", 64}};
    // Each row's pseudo-terminal and recorder live only for that iteration. The count after the
    // loop therefore shows that opening and closing both kinds of port leaves no descriptor
    // behind.
    const int descriptors = OpenDescriptorCount();
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        PseudoTerminal device;
        CallbackRecorder seen;
        PrinterHandle* h = i == 0 ? Port_OpenCom(device.path().c_str(), 115200, 8, 0, 0, 0)
                                  : Port_OpenUsb(device.path().c_str());
        ASSERT_NE(h, nullptr) << "row " << i;
        ASSERT_EQ(Port_SetReceivedCallback(h, &CallbackRecorder::OnReceived, &seen), 1);
        ASSERT_EQ(Port_SetClosedCallback(h, &CallbackRecorder::OnClosed, &seen), 1);
        // A null result means the open port is not a VKThreadIO, and it is that class's chunk size
        // that each row checks.
        auto* port = dynamic_cast<VKThreadIO*>(HandleObject(h)->currentPort);
        ASSERT_NE(port, nullptr) << "row " << i;
        EXPECT_EQ(port->ChunkSize(), rows[i].chunk) << "row " << i;

        // 3000 bytes, several times either chunk size, must reach the device whole and in order
        // within the 2000 ms.
        const Bytes out = Pattern(3000);
        EXPECT_EQ(Port_Write(h, out.data(), static_cast<int>(out.size()), 2000), 3000)
            << "row " << i;
        EXPECT_EQ(device.Read(out.size(), milliseconds(3000)), out) << "row " << i;

        const Bytes in = Pattern(200);
        ASSERT_TRUE(device.Write(in)) << "row " << i;
        ASSERT_TRUE(seen.WaitForReceived(in.size(), milliseconds(3000))) << "row " << i;
        EXPECT_EQ(seen.Received(), in) << "row " << i;
        // No read ever asks for more than a chunk.
        const auto leastCalls = (in.size() + rows[i].chunk - 1) / rows[i].chunk;
        // 200 bytes in 64-byte reads need at least 4 callbacks; in 1024-byte reads they need at
        // least 1.
        EXPECT_GE(seen.ReceivedCalls(), static_cast<int>(leastCalls)) << "row " << i;
        // The reader also kept them for callers.
        unsigned char back[200];
        // Reading the port directly after the callbacks still returns the same 200 bytes, so the
        // callback does not take them away from Read.
        EXPECT_EQ(HandleObject(h)->currentPort->Read(back, 200, 1000), 200) << "row " << i;
        EXPECT_EQ(Bytes(back, back + 200), in) << "row " << i;

        Port_Close(h);
        EXPECT_EQ(seen.ClosedCalls(), 1) << "row " << i;
    }
    EXPECT_EQ(OpenDescriptorCount(), descriptors);
}

TEST(SerialPrinterCalls, QueriesGetTheirAnswersOverASerialLine) {
    VirtualPrinter printer;
    const std::string path = printer.OpenPseudoTerminal();
    ASSERT_FALSE(path.empty()) << printer.LastError();
    PrinterHandle* h = Port_OpenCom(path.c_str(), 115200, 8, 0, 0, 0);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(Pos_QueryPrinterStatus(h, 3000), 0x16121216);  // its idle status bytes
    EXPECT_EQ(Pos_QueryPrinterBufferEmpty(h, 3000), 0);
    Port_Close(h);
}

// Closing the master makes the device fail with an I/O error. The port must notice this, close
// itself and fire Closed once. It must then refuse later writes with -1 and not fire Closed again
// on Port_Close.
TEST_F(DevicePortCalls, UnpluggedSerialDeviceClosesThePortOnceAndFiresClosedOnce) {
    const int descriptors = OpenDescriptorCount();
    handle = Port_OpenCom(pty.path().c_str(), 9600, 8, 0, 0, 0);
    ASSERT_NE(handle, nullptr);
    Watch();
    pty.CloseMaster();
    ASSERT_TRUE(events.WaitForClosed(1, milliseconds(3000 * kTimingSlack)));
    EXPECT_TRUE(Eventually([&] { return !HandleObject(handle)->comPort.IsOpen(); }, milliseconds(2000)));
    EXPECT_NE(HandleObject(handle)->comPort.LastError().find("Input/output error"), std::string::npos)
        << HandleObject(handle)->comPort.LastError();
    const unsigned char byte = 0x0A;
    EXPECT_EQ(Port_Write(handle, &byte, 1, 500), -1);
    Port_Close(handle);
    handle = nullptr;
    EXPECT_EQ(events.ClosedCalls(), 1);
    EXPECT_EQ(OpenDescriptorCount(), descriptors - 1);  // the master side is gone too
}

TEST(DevicePortUnplug, RacingWithPortCloseStillFiresClosedOnce) {
    for (int round = 0; round < 20; ++round) {
        PseudoTerminal device;
        CallbackRecorder seen;
        PrinterHandle* h = Port_OpenUsb(device.path().c_str());
        ASSERT_NE(h, nullptr) << "round " << round;
        ASSERT_EQ(Port_SetClosedCallback(h, &CallbackRecorder::OnClosed, &seen), 1);
        std::thread unplug([&] { device.CloseMaster(); });
        // Odd rounds yield before Port_Close so that the unplug thread more often runs first;
        // either order must still give exactly one Closed callback.
        if (round % 2) std::this_thread::yield();
        Port_Close(h);
        unplug.join();
        EXPECT_EQ(seen.ClosedCalls(), 1) << "round " << round;
    }
}

TEST_F(DevicePortCalls, WriteToADeviceThatStoppedReadingTimesOutWithTheCountAndStaysOpen) {
    handle = Port_OpenCom(pty.nameUnderDev().c_str(), 115200, 8, 0, 0, 0);
    ASSERT_NE(handle, nullptr);
    Watch();
    const Bytes big = Pattern(1 << 20);  // far more than a pseudo-terminal holds
    const auto start = Clock::now();
    const int written = Port_Write(handle, big.data(), static_cast<int>(big.size()), 500);
    const auto took = Clock::now() - start;
    EXPECT_GT(written, 0);
    EXPECT_LT(written, static_cast<int>(big.size()));
    // The 50 ms below the 500 ms time-out allow for timer rounding. The port must stay open and
    // fire no Closed callback, because a full buffer is not an unplug.
    EXPECT_GE(took, milliseconds(450));
    EXPECT_LT(took, milliseconds(3000 * kTimingSlack));
    EXPECT_TRUE(HandleObject(handle)->comPort.IsOpen());
    EXPECT_EQ(events.ClosedCalls(), 0);

    // Exactly the bytes counted went out, and the port goes on once the device reads again.
    ASSERT_EQ(pty.Read(static_cast<std::size_t>(written), milliseconds(3000)),
              Bytes(big.begin(), big.begin() + written));
    // A short write after the stall shows that the port works again once the pseudo-terminal has
    // been drained.
    const unsigned char tail[] = {0x1D, 0x56, 0x00};
    EXPECT_EQ(Port_Write(handle, tail, 3, 2000), 3);
    EXPECT_EQ(pty.Read(3, milliseconds(2000)), Bytes(tail, tail + 3));
}

TEST_F(DevicePortCalls, ParallelPortWritesButNeverReads) {
    handle = Port_OpenLpt(pty.nameUnderDev().c_str());
    ASSERT_NE(handle, nullptr);
    Watch();
    const unsigned char init[] = {0x1B, 0x40};
    EXPECT_EQ(Port_Write(handle, init, 2, 1000), 2);
    EXPECT_EQ(pty.Read(2, milliseconds(2000)), Bytes(init, init + 2));

    // A byte is waiting on the pseudo-terminal, yet Read gives -1 and QueryByte gives -3 well
    // before its 3000 ms time-out. Neither one waits for a reply, and no received callback fires.
    ASSERT_TRUE(pty.Write({0x12}));
    unsigned char byte = 0;
    EXPECT_EQ(HandleObject(handle)->lptPort.Read(&byte, 1, 1000), -1);
    const unsigned char status[] = {0x10, 0x04, 0x01};
    const auto start = Clock::now();
    EXPECT_EQ(HandleObject(handle)->lptPort.QueryByte(status, 3, 3000), -3);
    EXPECT_LT(Clock::now() - start, milliseconds(1000 * kTimingSlack));
    EXPECT_EQ(events.ReceivedCount(), 0u);

    // Nothing reads, so the write that meets the unplugged device closes the port.
    pty.CloseMaster();
    EXPECT_EQ(Port_Write(handle, init, 2, 1000), -1);
    EXPECT_EQ(events.ClosedCalls(), 1);
    EXPECT_FALSE(HandleObject(handle)->lptPort.IsOpen());
    // A second write after the close fails the same way and adds no Closed callback.
    EXPECT_EQ(Port_Write(handle, init, 2, 1000), -1);
    Port_Close(handle);
    handle = nullptr;
    EXPECT_EQ(events.ClosedCalls(), 1);
}

TEST(DevicePortOpens, BadTextsGiveNullAndLeaveNothingOpen) {
    PseudoTerminal pty;
    // withPty counts the test's pseudo-terminal, and withHeld also counts the serial port holding
    // it open. Each failed open must leave the count at withHeld.
    const int withPty = OpenDescriptorCount();
    PrinterHandle* held = Port_OpenCom(pty.path().c_str(), 9600, 8, 0, 0, 0);
    ASSERT_NE(held, nullptr);
    const int withHeld = OpenDescriptorCount();
    struct Row {
        const char* what;
        std::function<PrinterHandle*()> open;
    };
    const std::string busy = pty.path();
    // Rows 2, 3 and 6 use the path that held already has open. The vid/pid rows are named by text
    // length: "VID:0x0FE6,PID:0x811" has 20 characters and row 11's text has 22, while row 12's
    // text has 21.
    const Row rows[] = {
        /* 0 */ {"serial null", [] { return Port_OpenCom(nullptr, 9600, 8, 0, 0, 0); }},
        /* 1 */ {"serial missing", [] { return Port_OpenCom("vk-no-such-tty", 9600, 8, 0, 0, 0); }},
        /* 2 */ {"serial busy", [&] { return Port_OpenCom(busy.c_str(), 9600, 8, 0, 0, 0); }},
        /* 3 */ {"serial 1.5 stop bits",
                 [&] { return Port_OpenCom(busy.c_str(), 9600, 8, 0, 1, 0); }},
        /* 4 */ {"usb null", [] { return Port_OpenUsb(nullptr); }},
        /* 5 */ {"usb missing", [] { return Port_OpenUsb("/dev/usb/vk-no-such-lp"); }},
        /* 6 */ {"usb busy", [&] { return Port_OpenUsb(busy.c_str()); }},
        /* 7 */ {"parallel null", [] { return Port_OpenLpt(nullptr); }},
        /* 8 */ {"parallel missing", [] { return Port_OpenLpt("vk-no-such-lp"); }},
        /* 9 */ {"vid/pid null", [] { return Port_OpenUsbVidPid(nullptr); }},
        /* 10 */ {"vid/pid 20", [] { return Port_OpenUsbVidPid("VID:0x0FE6,PID:0x811"); }},
        /* 11 */ {"vid/pid 22", [] { return Port_OpenUsbVidPid("VID:0x0FE6,PID:0x811EE"); }},
        /* 12 */ {"vid/pid absent", [] { return Port_OpenUsbVidPid("VID:0xFFFE,PID:0xFFFD"); }},
        /* 13 */ {"spooler null", [] { return Port_OpenPrn(nullptr); }},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        EXPECT_EQ(rows[i].open(), nullptr) << "row " << i << " " << rows[i].what;
        EXPECT_EQ(OpenDescriptorCount(), withHeld) << "row " << i << " " << rows[i].what;
    }
    Port_Close(held);
    EXPECT_EQ(OpenDescriptorCount(), withPty);
}
