// The barcode data rules, one row per case and symbology: valid data, wrong lengths, wrong
// characters, wrong check digits and empty data. Run one symbology with
// --gtest_filter='BarcodeData.*' and read the row numbers in the failures.
#include <gtest/gtest.h>

#include <string>

#include "printer/BarcodeData.h"

namespace {

// These are the symbology indices CheckBarcodeData takes; the mapping test compares
// BarcodeSymbology's results against them.
constexpr int kUpcA = 0, kUpcE = 1, kEan13 = 2, kEan8 = 3, kCode39 = 4, kItf = 5, kCodabar = 6,
              kCode93 = 7, kCode128 = 8;

// command defaults to Receipt, so only the label rows name it.
struct Row {
    int symbology;
    const char* data;
    // A row with a null reason must be valid; any other row must fail.
    const char* reason;  // null: valid; otherwise a part of the sentence
    BarcodeCommand command = BarcodeCommand::Receipt;
};

// A reason is matched as a substring, so a row may give a whole sentence or just its telling part.
// Row 1, check digit: digits in odd positions sum to 20, times 3 is 60; digits in even positions
// sum to 25; 85 needs 5 to reach 90, so "...6" fails in row 2. Row 18 works the same way with
// weights 1 and 3: 26 + 34·3 = 128, so the check digit is 2. Eleven or seven digits carry no check
// digit and are valid. In label rows Code 128 is plain text, so "{X" passes there but not in row
// 58.
const Row kRows[] = {
    // UPC-A
    /*  0 */ {kUpcA, "01234567890", nullptr},
    /*  1 */ {kUpcA, "012345678905", nullptr},
    /*  2 */ {kUpcA, "012345678906", "UPC-A check digit of \"012345678906\" is 6, but the digits before it give 5"},
    /*  3 */ {kUpcA, "0123456789", "UPC-A takes 11 or 12 digits; \"0123456789\" has 10"},
    /*  4 */ {kUpcA, "0123456789A", "UPC-A takes 11 or 12 digits; \"0123456789A\" has letters"},
    /*  5 */ {kUpcA, "", "UPC-A takes 11 or 12 digits; the data is empty"},
    // UPC-E: 6 digits, number system 0 with 7, 8 (check digit), 11 or 12 (UPC-A it shortens)
    /*  6 */ {kUpcE, "123456", nullptr},
    /*  7 */ {kUpcE, "0123456", nullptr},
    /*  8 */ {kUpcE, "01234565", nullptr},
    /*  9 */ {kUpcE, "01234564", "UPC-E check digit of \"01234564\" is 4, but the digits before it give 5"},
    /* 10 */ {kUpcE, "1123456", "starts with the number system 0; \"1123456\" starts with 1"},
    /* 11 */ {kUpcE, "01200000345", nullptr},
    /* 12 */ {kUpcE, "012000003455", nullptr},
    /* 13 */ {kUpcE, "01234567890", "UPC-E cannot shorten the UPC-A number \"01234567890\""},
    /* 14 */ {kUpcE, "12345", "UPC-E takes 6, 7, 8, 11 or 12 digits; \"12345\" has 5"},
    /* 15 */ {kUpcE, "12345X", "has letters"},
    /* 16 */ {kUpcE, "", "the data is empty"},
    // EAN-13
    /* 17 */ {kEan13, "690123456789", nullptr},
    /* 18 */ {kEan13, "6901234567892", nullptr},
    /* 19 */ {kEan13, "6901234567893", "EAN-13 check digit of \"6901234567893\" is 3, but the digits before it give 2"},
    /* 20 */ {kEan13, "ABC", "EAN-13 takes 12 or 13 digits; \"ABC\" has letters"},
    /* 21 */ {kEan13, "1234567", "EAN-13 takes 12 or 13 digits; \"1234567\" has 7"},
    /* 22 */ {kEan13, "69012345678-", "has '-', not a digit"},
    /* 23 */ {kEan13, "", "the data is empty"},
    // EAN-8
    /* 24 */ {kEan8, "1234567", nullptr},
    /* 25 */ {kEan8, "12345670", nullptr},
    /* 26 */ {kEan8, "12345671", "EAN-8 check digit of \"12345671\" is 1, but the digits before it give 0"},
    /* 27 */ {kEan8, "123456789", "EAN-8 takes 7 or 8 digits; \"123456789\" has 9"},
    /* 28 */ {kEan8, "", "the data is empty"},
    // Code 39
    /* 29 */ {kCode39, "CODE 39-$/+%.", nullptr},
    /* 30 */ {kCode39, "*AB12*", nullptr},
    /* 31 */ {kCode39, "code39", "has 'c' (lower case)"},
    /* 32 */ {kCode39, "A*B", "has '*'"},
    /* 33 */ {kCode39, "*AB", "'*' (the start and stop character) at one end only"},
    /* 34 */ {kCode39, "**", "has no characters"},
    /* 35 */ {kCode39, "", "Code 39 data is empty"},
    // ITF
    /* 36 */ {kItf, "12345678", nullptr},
    /* 37 */ {kItf, "1234567", "ITF takes an even number of digits; \"1234567\" has 7"},
    /* 38 */ {kItf, "12AB", "has letters"},
    /* 39 */ {kItf, "", "the data is empty"},
    // Codabar
    /* 40 */ {kCodabar, "A40156B", nullptr},
    /* 41 */ {kCodabar, "c-$:/.+d", nullptr},
    /* 42 */ {kCodabar, "123456", "Codabar starts and stops with one of A, B, C, D; \"123456\" starts with '1'"},
    /* 43 */ {kCodabar, "A123", "\"A123\" stops with '3'"},
    /* 44 */ {kCodabar, "A1C2B", "has 'C'"},
    /* 45 */ {kCodabar, "AB", "is too short"},
    /* 46 */ {kCodabar, "", "the data is empty"},
    // Code 93
    /* 47 */ {kCode93, "Test 93 {~}", nullptr},
    /* 48 */ {kCode93, "caf\xC3\xA9", "Code 93 takes ASCII characters; \"caf\\xC3\\xA9\" has byte 195"},
    /* 49 */ {kCode93, "", "Code 93 data is empty"},
    // Code 128 (GS k): code sets, selectors, shifts, functions
    /* 50 */ {kCode128, "{BNo.123", nullptr},
    /* 51 */ {kCode128, "{AAB\x01\x1F", nullptr},
    /* 52 */ {kCode128, "{C\x01\x63{1\x05", nullptr},
    /* 53 */ {kCode128, "No.123", nullptr},  // starts in code set B
    /* 54 */ {kCode128, "{B{{x{SA{4y", nullptr},
    /* 55 */ {kCode128, "{Aab", "Code 128 code set A takes bytes 0x00-0x5F (upper case and controls); \"{Aab\" has 'a'"},
    /* 56 */ {kCode128, "{C\x64", "code set C takes byte values 0-99"},
    /* 57 */ {kCode128, "{C12{2", "has \"{2\", which code set C does not take"},
    /* 58 */ {kCode128, "{XAB", "has \"{X\""},
    /* 59 */ {kCode128, "{BAB{", "ends in '{' without its code-set selector"},
    /* 60 */ {kCode128, "{B", "has no characters after its selectors"},
    /* 61 */ {kCode128, "{B\xC3\xA9", "code set B takes bytes 0x20-0x7F"},
    /* 62 */ {kCode128, "", "Code 128 data is empty"},
    // Label barcodes: Code 128 is plain text there, the rest as GS k
    /* 63 */ {kCode128, "No.123456", nullptr, BarcodeCommand::Label},
    /* 64 */ {kCode128, "{X", nullptr, BarcodeCommand::Label},
    /* 65 */ {kEan13, "12345", "EAN-13 takes 12 or 13 digits", BarcodeCommand::Label},
};

}  // namespace

TEST(BarcodeData, EveryRowIsJudgedAsItsSymbologyDefines) {
    for (const Row& row : kRows) {
        const std::size_t i = static_cast<std::size_t>(&row - kRows);
        std::string reason;
        const bool valid = CheckBarcodeData(row.symbology, row.data, row.command, &reason);
        // A valid row that fails prints the reason CheckBarcodeData gave, which points at the rule
        // that rejected it.
        if (!row.reason) {
            EXPECT_TRUE(valid) << "row " << i << " (" << row.data << "): " << reason;
            continue;
        }
        EXPECT_FALSE(valid) << "row " << i << " (" << row.data << ")";
        // Only the row's fragment must appear; the rest of the message can change without breaking
        // this test.
        EXPECT_NE(reason.find(row.reason), std::string::npos)
            << "row " << i << ": said \"" << reason << "\", expected \"" << row.reason << "\"";
    }
}

TEST(BarcodeData, TypesMapToSymbologiesPerCommand) {
    // For receipts, 65 maps to UPC-A, 73 to Code 128 and 2 to EAN-13, while 74 and 9 give -1. For
    // labels, 8 maps to Code 128 and 65 gives -1.
    EXPECT_EQ(BarcodeSymbology(65, BarcodeCommand::Receipt), kUpcA);
    EXPECT_EQ(BarcodeSymbology(73, BarcodeCommand::Receipt), kCode128);
    EXPECT_EQ(BarcodeSymbology(2, BarcodeCommand::Receipt), kEan13);
    EXPECT_EQ(BarcodeSymbology(74, BarcodeCommand::Receipt), -1);
    EXPECT_EQ(BarcodeSymbology(9, BarcodeCommand::Receipt), -1);
    EXPECT_EQ(BarcodeSymbology(8, BarcodeCommand::Label), kCode128);
    EXPECT_EQ(BarcodeSymbology(65, BarcodeCommand::Label), -1) << "label numbers stop at 8";
    std::string reason;
    // Null data and the unknown symbology 9 are both rejected, and each result goes through the
    // same reason pointer.
    EXPECT_FALSE(CheckBarcodeData(kEan13, nullptr, BarcodeCommand::Receipt, &reason));
    EXPECT_FALSE(CheckBarcodeData(9, "1", BarcodeCommand::Receipt, &reason));
}
