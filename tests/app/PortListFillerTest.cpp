// Port lists filled from enumeration calls (fixtures stand in for the SDK), and the rule that
// adds found devices once.
#include <gtest/gtest.h>

#include <QComboBox>

#include <algorithm>
#include <vector>

#include "PortListFiller.h"

namespace {

// What the fake enumeration call writes and returns; plain data, so a plain function can
// serve as the call.
struct Fixture {
    std::vector<char16_t> units;  // written at the start of the caller's buffer
    int result = 0;
    int sizeSeen = 0;
    bool bufferWasZeroed = true;
};
Fixture fixture;

int fakeEnum(char16_t* buffer, int sizeBytes, int* required)
{
    fixture.sizeSeen = sizeBytes;
    for (int i = 0; i < sizeBytes / 2; ++i)
        if (buffer[i] != u'\0') fixture.bufferWasZeroed = false;
    const size_t room = static_cast<size_t>(sizeBytes) / 2;
    std::copy_n(fixture.units.begin(), std::min(room, fixture.units.size()), buffer);
    if (required) *required = 0;
    return fixture.result;
}

// "a\0b\0\0" from {"a", "b"}.
std::vector<char16_t> list(std::initializer_list<std::u16string> texts)
{
    std::vector<char16_t> units;
    for (const std::u16string& text : texts) {
        units.insert(units.end(), text.begin(), text.end());
        units.push_back(u'\0');
    }
    units.push_back(u'\0');
    return units;
}

QStringList items(const QComboBox& box)
{
    QStringList texts;
    for (int i = 0; i < box.count(); ++i) texts << box.itemText(i);
    return texts;
}

}  // namespace

TEST(PortListFiller, FillFollowsTheEnumerationRules) {
    struct Row {
        std::vector<char16_t> units;
        int result;
        int bufferBytes;
        QStringList items;
    };
    const Row rows[] = {
        /* 0 */ {list({u"/dev/ttyS0", u"/dev/ttyUSB0"}), 2, 8192, {"/dev/ttyS0", "/dev/ttyUSB0"}},
        /* 1 */ {{}, 0, 8192, {}},                          // nothing found
        /* 2 */ {list({u"/dev/ttyS0"}), 0, 8192, {}},       // a result of 0 counts, not the text
        /* 3 */ {list({u"", u"/dev/ttyS0"}), 1, 8192, {}},  // first text empty
        /* 4 */ {list({u"打印机", u"Office queue"}), 2, 8192, {u8"打印机", "Office queue"}},
        /* 5 */ {list({u"VID:0x0FE6,PID:0x811E"}), 1, 200, {"VID:0x0FE6,PID:0x811E"}},
        // The list fills the buffer without its closing zeros: only whole entries count.
        /* 6 */ {std::vector<char16_t>{u'a', u'\0', u'b', u'c'}, 2, 8, {"a"}},
    };
    for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
        const Row& row = rows[i];
        fixture = Fixture{row.units, row.result};
        QComboBox box;
        box.setEditable(true);
        box.addItems({"old1", "old2"});
        box.setEditText("typed");
        PortListFiller::fill(&box, fakeEnum, row.bufferBytes);
        EXPECT_EQ(fixture.sizeSeen, row.bufferBytes) << "row " << i;
        EXPECT_TRUE(fixture.bufferWasZeroed) << "row " << i;
        EXPECT_EQ(items(box), row.items) << "row " << i << ": " << items(box).join(',').toStdString();
        // The first entry is current; with none, the typed text is gone as well.
        const QString current = row.items.isEmpty() ? QString() : row.items.first();
        EXPECT_EQ(box.currentText(), current) << "row " << i;
        EXPECT_EQ(box.currentIndex(), row.items.isEmpty() ? -1 : 0) << "row " << i;
    }
}

TEST(PortListFiller, EntriesNeverReadPastTheBuffer) {
    // Row 0 has no zero at all: reading on would run off the end.
    const char16_t noZero[] = {u'a', u'b'};
    EXPECT_TRUE(PortListFiller::entries(noZero, sizeof noZero).isEmpty());
    const char16_t one[] = {u'a', u'\0', u'x'};
    EXPECT_EQ(PortListFiller::entries(one, sizeof one), QStringList{"a"});
    EXPECT_TRUE(PortListFiller::entries(one, 1).isEmpty());  // less than one unit
    EXPECT_TRUE(PortListFiller::entries(nullptr, 100).isEmpty());
}

TEST(PortListFiller, AddUniqueSkipsBlankAndKnownTexts) {
    struct Row {
        const char* text;
        bool added;
    };
    const Row rows[] = {
        /* 0 */ {"192.168.1.20", true},
        /* 1 */ {"192.168.1.20", false},  // already there
        /* 2 */ {"Kitchen", true},
        /* 3 */ {"kitchen", true},  // case counts
        /* 4 */ {"", false},
        /* 5 */ {" \t ", false},  // only white space
        /* 6 */ {" Kitchen", true},  // not equal to "Kitchen"
    };
    QComboBox box;
    box.setEditable(true);
    QStringList expected;
    for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
        EXPECT_EQ(PortListFiller::addUnique(&box, QString::fromUtf8(rows[i].text)), rows[i].added)
            << "row " << i;
        if (rows[i].added) expected << QString::fromUtf8(rows[i].text);
        EXPECT_EQ(items(box), expected) << "row " << i;
    }
}
