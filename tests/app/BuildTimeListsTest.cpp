// The build-time lists: a tag counts when it occurs, brackets included, in the list text.
#include <gtest/gtest.h>

#include "BuildTimeLists.h"

TEST(BuildTimeLists, TagsMatchWithTheirBrackets) {
    struct Row {
        const char* list;
        const char* tag;
        bool named;
    };
    const Row rows[] = {
        /*  0 */ {enabledPortKinds, "[USB]", true},
        /*  1 */ {enabledPortKinds, "[USBVIDPID]", false},  // "[USB]" is no prefix match
        /*  2 */ {enabledPortKinds, "[BT2]", false},
        /*  3 */ {enabledPortKinds, "[BT4]", false},
        /*  4 */ {enabledPortKinds, "[FILE]", true},
        /*  5 */ {defaultPortKind, "[USB]", true},
        /*  6 */ {defaultPortKind, "[COM]", false},
        /*  7 */ {enabledDetailPages, "[Barcode]", true},
        /*  8 */ {enabledDetailPages, "[BarcodeLabel]", false},
        /*  9 */ {defaultDetailPage, "[Text]", true},
        /* 10 */ {"(\"[COM]\")", "COM", true},  // plain substring test, nothing is parsed
        /* 11 */ {nullptr, "[COM]", false},
        /* 12 */ {enabledPortKinds, nullptr, false},
    };
    for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i)
        EXPECT_EQ(listNamesTag(rows[i].list, rows[i].tag), rows[i].named) << "row " << i;
}
