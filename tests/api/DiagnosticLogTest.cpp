// The hook for the library's diagnostic lines: with one, every line goes only to it (from
// whichever thread wrote it); null sends them to standard output again.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "Eventually.h"
#include "TempDir.h"
#include "VirtualPrinter.h"
#include "vkprinter.h"

using std::chrono::milliseconds;

namespace {

class LineCollector {
public:
    static void OnLine(const char* line, void* user) {
        auto* self = static_cast<LineCollector*>(user);
        std::lock_guard<std::mutex> lock(self->mutex_);
        self->lines_.emplace_back(line);
    }
    bool Has(const std::string& words) const {
        std::lock_guard<std::mutex> lock(mutex_);
        for (const std::string& line : lines_)
            if (line.find(words) != std::string::npos) return true;
        return false;
    }
    std::string All() const {
        std::lock_guard<std::mutex> lock(mutex_);
        std::string all;
        for (const std::string& line : lines_) all += line + "|";
        return all;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
};

// Standard output goes to a file for the scope.
class StdoutCapture {
public:
    explicit StdoutCapture(const std::string& path) : path_(path) {
        std::fflush(stdout);
        saved_ = ::dup(STDOUT_FILENO);
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ::dup2(fd, STDOUT_FILENO);
        ::close(fd);
    }
    ~StdoutCapture() { Restore(); }
    std::string Text() {
        Restore();
        std::string text;
        if (std::FILE* file = std::fopen(path_.c_str(), "rb")) {
            char buffer[512];
            size_t n;
            while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, n);
            std::fclose(file);
        }
        return text;
    }

private:
    void Restore() {
        if (saved_ < 0) return;
        std::fflush(stdout);
        ::dup2(saved_, STDOUT_FILENO);
        ::close(saved_);
        saved_ = -1;
    }
    std::string path_;
    int saved_ = -1;
};

struct HookReset {
    ~HookReset() { Port_SetLogCallback(nullptr, nullptr); }
};

// A TCP port to the virtual printer, opened with the hook installed and standard output
// captured.
class HookedTcpPort : public ::testing::Test {
protected:
    void SetUp() override {
        const unsigned short port = printer.ListenTcp();
        ASSERT_NE(port, 0) << printer.LastError();
        stdoutCapture = std::make_unique<StdoutCapture>(dir.File("stdout.txt"));
        Port_SetLogCallback(&LineCollector::OnLine, &lines);
        h = Port_OpenTcp("127.0.0.1", port, 2000);
        ASSERT_NE(h, nullptr) << Port_GetLastErrorText();
    }

    void TearDown() override { Port_Close(h); }  // a second close does nothing

    TempDir dir;
    LineCollector lines;
    HookReset reset;  // after lines: the hook goes before what it writes to
    VirtualPrinter printer;
    std::unique_ptr<StdoutCapture> stdoutCapture;
    PrinterHandle* h = nullptr;
};

}  // namespace

TEST_F(HookedTcpPort, TheHookGetsTheReceiveFailureAndCloseThreadLinesAndStdoutNone) {
    printer.DropConnectionAfter(1);
    EXPECT_EQ(Port_Write(h, "x", 1, 1000), 1);
    // The reader finds the connection closed on its own thread and starts the close thread.
    EXPECT_TRUE(Eventually([&] { return lines.Has("closeThreadFunc"); },
                           milliseconds(3000) * kTimingSlack))
        << lines.All();
    EXPECT_TRUE(lines.Has("socket recv 0. connection closed")) << lines.All();
    EXPECT_TRUE(lines.Has("StartCloseThread")) << lines.All();
    Port_Close(h);

    EXPECT_EQ(stdoutCapture->Text(), "") << "a line went to standard output beside the hook";
}

TEST(DiagnosticLog, NullRestoresStandardOutput) {
    HookReset reset;
    TempDir dir;
    LineCollector lines;
    Port_SetLogCallback(&LineCollector::OnLine, &lines);
    Port_SetLogCallback(nullptr, nullptr);

    PrinterHandle* h = Port_OpenFile(dir.File("out.bin").c_str());
    ASSERT_NE(h, nullptr);
    std::string written;
    {
        StdoutCapture stdoutCapture(dir.File("stdout.txt"));
        // A character GBK lacks: the conversion failure is reported as a diagnostic line.
        EXPECT_EQ(Pos_PrintTextGBK(h, u"\U0001F600"), 0);
        written = stdoutCapture.Text();
    }
    Port_Close(h);
    EXPECT_NE(written.find("iconv failed to convert str from WCHAR_T to GBK"), std::string::npos)
        << written;
    EXPECT_EQ(lines.All(), "");
}

TEST_F(HookedTcpPort, TheHookGetsTheRingFullLinesAndStdoutNone) {
    // More than the ring holds, with nobody reading: the oldest bytes are dropped.
    ASSERT_TRUE(printer.Transmit(std::vector<unsigned char>(20000, 0x55)));
    EXPECT_TRUE(Eventually([&] { return lines.Has("Ring full"); },
                           milliseconds(3000) * kTimingSlack))
        << lines.All();
    Port_Close(h);

    EXPECT_EQ(stdoutCapture->Text(), "") << "a line went to standard output beside the hook";
}
