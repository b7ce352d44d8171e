// The registry and the acquire/call/release path, through the call interface itself.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "TempDir.h"
#include "api/HandleRegistry.h"
#include "vkprinter.h"

namespace {

// The registry is one instance for the whole process, so TearDown closes every handle still listed
// and then demands that none is live; a leak would shrink the capacity left for later tests. A
// test that closes a handle itself takes it off the list.
class RegistryTest : public ::testing::Test {
protected:
    void TearDown() override {
        for (PrinterHandle* h : handles) Port_Close(h);
        EXPECT_EQ(HandleRegistry::Instance().LiveCount(), 0) << "a handle outlived its close";
    }
    // Each index gets a file of its own; only successful opens are listed for TearDown.
    PrinterHandle* OpenOne(int index) {
        PrinterHandle* h = Port_OpenFile(dir.File("port" + std::to_string(index)).c_str());
        if (h) handles.push_back(h);
        return h;
    }
    TempDir dir;
    std::vector<PrinterHandle*> handles;
};

}  // namespace

TEST_F(RegistryTest, HundredOpensSucceedTheNextFailsAndAFreedSlotIsReused) {
    for (int i = 0; i < HandleRegistry::kCapacity; ++i) ASSERT_NE(OpenOne(i), nullptr) << "open " << i;
    EXPECT_EQ(Port_OpenFile(dir.File("overflow").c_str()), nullptr);
    // The refused open left every registered handle working.
    const unsigned char byte = 0x41;
    for (PrinterHandle* h : handles) ASSERT_EQ(Port_Write(h, &byte, 1, 1000), 1);

    // Index 37 is freed and then erased so TearDown does not close it twice; it is the only free
    // slot, so the open that follows succeeds only if that slot is reused.
    Port_Close(handles[37]);
    handles.erase(handles.begin() + 37);
    EXPECT_NE(OpenOne(1000), nullptr);
}

// The stale handle, a pointer to a local int that was never issued, and null must each give the
// failure value: -1 for Port_Write, 0 for the setters. The void calls must simply return.
TEST_F(RegistryTest, StaleForeignAndNullHandlesGiveTheFailureValue) {
    PrinterHandle* h = OpenOne(0);
    ASSERT_NE(h, nullptr);
    Port_Close(h);
    handles.clear();
    int fake = 0;
    PrinterHandle* foreign = reinterpret_cast<PrinterHandle*>(&fake);
    const unsigned char byte = 1;
    for (PrinterHandle* bad : {h, foreign, static_cast<PrinterHandle*>(nullptr)}) {
        EXPECT_EQ(Port_Write(bad, &byte, 1, 100), -1);
        EXPECT_EQ(Port_SetReceivedCallback(bad, nullptr, nullptr), 0);
        EXPECT_EQ(Port_SetClosedCallback(bad, nullptr, nullptr), 0);
        Port_Flush(bad);
        Port_SetBleOptions(bad, 1, 160, 3000, 1);
        Port_Close(bad);
    }
}

// A null buffer with length 4 and a negative length are both refused with -1; a null buffer with
// length 0 writes nothing and returns 0.
TEST_F(RegistryTest, BadWriteArgumentsAreRefused) {
    PrinterHandle* h = OpenOne(0);
    ASSERT_NE(h, nullptr);
    const unsigned char byte = 1;
    EXPECT_EQ(Port_Write(h, nullptr, 4, 100), -1);
    EXPECT_EQ(Port_Write(h, &byte, -1, 100), -1);
    EXPECT_EQ(Port_Write(h, nullptr, 0, 100), 0);
}

// closed is static so that a lambda with no captures can reach it, and only such a lambda converts
// to the plain function pointer the call takes. It is reset because a static keeps its value
// across repeated runs.
TEST_F(RegistryTest, CloseFiresTheClosedCallbackOnceAndASecondCloseIsHarmless) {
    PrinterHandle* h = OpenOne(0);
    ASSERT_NE(h, nullptr);
    static std::atomic<int> closed;
    closed = 0;
    ASSERT_EQ(Port_SetClosedCallback(h, [](void*) { ++closed; }, nullptr), 1);
    Port_Close(h);
    Port_Close(h);
    handles.clear();
    EXPECT_EQ(closed.load(), 1);
}

// The extra Acquire plays another thread's call in progress: the entry stays live through both
// closes and is freed only by the matching Release, after which the handle is unknown and the
// setter returns 0.
TEST_F(RegistryTest, SecondCloseDoesNotDropAReferenceAnotherCallHolds) {
    PrinterHandle* h = OpenOne(0);
    ASSERT_NE(h, nullptr);
    handles.clear();
    // Stand in for a call in progress on another thread.
    ASSERT_TRUE(HandleRegistry::Instance().Acquire(h));
    Port_Close(h);
    Port_Close(h);
    // Still held: calls find it and see a closed port.
    const unsigned char byte = 1;
    EXPECT_EQ(Port_Write(h, &byte, 1, 100), -1);
    EXPECT_EQ(Port_SetClosedCallback(h, nullptr, nullptr), 1);
    EXPECT_EQ(HandleRegistry::Instance().LiveCount(), 1);
    HandleRegistry::Instance().Release(h);
    EXPECT_EQ(HandleRegistry::Instance().LiveCount(), 0);
    EXPECT_EQ(Port_SetClosedCallback(h, nullptr, nullptr), 0);
}

// The writer spins on go so its writes overlap the close as closely as scheduling allows. Each
// write must take all 64 bytes or fail with -1; a partial count or a crash fails the round. After
// join the handle must be stale.
TEST_F(RegistryTest, CloseRacingWithWritesNeitherCrashesNorFreesEarly) {
    // Bounded: a few hundred rounds of one writer against one closer.
    for (int round = 0; round < 200; ++round) {
        PrinterHandle* h = Port_OpenFile(dir.File("race").c_str());
        ASSERT_NE(h, nullptr);
        std::atomic<bool> go(false);
        std::thread writer([&] {
            const unsigned char bytes[64] = {};
            while (!go.load()) std::this_thread::yield();
            for (int i = 0; i < 50; ++i) {
                int r = Port_Write(h, bytes, sizeof bytes, 100);
                ASSERT_TRUE(r == 64 || r == -1) << "round " << round << " result " << r;
            }
        });
        go = true;
        Port_Close(h);
        writer.join();
        EXPECT_EQ(Port_Write(h, "x", 1, 100), -1);
    }
}

// A slot's generation wraps within what a pointer holds: past the wrap every new handle still
// works, is never null and differs from the one before it in the same slot.
TEST_F(RegistryTest, HandlesKeepWorkingAcrossTheGenerationWrap) {
    // Puts every free slot one generation short of the limit, so the first of the four opens below
    // already reaches the wrap.
    HandleRegistry::Instance().SetFreeSlotGenerationsForTest(HandleRegistry::kGenerationLimit - 1);
    PrinterHandle* previous = nullptr;
    for (int i = 0; i < 4; ++i) {
        PrinterHandle* h = Port_OpenFile(dir.File("wrap" + std::to_string(i)).c_str());
        ASSERT_NE(h, nullptr) << "open " << i;
        EXPECT_NE(h, previous) << "open " << i;
        const unsigned char byte = 0x41;
        EXPECT_EQ(Port_Write(h, &byte, 1, 1000), 1) << "open " << i << " after the wrap";
        Port_Close(h);
        EXPECT_EQ(Port_Write(h, &byte, 1, 1000), -1) << "open " << i << ": stale";
        previous = h;
    }
}
