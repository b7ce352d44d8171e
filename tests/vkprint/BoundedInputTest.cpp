// vkprint on input it cannot or must not take whole, and on output it cannot write: each run
// ends with exit 1 and one sentence on standard error, never an abort or a run out of memory.
#include <gtest/gtest.h>

#include <png.h>

#include <string>
#include <vector>

#include "ProgramRun.h"
#include "TempDir.h"
#include "VirtualPrinter.h"

namespace {

const std::string kProgram = VKPRINT_PROGRAM;

// One pixel across, 65535 rows: a few hundred bytes that widen into an endless picture.
void WriteTallPng(const std::string& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = 1;
    image.height = 65535;
    image.format = PNG_FORMAT_GRAY;
    const std::vector<unsigned char> pixels(65535, 0);
    png_image_write_to_file(&image, path.c_str(), 0, pixels.data(), 0, nullptr);
}

// The command run by a shell, so its standard streams can be any file.
ProgramRun RunShell(const std::string& command) {
    ProgramOptions options;
    options.limitMs = 30000;
    return RunProgram({"/bin/sh", "-c", command}, options);
}

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

}  // namespace

TEST(VkprintBounds, OversizedEndlessAndUnwritableRunsExitOneWithASentence) {
    TempDir dir;
    const std::string tall = dir.File("tall.png");
    WriteTallPng(tall);
    const std::string port = " --port " + Quoted("file:" + dir.File("out.bin"));
    const std::string program = "exec " + Quoted(kProgram);
    struct Row {
        std::string command;
        const char* sentence;  // what standard error says
    } rows[] = {
        /* 0 */ {program + " image " + Quoted(tall) + " --width 65535" + port, "too large to print"},
        /* 1 */ {program + " image " + Quoted(tall) + " --width 100" + port, "too large to print"},
        /* 2 */ {program + " image /dev/zero" + port,
                 "/dev/zero is larger than 64 MiB: vkprint reads at most 64 MiB from a file or standard input"},
        /* 3 */ {program + " raw --file /dev/zero" + port, "/dev/zero is larger than 64 MiB"},
        /* 4 */ {program + " text -" + port + " </dev/zero", "standard input is larger than 64 MiB"},
        /* 5 */ {program + " --version >/dev/full", "cannot write the output: No space left on device"},
        /* 6 */ {program + " help text >/dev/full", "cannot write the output: No space left on device"},
    };
    for (const Row& row : rows) {
        const ProgramRun run = RunShell(row.command);
        const std::size_t i = static_cast<std::size_t>(&row - rows);
        EXPECT_FALSE(run.timedOut) << "row " << i;
        EXPECT_EQ(run.exitStatus, 1) << "row " << i << ": " << run.err;
        EXPECT_EQ(run.err.rfind("vkprint: ", 0), 0u) << "row " << i << ": " << run.err;
        EXPECT_NE(run.err.find(row.sentence), std::string::npos) << "row " << i << ": " << run.err;
        EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "row " << i << ", one line: " << run.err;
    }
}

// A query whose answer cannot be written fails too, after talking to the printer.
TEST(VkprintBounds, StatusAsJsonToAFullDiskFails) {
    VirtualPrinter printer;
    printer.SetRecording(false);
    const unsigned short tcp = printer.ListenTcp();
    ASSERT_NE(tcp, 0u) << printer.LastError();
    const ProgramRun run = RunShell("exec " + Quoted(kProgram) + " status --json --port tcp://127.0.0.1:" +
                                    std::to_string(tcp) + " >/dev/full");
    EXPECT_EQ(run.exitStatus, 1) << run.err;
    EXPECT_NE(run.err.find("vkprint: cannot write the output"), std::string::npos) << run.err;
}
