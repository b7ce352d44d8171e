// The calling thread's last error: each failure made real gives its code and a sentence that
// names the object and the reason; success leaves it alone; threads keep their own.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "TempDir.h"
#include "api/HandleRegistry.h"
#include "api/vkprinter.h"

namespace {

// Everything a row may need; handles opened through it are closed when the row ends.
struct Lab {
    TempDir dir;
    std::vector<PrinterHandle*> handles;

    PrinterHandle* OpenFile(const std::string& name) {
        PrinterHandle* h = Port_OpenFile(dir.File(name).c_str());
        if (h) handles.push_back(h);
        return h;
    }
    ~Lab() {
        for (PrinterHandle* h : handles) Port_Close(h);
    }
};

struct FailureRow {
    const char* name;
    // Makes the failing call and returns whether it gave its failure value.
    std::function<bool(Lab&)> fail;
    int code;
    std::vector<std::string> words;  // each must appear in the text
};

std::ostream& operator<<(std::ostream& out, const FailureRow& row) { return out << row.name; }

bool FillRegistryThenOpenOneMore(Lab& lab) {
    for (int i = HandleRegistry::Instance().LiveCount(); i < HandleRegistry::kCapacity; ++i)
        if (!lab.OpenFile("port" + std::to_string(i))) return false;
    return Port_OpenFile(lab.dir.File("one-more").c_str()) == nullptr;
}

bool WriteOnClosedHandle(Lab& lab) {
    PrinterHandle* h = Port_OpenFile(lab.dir.File("closed").c_str());
    if (!h) return false;
    Port_Close(h);
    return Port_Write(h, "x", 1, 100) == -1;
}

const FailureRow kCallRows[] = {
    /* 0 */ {"null handle",
             [](Lab&) { return Port_Write(nullptr, "x", 1, 100) == -1; },
             VK_ERR_INVALID_HANDLE,
             {"invalid handle", "null"}},
    /* 1 */
    {"closed handle", WriteOnClosedHandle, VK_ERR_INVALID_HANDLE, {"invalid handle", "closed"}},
    /* 2 */
    {"null path",
     [](Lab&) { return Port_OpenFile(nullptr) == nullptr; },
     VK_ERR_INVALID_ARGUMENT,
     {"Port_OpenFile", "null"}},
    /* 3 */
    {"negative length",
     [](Lab& lab) { return Port_Write(lab.OpenFile("w"), "x", -1, 100) == -1; },
     VK_ERR_INVALID_ARGUMENT,
     {"Port_Write", "negative"}},
    /* 4 */
    {"null text",
     [](Lab& lab) { return Pos_PrintTextUTF8(lab.OpenFile("t"), nullptr) == 0; },
     VK_ERR_INVALID_ARGUMENT,
     {"text", "null"}},
    /* 5 */
    {"text without a GBK form",
     [](Lab& lab) { return Pos_PrintTextGBK(lab.OpenFile("g"), u"ok \U0001F600") == 0; },
     VK_ERR_ENCODING,
     {"GBK", "character 4"}},
    /* 6 */
    {"missing folder",
     [](Lab& lab) {
         const std::string path = lab.dir.File("no-such-folder/out.bin");
         return Port_OpenFile(path.c_str()) == nullptr;
     },
     VK_ERR_NOT_FOUND,
     {"no-such-folder/out.bin", "folder", "does not exist"}},
    /* 7 */
    {"registry full",
     FillRegistryThenOpenOneMore,
     VK_ERR_TOO_MANY_HANDLES,
     {"too many open handles", "100", "Port_Close"}},
};

class CallFailureTable : public ::testing::TestWithParam<FailureRow> {};

}  // namespace

TEST_P(CallFailureTable, GivesItsCodeAndASentenceNamingTheReason) {
    const FailureRow& row = GetParam();
    {
        Lab lab;
        ASSERT_TRUE(row.fail(lab)) << row << ": the call did not fail";
        EXPECT_EQ(Port_GetLastError(), row.code) << row << ": " << Port_GetLastErrorText();
        const std::string text = Port_GetLastErrorText();
        for (const std::string& word : row.words)
            EXPECT_NE(text.find(word), std::string::npos)
                << row << ": \"" << word << "\" missing from \"" << text << "\"";
    }
    EXPECT_EQ(HandleRegistry::Instance().LiveCount(), 0) << row;
}

INSTANTIATE_TEST_SUITE_P(Rows, CallFailureTable, ::testing::ValuesIn(kCallRows),
                         [](const ::testing::TestParamInfo<FailureRow>& info) {
                             return "row" + std::to_string(info.index);
                         });

TEST(LastError, SuccessLeavesTheLastErrorAlone) {
    Lab lab;
    ASSERT_EQ(Port_Write(nullptr, "x", 1, 100), -1);
    const std::string before = Port_GetLastErrorText();

    PrinterHandle* h = lab.OpenFile("ok");
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(Port_Write(h, "abc", 3, 1000), 3);
    EXPECT_EQ(Pos_FeedLines(h, 1), 1);

    EXPECT_EQ(Port_GetLastError(), VK_ERR_INVALID_HANDLE);
    EXPECT_EQ(Port_GetLastErrorText(), before);
}

TEST(LastError, ANewThreadStartsWithNoErrorAndThreadsKeepTheirOwn) {
    ASSERT_EQ(Port_Write(nullptr, "x", 1, 100), -1);

    int otherFresh = -1;
    std::string otherFreshText = "unset";
    int otherAfter = -1;
    std::thread other([&] {
        otherFresh = Port_GetLastError();
        otherFreshText = Port_GetLastErrorText();
        Port_OpenFile(nullptr);
        otherAfter = Port_GetLastError();
    });
    other.join();

    EXPECT_EQ(otherFresh, VK_ERR_NONE);
    EXPECT_EQ(otherFreshText, "");
    EXPECT_EQ(otherAfter, VK_ERR_INVALID_ARGUMENT);
    EXPECT_EQ(Port_GetLastError(), VK_ERR_INVALID_HANDLE) << "the other thread's failure leaked";
}
