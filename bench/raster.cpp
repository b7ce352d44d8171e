// Picture to command block: the whole path from 8-bit gray pixels to the finished block of each
// raster form, for both binarization methods, on a 576 x 4000 photo-like picture. References
// run in the same process: memcpy of the same pixel bytes (the floor any pass over the picture
// pays), libjbig encoding the same bitmap as one single image (what the JBIG form would cost
// without its bands), and libjbig coding the same 24-row bands as the SDK's own T.85 coder,
// with its template search off (like for like). The ratios to them are printed after the run.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

extern "C" {
#include <jbig85.h>
}

#include "BenchSupport.h"
#include "RasterTestPictures.h"
#include "printer/raster/JbigBandEncoder.h"
#include "printer/raster/MonoBitmap.h"
#include "printer/raster/RasterImageCommand.h"
#include "printer/raster/RasterTypes.h"

namespace {

constexpr std::uint32_t kWidth = 576;
constexpr std::uint32_t kHeight = 4000;
constexpr int kLabelForm = 3;

const std::vector<unsigned char>& Picture() {
    static const std::vector<unsigned char> picture = PhotoLikeGray(kWidth, kHeight);
    return picture;
}

struct Bitmap {
    std::vector<unsigned char> bits;
    std::uint32_t bytesPerRow = 0;
};

Bitmap BitmapOf(int method) {
    std::size_t size = 0;
    Bitmap b;
    unsigned char* bits = ConvertToMonoBitmap(Picture().data(), kWidth, kHeight, kWidth,
                                              PixelGray8, method, &size, &b.bytesPerRow);
    if (!bits) std::abort();
    b.bits.assign(bits, bits + size);
    std::free(bits);
    return b;
}

void Memcpy(benchmark::State& state) {
    const std::vector<unsigned char>& picture = Picture();
    std::vector<unsigned char> copy(picture.size());
    for (auto _ : state) {
        std::memcpy(copy.data(), picture.data(), picture.size());
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(picture.size()));
}

struct CountingOutput {
    unsigned char* destination;
    std::size_t capacity, total;
};

void CountAndCopy(unsigned char* start, std::size_t len, void* file) {
    auto* out = static_cast<CountingOutput*>(file);
    if (out->total + len <= out->capacity) std::memcpy(out->destination + out->total, start, len);
    out->total += len;
}

// The reference: the same bitmap as one JBIG image, same encoder options, same kind of output
// callback, into a buffer allocated once outside the loop. templateLimit -1 is the encoder's
// default (127, with its adaptive-template search); 0 turns the search off, which shows what the
// arithmetic coding alone costs.
void JbigSingleImage(benchmark::State& state, int method, int templateLimit) {
    Bitmap bitmap = BitmapOf(method);
    std::vector<unsigned char> output(bitmap.bits.size() + 4096);
    std::size_t encoded = 0;
    for (auto _ : state) {
        CountingOutput out{output.data(), output.size(), 0};
        jbg85_enc_state encoder;
        jbg85_enc_init(&encoder, 8ul * bitmap.bytesPerRow, kHeight, CountAndCopy, &out);
        jbg85_enc_options(&encoder, 0, 0, templateLimit);
        unsigned char* row = bitmap.bits.data();
        for (std::uint32_t y = 0; y < kHeight; ++y, row += bitmap.bytesPerRow) {
            jbg85_enc_lineout(&encoder, row, y > 0 ? row - bitmap.bytesPerRow : nullptr,
                              y > 1 ? row - 2 * bitmap.bytesPerRow : nullptr);
        }
        encoded = out.total;
        benchmark::DoNotOptimize(encoded);
    }
    state.counters["bytes_out"] = static_cast<double>(encoded);
}

constexpr std::uint32_t kBandRows = 24;

// The bands of the JBIG form, each coded as an image of its own, by the SDK's coder and by
// libjbig with its template search off (the SDK's coder makes no template moves either): the
// same bands, the same kind of output into a buffer allocated once outside the loop.
void BandsOwn(benchmark::State& state, int method) {
    Bitmap bitmap = BitmapOf(method);
    std::vector<unsigned char> output(bitmap.bits.size() + 4096);
    std::size_t encoded = 0;
    for (auto _ : state) {
        JbigSink sink{output.data(), output.size(), 0, 0};
        for (std::uint32_t top = 0; top < kHeight; top += kBandRows) {
            const std::uint32_t rows = kHeight - top < kBandRows ? kHeight - top : kBandRows;
            EncodeJbigBand(bitmap.bits.data() + static_cast<std::size_t>(top) * bitmap.bytesPerRow,
                           bitmap.bytesPerRow, rows, &sink);
        }
        encoded = sink.total;
        benchmark::DoNotOptimize(encoded);
    }
    state.counters["bytes_out"] = static_cast<double>(encoded);
}

void BandsReference(benchmark::State& state, int method) {
    Bitmap bitmap = BitmapOf(method);
    std::vector<unsigned char> output(bitmap.bits.size() + 4096);
    std::size_t encoded = 0;
    for (auto _ : state) {
        CountingOutput out{output.data(), output.size(), 0};
        for (std::uint32_t top = 0; top < kHeight; top += kBandRows) {
            const std::uint32_t rows = kHeight - top < kBandRows ? kHeight - top : kBandRows;
            jbg85_enc_state encoder;
            jbg85_enc_init(&encoder, 8ul * bitmap.bytesPerRow, rows, CountAndCopy, &out);
            jbg85_enc_options(&encoder, 0, 0, 0);
            unsigned char* row = bitmap.bits.data() + static_cast<std::size_t>(top) * bitmap.bytesPerRow;
            for (std::uint32_t y = 0; y < rows; ++y, row += bitmap.bytesPerRow) {
                jbg85_enc_lineout(&encoder, row, y > 0 ? row - bitmap.bytesPerRow : nullptr,
                                  y > 1 ? row - 2 * bitmap.bytesPerRow : nullptr);
            }
        }
        encoded = out.total;
        benchmark::DoNotOptimize(encoded);
    }
    state.counters["bytes_out"] = static_cast<double>(encoded);
}

// Pixels in, finished block out: conversion, padding copy, framing and compression.
void WholePath(benchmark::State& state, int method, int form) {
    const std::vector<unsigned char>& picture = Picture();
    std::size_t length = 0;
    for (auto _ : state) {
        std::size_t size = 0;
        std::uint32_t bytesPerRow = 0;
        unsigned char* bitmap = ConvertToMonoBitmap(picture.data(), kWidth, kHeight, kWidth,
                                                    PixelGray8, method, &size, &bytesPerRow);
        unsigned char* block =
            form == kLabelForm
                ? BuildLabelBitmapCommand(0, 0, bytesPerRow, kWidth, kHeight, 0, bitmap, &length)
                : BuildRasterImageCommand(bitmap, bytesPerRow, kWidth, kHeight, form, &length);
        if (!block) state.SkipWithError("no block");
        benchmark::DoNotOptimize(block);
        std::free(block);
        std::free(bitmap);
    }
    state.counters["bytes_out"] = static_cast<double>(length);
}

// The JBIG form alone, from a finished bitmap, for the like-for-like comparison with one image.
void JbigFormFromBitmap(benchmark::State& state, int method) {
    Bitmap bitmap = BitmapOf(method);
    std::size_t length = 0;
    for (auto _ : state) {
        unsigned char* block = BuildRasterImageCommand(bitmap.bits.data(), bitmap.bytesPerRow,
                                                       kWidth, kHeight, CompressRasterCmd2, &length);
        if (!block) state.SkipWithError("no block");
        benchmark::DoNotOptimize(block);
        std::free(block);
    }
    state.counters["bytes_out"] = static_cast<double>(length);
}

const char* MethodName(int method) { return method == Dithering ? "Dithering" : "Thresholding"; }

const char* FormName(int form) {
    switch (form) {
        case StandardRasterCmd: return "StandardRasterCmd";
        case CompressRasterCmd1: return "CompressRasterCmd1";
        case CompressRasterCmd2: return "CompressRasterCmd2";
        default: return "LabelRasterCmd";
    }
}

// CPU time: every benchmark here is one thread, and CPU time stays comparable when other
// work shares the machine, which real time does not.
class RatioReporter : public bench::RatioReporterBase {
public:
    RatioReporter() : RatioReporterBase(Time::Cpu) {}

    void PrintRatios() const override {
        std::printf("\nRatios (CPU time, same run)%39s\n", "target");
        for (int method : {Dithering, Thresholding}) {
            const std::string m = MethodName(method);
            Ratio("Path/" + m + "/StandardRasterCmd", "Memcpy", 4.0);
            Ratio("Path/" + m + "/CompressRasterCmd1", "Memcpy", 6.0);
            Ratio("Path/" + m + "/LabelRasterCmd", "Memcpy", 0);
            Ratio("Path/" + m + "/CompressRasterCmd2", "JbigSingleImage/" + m, 1.3);
            Ratio("JbigForm/" + m, "JbigSingleImage/" + m, 1.3);
            Ratio("JbigForm/" + m, "JbigSingleImageNoSearch/" + m, 0);
            Ratio("BandsOwn/" + m, "BandsReference/" + m, 0.8);
        }
    }

private:
    void Ratio(const std::string& name, const std::string& reference, double target) const {
        const auto a = seconds_.find(name), b = seconds_.find(reference);
        if (a == seconds_.end() || b == seconds_.end() || b->second <= 0) return;
        const double ratio = a->second / b->second;
        std::printf("  %-34s / %-28s %6.2f", name.c_str(), reference.c_str(), ratio);
        if (target > 0) std::printf("   <= %.1f %s", target, ratio <= target ? "met" : "MISSED");
        std::printf("\n");
    }
};

}  // namespace

// Each benchmark runs this often and the ratios use the medians, which keeps them steady on a
// machine that is busy with other work.
constexpr int kRepetitions = 5;

int main(int argc, char** argv) {
    benchmark::RegisterBenchmark("Memcpy", Memcpy)->Unit(benchmark::kMicrosecond)->Repetitions(kRepetitions)->ReportAggregatesOnly(true);
    for (int method : {Dithering, Thresholding}) {
        const std::string m = MethodName(method);
        benchmark::RegisterBenchmark(("JbigSingleImage/" + m).c_str(), JbigSingleImage, method, -1)
            ->Unit(benchmark::kMicrosecond)->Repetitions(kRepetitions)->ReportAggregatesOnly(true);
        benchmark::RegisterBenchmark(("JbigSingleImageNoSearch/" + m).c_str(), JbigSingleImage,
                                     method, 0)
            ->Unit(benchmark::kMicrosecond)->Repetitions(kRepetitions)->ReportAggregatesOnly(true);
        const int forms[] = {StandardRasterCmd, CompressRasterCmd1, CompressRasterCmd2, kLabelForm};
        for (int form : forms) {
            benchmark::RegisterBenchmark(("Path/" + m + "/" + FormName(form)).c_str(), WholePath,
                                         method, form)
                ->Unit(benchmark::kMicrosecond)->Repetitions(kRepetitions)->ReportAggregatesOnly(true);
        }
        benchmark::RegisterBenchmark(("JbigForm/" + m).c_str(), JbigFormFromBitmap, method)
            ->Unit(benchmark::kMicrosecond)->Repetitions(kRepetitions)->ReportAggregatesOnly(true);
        benchmark::RegisterBenchmark(("BandsOwn/" + m).c_str(), BandsOwn, method)
            ->Unit(benchmark::kMicrosecond)->Repetitions(kRepetitions)->ReportAggregatesOnly(true);
        benchmark::RegisterBenchmark(("BandsReference/" + m).c_str(), BandsReference, method)
            ->Unit(benchmark::kMicrosecond)->Repetitions(kRepetitions)->ReportAggregatesOnly(true);
    }
    RatioReporter reporter;
    return bench::RunAndReport(argc, argv, reporter, bench::Interleave::No);
}
