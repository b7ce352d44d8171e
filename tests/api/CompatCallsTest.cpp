// Every second name, generated from the same list as the library's: with the same arguments
// it writes exactly what its target writes and returns what its target returns. Run one
// entry with --gtest_filter='*/Pos_FeedLines' and the like.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "HexBytes.h"
#include "TempDir.h"
#include "vkprinter.h"

namespace {

// A distinct, plausible value for the i-th argument of each type.
template <typename T>
T Sample(int index);
// Index k gives 3 + 7k (3, 10, 17 and so on), so no two int arguments of one call share a value
// and none of them is zero.
template <>
int Sample<int>(int index) { return 3 + 7 * index; }
template <>
const char* Sample<const char*>(int) { return "No.123"; }
template <>
const char16_t* Sample<const char16_t*>(int) { return u"A\u4E2D"; }
template <>
const int* Sample<const int*>(int index) {
    // Even indexes get the first row and odd indexes the second, so adjacent pointer arguments
    // differ. Only the first 21 entries of each row are set; the other 43 are zero.
    static const int values[2][64] = {{0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120, 130,
                                       140, 150, 160, 170, 180, 190, 200},
                                      {5, 15, 25, 35, 45, 55, 65, 75, 85, 95, 105, 115, 125, 135,
                                       145, 155, 165, 175, 185, 195, 205}};
    return values[index % 2];
}

using Call = std::function<int(PrinterHandle*)>;

// The pack expansion pairs the k-th parameter with Sample of its own type at index k, so for
// (PrinterHandle*, int, int) the call becomes function(h, 3, 10). Samples depend only on type and
// position, so two functions with the same parameter list get the same arguments.
template <typename... Parameters, std::size_t... Index>
Call WithSamples(int (*function)(PrinterHandle*, Parameters...), std::index_sequence<Index...>) {
    return [function](PrinterHandle* h) { return function(h, Sample<Parameters>(Index)...); };
}

template <typename... Parameters>
Call WithSamples(int (*function)(PrinterHandle*, Parameters...)) {
    return WithSamples(function, std::index_sequence_for<Parameters...>{});
}

struct CompatRow {
    std::string target;
    Call compat;
    Call direct;
};

// Lets googletest print a failing parameter as its target name.
std::ostream& operator<<(std::ostream& out, const CompatRow& row) { return out << row.target; }

std::vector<CompatRow> Rows() {
    std::vector<CompatRow> rows;
// Only the target name is used. The parameter and argument columns of each entry are ignored
// because WithSamples reads the types off the function pointer.
#define VK_COMPAT_ROW(target, parameters, arguments) \
    rows.push_back({#target, WithSamples(&Compat_##target), WithSamples(&target)});
    VKPRINTER_COMPAT_ENTRIES(VK_COMPAT_ROW)
#undef VK_COMPAT_ROW
    return rows;
}

struct Outcome {
    int result;
    Bytes bytes;
};

// The file is read only after Port_Close. A failed open gives -999 and no bytes, which the
// empty-output check in the test then reports.
Outcome RunOnFile(const Call& call, const std::string& path) {
    PrinterHandle* handle = Port_OpenFile(path.c_str());
    if (!handle) return {-999, {}};
    int result = call(handle);
    Port_Close(handle);
    return {result, ReadFileBytes(path)};
}

class CompatName : public ::testing::TestWithParam<CompatRow> {
protected:
    TempDir dir;
};

}  // namespace

TEST(CompatNames, ThereAreForty) { EXPECT_EQ(Rows().size(), 40u); }

TEST_P(CompatName, WritesWhatItsTargetWrites) {
    const CompatRow& row = GetParam();
    const Outcome direct = RunOnFile(row.direct, dir.File("direct.bin"));
    const Outcome compat = RunOnFile(row.compat, dir.File("compat.bin"));
    EXPECT_EQ(compat.result, direct.result) << row.target;
    EXPECT_EQ(ToHex(compat.bytes), ToHex(direct.bytes)) << row.target;
    EXPECT_FALSE(direct.bytes.empty()) << row.target << ": the sample arguments sent nothing";
    EXPECT_EQ(row.compat(nullptr), 0) << row.target << " with a null handle";
}

INSTANTIATE_TEST_SUITE_P(Entries, CompatName, ::testing::ValuesIn(Rows()),
                         [](const ::testing::TestParamInfo<CompatRow>& info) { return info.param.target; });
