// The code-page calls on a file port: the replacement a caller may ask for, and what is
// refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TempDir.h"
#include "vkprinter.h"

TEST(CodePageCalls, AReplacementIsUsedOnlyOnceAskedFor) {
    TempDir dir;
    const std::string path = dir.File("out.bin");
    PrinterHandle* h = Port_OpenFile(path.c_str());
    ASSERT_NE(h, nullptr);
    // U+1F600 is in no code page.
    EXPECT_EQ(Pos_PrintTextUtf8Bytes(h, "x\xF0\x9F\x98\x80", "CP437"), 0);
    EXPECT_EQ(Port_GetLastError(), VK_ERR_ENCODING);
    const int refused[] = {/* 0 */ 0x07, /* 1 */ 0x7F, /* 2 */ 0xE9, /* 3 */ -1};
    for (int value : refused) EXPECT_EQ(Pos_SetCodePageReplacement(h, value), 0) << value;
    ASSERT_EQ(Pos_SetCodePageReplacement(h, '?'), 1);
    EXPECT_EQ(Pos_PrintTextUtf8Bytes(h, "x\xF0\x9F\x98\x80", "CP437"), 1);
    ASSERT_EQ(Pos_SetCodePageReplacement(h, 0), 1);
    EXPECT_EQ(Pos_PrintTextUtf8Bytes(h, "y\xF0\x9F\x98\x80", "AUTO"), 0);
    Port_Close(h);
    EXPECT_EQ(ReadFileBytes(path), std::vector<unsigned char>({'x', '?'}));
    EXPECT_EQ(Pos_SetCodePageReplacement(h, '?'), 0);  // stale handle
}
