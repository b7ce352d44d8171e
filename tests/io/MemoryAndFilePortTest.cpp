// The two simplest transports and the holder's behaviour without a port.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TempDir.h"
#include "io/VKFileIO.h"
#include "io/VKIOHolder.h"
#include "io/VKMemoryIO.h"

using Bytes = std::vector<unsigned char>;

// The text is a decimal capacity; zero, negative, non-numeric and beyond-int values refuse to
// open, and IsOpen follows the result.
TEST(VKMemoryIO, OpenTakesADecimalCapacity) {
    struct Row {
        const char* text;
        bool opens;
    };
    const Row rows[] = {
        /* 0 */ {"16", true},
        /* 1 */ {"0", false},
        /* 2 */ {"-5", false},
        /* 3 */ {"lots", false},
        /* 4 */ {"99999999999", false},  // beyond an int capacity
    };
    for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
        VKMemoryIO port;
        EXPECT_EQ(port.Open(rows[i].text), rows[i].opens) << "row " << i << " (" << rows[i].text << ")";
        EXPECT_EQ(port.IsOpen(), rows[i].opens) << "row " << i;
    }
}

TEST(VKMemoryIO, WritesAreAllOrNothingWithinTheCapacity) {
    VKMemoryIO port;
    ASSERT_TRUE(port.Open("4"));
    // A memory port can only be written.
    EXPECT_FALSE(port.IsReadable());
    const unsigned char bytes[] = {1, 2, 3, 4, 5};
    // Three of the four bytes are taken; two more would make 5 and are refused whole, so the
    // length stays 3 and the single byte after fills the capacity exactly.
    EXPECT_EQ(port.Write(bytes, 3, 0), 3);
    EXPECT_EQ(port.Write(bytes, 2, 0), -1);  // would pass the capacity
    EXPECT_EQ(port.GetLength(), 3);
    EXPECT_EQ(port.Write(bytes + 3, 1, 0), 1);
    EXPECT_EQ(Bytes(port.GetBuffer(), port.GetBuffer() + 4), (Bytes{1, 2, 3, 4}));
    // Reset empties the contents but keeps the port open with its buffer.
    port.Reset();
    EXPECT_EQ(port.GetLength(), 0);
    EXPECT_TRUE(port.Allocate(0));  // only asks whether a buffer exists
    port.SafeClose();
    EXPECT_FALSE(port.IsOpen());
    // After SafeClose the buffer is gone, so Allocate(0) fails and so do writes.
    EXPECT_FALSE(port.Allocate(0));
    EXPECT_EQ(port.Write(bytes, 1, 0), -1);
}

// Open makes the file, Append adds to its end and CreateW empties it through a UTF-16 path; bytes
// written before a close stay in the file.
TEST(VKFileIO, CreateTruncatesAppendAddsAndCloseKeepsTheBytes) {
    TempDir dir;
    const std::string path = dir.File("out.bin");
    const unsigned char first[] = {0x1B, 0x40, 0x00, 0xFF};
    const unsigned char second[] = {0x0A};
    {
        VKFileIO port;
        ASSERT_TRUE(port.Open(path.c_str()));
        EXPECT_FALSE(port.IsReadable());
        EXPECT_EQ(port.Write(first, 4, 0), 4);
        port.SafeClose();
        EXPECT_FALSE(port.IsOpen());
        // Writes after SafeClose fail with -1.
        EXPECT_EQ(port.Write(first, 4, 0), -1);
    }
    EXPECT_EQ(ReadFileBytes(path), (Bytes{0x1B, 0x40, 0x00, 0xFF}));
    {
        VKFileIO port;
        ASSERT_TRUE(port.Append(path.c_str()));
        EXPECT_EQ(port.Write(second, 1, 0), 1);
        port.Close();
    }
    EXPECT_EQ(ReadFileBytes(path), (Bytes{0x1B, 0x40, 0x00, 0xFF, 0x0A}));
    {
        VKFileIO port;
        // Each byte of path becomes one UTF-16 unit, which reproduces the path when it is ASCII.
        const std::u16string widePath(path.begin(), path.end());
        ASSERT_TRUE(port.CreateW(widePath.c_str()));
        port.Close();
    }
    EXPECT_TRUE(ReadFileBytes(path).empty());

    VKFileIO missing;
    // Create fails both when a folder on the path is missing and when the path is null.
    EXPECT_FALSE(missing.Create(dir.File("no/such/folder/x.bin").c_str()));
    EXPECT_FALSE(missing.Create(nullptr));
}

// With no port set, each call that returns a value fails with false, null or -1, and the calls
// that return nothing simply return.
TEST(VKIOHolder, WithoutAPortEveryOperationFails) {
    VKIOHolder holder;
    unsigned char buffer[4] = {};
    bool found = false;
    EXPECT_FALSE(holder.Open("x"));
    EXPECT_FALSE(holder.OpenW(u"x"));
    EXPECT_FALSE(holder.IsOpen());
    EXPECT_EQ(holder.GetIO(), nullptr);
    EXPECT_EQ(holder.WriteRaw(buffer, 1, 0), -1);
    EXPECT_EQ(holder.Write(buffer, 1, 0), -1);
    EXPECT_EQ(holder.WriteAll(buffer, 1, 0), -1);
    EXPECT_EQ(holder.Read(buffer, 1, 0), -1);
    EXPECT_EQ(holder.ReadBytes(buffer, 1, 0), -1);
    EXPECT_EQ(holder.ReadUntil(buffer, 4, 0, '\n'), -1);
    EXPECT_EQ(holder.ReadUntilPattern(buffer, 4, 0, buffer, 1, &found), -1);
    EXPECT_EQ(holder.ReadExact(buffer, 1, 0), -1);
    EXPECT_EQ(holder.QueryByte(buffer, 1, 0), -1);
    EXPECT_EQ(holder.Query(buffer, 1, buffer, 1, 0), -1);
    holder.Close();
    holder.Delay(1);
    holder.ClearInput();
    holder.DiscardInput();
    holder.SetReceivedCallback(nullptr, nullptr);
    holder.SetWrittenCallback(nullptr, nullptr);
}

TEST(VKIOHolder, ForwardsToItsPortAndClosesItOnce) {
    VKMemoryIO port;
    VKIOHolder holder;
    holder.SetIO(&port);
    int closed = 0;
    // A captureless lambda converts to a plain function pointer; it reaches the counter through
    // the user pointer.
    port.SetClosedCallback([](void* user) { ++*static_cast<int*>(user); }, &closed);
    ASSERT_TRUE(holder.Open("8"));
    const unsigned char bytes[] = {7, 8};
    EXPECT_EQ(holder.Write(bytes, 2, 0), 2);
    EXPECT_EQ(port.GetLength(), 2);
    holder.Close();
    // A second Close on the already closed port does not fire the closed callback again.
    holder.Close();
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(holder.IsOpen());
}
