// What the Windows enumerators take from SetupAPI's texts, by construction: Wine lists no
// serial, parallel or USB printing devices, so the walks themselves are only exercised on
// Windows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "io/enum/win/VKComIOEnumerator_win.h"
#include "io/enum/win/VKUsbVidPidEnumerator_win.h"

// By the rows, PortFromFriendlyName reports a port only when the name's first ')' comes after the
// marker and a number stands between them; row 8 shows that the first pair is taken and the rest
// of the name is ignored.
TEST(WindowsFriendlyName, PortNamesComeFromTheMarkerToTheFirstClosingParenthesis) {
    struct Row {
        const char* name;
        const char* marker;
        const char* port;  // null: not listed
    } rows[] = {
        /* 0 */ {"USB Serial Port (COM3)", "(COM", "COM3"},
        /* 1 */ {"Communications Port (COM12)", "(COM", "COM12"},
        /* 2 */ {"Printer Port (LPT1)", "(LPT", "LPT1"},
        /* 3 */ {"(COM)", "(COM", nullptr},               // no port number
        /* 4 */ {"Odd) Port (COM4)", "(COM", nullptr},    // a ')' before the marker
        /* 5 */ {"Bluetooth Link", "(COM", nullptr},      // no marker
        /* 6 */ {"Port (COM5", "(COM", nullptr},          // no ')'
        /* 7 */ {"Printer Port (LPT1)", "(COM", nullptr}, // the other class's marker
        /* 8 */ {"Modem (COM7) (COM8)", "(COM", "COM7"},
    };
    for (int i = 0; i < static_cast<int>(sizeof rows / sizeof rows[0]); ++i) {
        std::string port;
        const bool found = VKComIOEnumerator_win::PortFromFriendlyName(rows[i].name, rows[i].marker, &port);
        // The found flag is checked on every row; the port text is compared only when a port was
        // both expected and found, so a row that wrongly finds nothing fails once, with its index
        // and name.
        EXPECT_EQ(found, rows[i].port != nullptr) << "row " << i << ": " << rows[i].name;
        if (rows[i].port && found) {
            EXPECT_EQ(port, rows[i].port) << "row " << i;
        }
    }
}

// The rows expect upper-case hex in the entry from the lower-case vid_ and pid_ markers, with any
// mi_ part ignored. A path with upper-case markers, no pid_, or no vid_ gives no entry.
TEST(WindowsUsbIds, EntriesComeFromTheDevicePath) {
    struct Row {
        const char* path;
        const char* entry;  // null: left out
    } rows[] = {
        /* 0 */ {"\\\\?\\usb#vid_0fe6&pid_811e#5&1a2b#{28d78fad-5a12-11d1-ae5b-0000f803a8c2}",
                 "VID:0x0FE6,PID:0x811E"},
        /* 1 */ {"\\\\?\\usb#vid_04b8&pid_0e15&mi_00#6&x#{28d78fad-5a12-11d1-ae5b-0000f803a8c2}",
                 "VID:0x04B8,PID:0x0E15"},
        /* 2 */ {"\\\\?\\usb#VID_04B8&PID_0E15#x", nullptr},  // the markers are lower case
        /* 3 */ {"\\\\?\\usb#vid_04b8#x", nullptr},
        /* 4 */ {"\\\\?\\usbprint#lpt1#x", nullptr},
    };
    for (int i = 0; i < static_cast<int>(sizeof rows / sizeof rows[0]); ++i) {
        std::string entry;
        const bool found = VKUsbVidPidEnumerator_win::EntryFromPath(rows[i].path, &entry);
        EXPECT_EQ(found, rows[i].entry != nullptr) << "row " << i;
        if (rows[i].entry && found) {
            EXPECT_EQ(entry, rows[i].entry) << "row " << i;
        }
    }
}

TEST(WindowsUsbIds, AFilterPairMatchesPathsWithBothIdsAndOutOfRangeIdsMatchAny) {
    // All rows test this one path, vendor 0x1234 and product 0x5678.
    const std::string path = "\\\\?\\usb#vid_1234&pid_5678#x";
    struct Row {
        std::vector<UsbIdPair> filter;
        bool matches;
    } rows[] = {
        /* 0 */ {{}, true},
        /* 1 */ {{{0x1234, 0x5678}}, true},
        /* 2 */ {{{0x1234, 0x5679}}, false},
        /* 3 */ {{{0x9999, 0x5678}, {0x1234, 0x5678}}, true},
        /* 4 */ {{{0x1234, -1}}, true},
        /* 5 */ {{{0xFFFF, 0x5678}}, true},
        /* 6 */ {{{0xFFFF, 0x1111}}, false},
    };
    // Row 0 expects an empty filter to match any path. Row 3 expects one matching pair in the list
    // to be enough. Rows 4 and 5 expect -1 as a product id and 0xFFFF as a vendor id to match any
    // value, while row 6 shows that the other id must still match.
    for (int i = 0; i < static_cast<int>(sizeof rows / sizeof rows[0]); ++i)
        EXPECT_EQ(VKUsbVidPidEnumerator_win::PathMatches(path, rows[i].filter), rows[i].matches)
            << "row " << i;
}
