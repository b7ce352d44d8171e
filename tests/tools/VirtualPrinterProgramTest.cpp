// The virtual-printer program as its user runs it: rendering jobs to PNG files, serving
// clients at once (or one after another and saying so), dropping idle clients, keeping its
// memory flat over any amount of input, the drop and stop-reading options, and naming a bad
// argument.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Eventually.h"
#include "TempDir.h"
#include "vkprinter.h"

// Passed to posix_spawn so the program inherits the test's environment.
extern char** environ;

namespace {

// The program running with its standard output and error read through pipes.
class ProgramRun {
public:
    // The program path becomes argv[0]. The pipes are close-on-exec so the parent's read ends do
    // not leak into the child. The dup2 actions install the write ends as the child's standard
    // output and error. If a pipe cannot be made, pid_, out_ and err_ stay -1, so Port returns 0
    // and Wait returns -1.
    explicit ProgramRun(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), VK_VIRTUAL_PRINTER_PROGRAM);
        int out[2], err[2];
        if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_adddup2(&actions, err[1], 2);
        std::vector<char*> argv;
        // argv needs writable char pointers, and these point into the local arguments vector,
        // which outlives the spawn call.
        for (std::string& argument : arguments) argv.push_back(&argument[0]);
        argv.push_back(nullptr);
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        ::close(err[1]);
        out_ = out[0];
        err_ = err[0];
    }
    // Stop first, so the program is terminated and reaped before its pipes are closed.
    ~ProgramRun() {
        Stop();
        if (out_ >= 0) ::close(out_);
        if (err_ >= 0) ::close(err_);
    }

    // Reads the output until it contains `text` or the time-out passes.
    bool WaitForOutput(const std::string& text, std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
        // output_ keeps everything read so far, so text printed before this call still counts. The
        // remaining time is recomputed on each pass: after 5 s of a 20 s limit, the next poll gets
        // 15 s.
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (output_.find(text) == std::string::npos) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            // ReadSome fails on a time-out, or once both pipes have ended, so a program that exits
            // ends the wait early.
            if (left.count() <= 0 || !ReadSome(static_cast<int>(left.count()))) return false;
        }
        return true;
    }
    // Waits for the program to end by itself; its exit status, or -1.
    int Wait() {
        // Draining both pipes until they end, or until 20 s pass without data, keeps the child
        // from blocking on a full pipe before waitpid.
        while (ReadSome(20000)) {
        }
        int status = 0;
        if (pid_ > 0 && ::waitpid(pid_, &status, 0) == pid_) {
            pid_ = -1;
            // A normal exit gives its exit code; death by a signal gives -1.
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        return -1;
    }
    // After Wait, pid_ is -1, so the destructor's second Stop does nothing.
    void Stop() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        Wait();
    }
    unsigned short Port() {
        if (!WaitForOutput("(Ctrl-C")) return 0;
        const std::size_t at = output_.find("127.0.0.1:");
        return at == std::string::npos ? 0 : static_cast<unsigned short>(std::stoi(output_.substr(at + 10)));
    }
    const std::string& Output() const { return output_; }
    const std::string& Errors() const { return errors_; }
    // The program's peak resident memory so far, in KiB (0 when unknown).
    long PeakResidentKiB() const {
        // VmHWM is the peak resident size in /proc/<pid>/status. After Wait has reaped the
        // program, pid_ is -1, no such file exists, and the result is 0.
        std::FILE* file = std::fopen(("/proc/" + std::to_string(pid_) + "/status").c_str(), "r");
        if (!file) return 0;
        char line[256];
        long kib = 0;
        while (std::fgets(line, sizeof line, file))
            if (std::sscanf(line, "VmHWM: %ld kB", &kib) == 1) break;
        std::fclose(file);
        return kib;
    }

private:
    bool ReadSome(int timeoutMs) {
        pollfd fds[2] = {{out_, POLLIN, 0}, {err_, POLLIN, 0}};
        // poll ignores a negative descriptor, so a pipe already closed here never reports events.
        if (out_ < 0 && err_ < 0) return false;
        if (::poll(fds, 2, timeoutMs) <= 0) return false;
        bool any = false;
        char buffer[4096];
        for (int k = 0; k < 2; ++k) {
            // POLLHUP also sets revents; the read then returns 0 and that pipe is closed below.
            if (!fds[k].revents) continue;
            const ssize_t n = ::read(fds[k].fd, buffer, sizeof buffer);
            if (n > 0) {
                (k == 0 ? output_ : errors_).append(buffer, static_cast<std::size_t>(n));
                any = true;
            } else {
                ::close(fds[k].fd);
                (k == 0 ? out_ : err_) = -1;
                // Hitting the end of one pipe still counts as progress while the other is open, so
                // callers keep looping until both are done.
                any = any || out_ >= 0 || err_ >= 0;
            }
        }
        // Returns true if data arrived or one pipe is still open. Returns false on a time-out, a
        // poll error, or both pipes closed.
        return any;
    }

    // -1 means no process; out_ and err_ at -1 mean no open pipe.
    pid_t pid_ = -1;
    int out_ = -1, err_ = -1;
    std::string output_, errors_;
};

// Returns a descriptor connected to the loopback address, or -1. The address and port are put into
// network byte order.
int ConnectLoopback(unsigned short port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Returns up to count bytes from the start of the file: fewer if the file is shorter, and none if
// it cannot be opened. A full-length result therefore shows the file exists and is at least count
// bytes long.
std::vector<unsigned char> FileStart(const std::string& path, std::size_t count) {
    std::vector<unsigned char> bytes(count);
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return {};
    bytes.resize(std::fread(bytes.data(), 1, count, file));
    std::fclose(file);
    return bytes;
}

}  // namespace

TEST(VirtualPrinterProgram, RendersEachJobToANumberedPngAndPrintsItsPath) {
    TempDir dir;
    const std::string out = dir.File("out");
    // Port 0 lets the system choose the port, which Port() then reads from the output.
    ProgramRun program({"--port", "0", "--render", out, "--paper", "58", "--quiet"});
    const unsigned short port = program.Port();
    ASSERT_NE(port, 0) << program.Output() << program.Errors();
    PrinterHandle* h = Port_OpenTcp("127.0.0.1", port, 3000);
    ASSERT_NE(h, nullptr);
    Pos_PrintText(h, "first job\n");
    Pos_FullCutPaper(h);
    Pos_PrintText(h, "second job, ended by the disconnect\n");
    // The cut ends job 1, and closing the connection ends job 2, so two numbered files are
    // expected.
    Port_Close(h);
    ASSERT_TRUE(program.WaitForOutput("client 1 disconnected")) << program.Output();
    EXPECT_NE(program.Output().find("job printed: " + out + "/job-0001-client1.png (384 x"), std::string::npos)
        << program.Output();
    EXPECT_NE(program.Output().find("job printed: " + out + "/job-0002-client1.png (384 x"), std::string::npos)
        << program.Output();
    for (const char* name : {"/job-0001-client1.png", "/job-0002-client1.png"}) {
        // 24 bytes cover the 8-byte signature, the IHDR length and type (8 bytes), then the width
        // and height (4 bytes each). Bytes 16 to 19 are the big-endian width, expected to be 384
        // dots on 58 mm paper.
        const std::vector<unsigned char> start = FileStart(out + name, 24);
        ASSERT_EQ(start.size(), 24u) << name;
        EXPECT_EQ(std::memcmp(start.data(), "\x89PNG\r\n\x1a\n", 8), 0) << name;
        EXPECT_EQ(start[16] << 24 | start[17] << 16 | start[18] << 8 | start[19], 384) << name << " width";
    }
}

TEST(VirtualPrinterProgram, ASecondClientIsToldOfAndServedWhenTheFirstLeaves) {
    // With one client allowed, the second connection is announced but not read.
    ProgramRun program({"--port", "0", "--max-clients", "1"});
    const unsigned short port = program.Port();
    ASSERT_NE(port, 0) << program.Output() << program.Errors();
    const int first = ConnectLoopback(port);
    ASSERT_GE(first, 0);
    ASSERT_TRUE(program.WaitForOutput("client 1 connected")) << program.Output();
    const int second = ConnectLoopback(port);
    ASSERT_GE(second, 0);
    EXPECT_TRUE(program.WaitForOutput("another client is connecting while client 1 is connected: "
                                      "it is accepted when client 1 disconnects"))
        << program.Output();
    // The second client sends first, yet its bytes must not be dumped while client 1 is still
    // connected. In the dump, "41 41 41" is "AAA" and "42 42" is "BB".
    ASSERT_EQ(::send(second, "BB", 2, MSG_NOSIGNAL), 2);
    ASSERT_EQ(::send(first, "AAA", 3, MSG_NOSIGNAL), 3);
    EXPECT_TRUE(program.WaitForOutput("41 41 41")) << program.Output();
    EXPECT_EQ(program.Output().find("42 42"), std::string::npos) << "the second client was read too early";
    ::close(first);
    EXPECT_TRUE(program.WaitForOutput("client 1 disconnected after 3 bytes")) << program.Output();
    EXPECT_TRUE(program.WaitForOutput("client 2 connected")) << program.Output();
    // "00000000" is the offset column of the dump, and "|BB|" its printable column.
    EXPECT_TRUE(program.WaitForOutput("00000000  42 42")) << program.Output();
    EXPECT_TRUE(program.WaitForOutput("|BB|")) << program.Output();
    ::close(second);
    EXPECT_TRUE(program.WaitForOutput("client 2 disconnected after 2 bytes")) << program.Output();
}

TEST(VirtualPrinterProgram, DropsOrStopsReadingAfterTheGivenBytesOnEachConnection) {
    ProgramRun dropping({"--port", "0", "--drop-after", "5"});
    const unsigned short dropPort = dropping.Port();
    ASSERT_NE(dropPort, 0);
    // The limit counts per connection, so client 2 is also dropped at 5 bytes, not at once.
    for (int client = 1; client <= 2; ++client) {
        const int fd = ConnectLoopback(dropPort);
        ASSERT_GE(fd, 0);
        ::send(fd, "0123456789", 10, MSG_NOSIGNAL);
        EXPECT_TRUE(dropping.WaitForOutput("client " + std::to_string(client) + " disconnected after 5 bytes"))
            << dropping.Output();
        ::close(fd);
    }

    ProgramRun stopping({"--port", "0", "--stop-reading-after", "4"});
    const unsigned short stopPort = stopping.Port();
    ASSERT_NE(stopPort, 0);
    const int fd = ConnectLoopback(stopPort);
    ASSERT_GE(fd, 0);
    ::send(fd, "0123456789", 10, MSG_NOSIGNAL);
    EXPECT_TRUE(stopping.WaitForOutput("client 1: stopped reading after 4 bytes")) << stopping.Output();
    // "34 35" are the bytes '4' and '5', sent after the fourth byte, so they must never be dumped.
    EXPECT_EQ(stopping.Output().find("34 35"), std::string::npos) << stopping.Output();
    ::close(fd);
}

TEST(VirtualPrinterProgram, NamesTheBadArgument) {
    struct Row {
        std::vector<std::string> arguments;
        const char* message;
    } rows[] = {
        /* 0 */ {{"--paper", "60"}, "bad value '60' for --paper: expected 58 or 80"},
        /* 1 */ {{"--port", "70000"}, "bad value '70000' for --port"},
        /* 2 */ {{"--drop-after", "-3"}, "bad value '-3' for --drop-after"},
        /* 3 */ {{"--stop-reading-after"}, "--stop-reading-after needs a value"},
        /* 4 */ {{"--status", "16,12"}, "bad value '16,12' for --status"},
        /* 5 */ {{"--colour"}, "unknown option '--colour'"},
        /* 6 */ {{"--max-clients", "0"}, "bad value '0' for --max-clients: expected a number of clients, 1 to 64"},
        /* 7 */ {{"--idle-timeout", "soon"}, "bad value 'soon' for --idle-timeout"},
        /* 8 */ {{"--max-jobs", "-1"}, "bad value '-1' for --max-jobs"},
    };
    for (const Row& row : rows) {
        ProgramRun program(row.arguments);
        // A bad argument ends the program by itself with status 2, so Wait needs no SIGTERM.
        EXPECT_EQ(program.Wait(), 2) << "row " << &row - rows;
        EXPECT_NE(program.Errors().find(row.message), std::string::npos)
            << "row " << &row - rows << ": " << program.Errors();
    }
}

// A client that connects and says nothing holds up no one: the other client's status request
// and job are served meanwhile, and the silent one is dropped after the idle time-out.
TEST(VirtualPrinterProgram, ASilentClientNeitherBlocksAnotherNorStaysPastItsIdleTimeOut) {
    TempDir dir;
    const std::string out = dir.File("out");
    ProgramRun program({"--port", "0", "--render", out, "--quiet", "--idle-timeout", "2"});
    const unsigned short port = program.Port();
    ASSERT_NE(port, 0) << program.Output() << program.Errors();
    const int silent = ConnectLoopback(port);
    ASSERT_GE(silent, 0);
    ASSERT_TRUE(program.WaitForOutput("client 1 connected")) << program.Output();
    const auto start = std::chrono::steady_clock::now();
    const int busy = ConnectLoopback(port);
    ASSERT_GE(busy, 0);
    // The cut ends the job, and the three bytes after it are the status request that the busy
    // client waits to have answered. The trailing NUL is not sent, hence sizeof job - 1.
    const char job[] = "served meanwhile\n\x1b\x69\x10\x04\x01";
    ASSERT_EQ(::send(busy, job, sizeof job - 1, MSG_NOSIGNAL), static_cast<ssize_t>(sizeof job - 1));
    pollfd wait{busy, POLLIN, 0};
    // 1.5 s is less than the 2 s idle time-out, so a reply within it cannot have waited for the
    // silent client to be dropped.
    ASSERT_EQ(::poll(&wait, 1, 1500), 1) << "the status request waited for the silent client";
    unsigned char status = 0;
    ASSERT_EQ(::recv(busy, &status, 1, 0), 1);
    EXPECT_EQ(status, 0x16);
    EXPECT_TRUE(program.WaitForOutput("job printed: " + out + "/job-0001-client2.png")) << program.Output();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1500));
    // 6 s leaves room for the 2 s time-out plus scheduling.
    EXPECT_TRUE(program.WaitForOutput("client 1 sent nothing for 2 s: dropped", std::chrono::seconds(6)))
        << program.Output();
    EXPECT_TRUE(program.WaitForOutput("client 1 disconnected after 0 bytes")) << program.Output();
    char byte = 0;
    // recv returning 0 means the program closed the connection in an orderly way.
    EXPECT_EQ(::recv(silent, &byte, 1, 0), 0) << "the silent client sees its connection end";
    ::close(silent);
    ::close(busy);
}

// The program keeps nothing it received: a gibibyte through it leaves its memory flat.
TEST(VirtualPrinterProgram, MemoryStaysFlatOverAGibibyteOfInput) {
    if (!kMemoryCeilingsHold) GTEST_SKIP() << "memory ceilings are checked in plain builds only";
    ProgramRun program({"--port", "0", "--quiet"});
    const unsigned short port = program.Port();
    ASSERT_NE(port, 0) << program.Output() << program.Errors();
    const int fd = ConnectLoopback(port);
    ASSERT_GE(fd, 0);
    // 1024 chunks of 1 MiB give 1073741824 bytes, the count the disconnect message must report.
    // send may write only part of a chunk, hence the inner loop.
    const std::vector<char> chunk(1 << 20, 'x');
    for (int i = 0; i < 1024; ++i) {
        std::size_t sent = 0;
        while (sent < chunk.size()) {
            const ssize_t n = ::send(fd, chunk.data() + sent, chunk.size() - sent, MSG_NOSIGNAL);
            ASSERT_GT(n, 0) << "chunk " << i;
            sent += static_cast<std::size_t>(n);
        }
    }
    ::close(fd);
    ASSERT_TRUE(program.WaitForOutput("client 1 disconnected after 1073741824 bytes", std::chrono::seconds(60)))
        << program.Output();
    const long peak = program.PeakResidentKiB();
    EXPECT_GT(peak, 0);
    // 64 MiB is far below the gibibyte sent, so the input cannot have been kept.
    EXPECT_LT(peak, 64 * 1024) << "KiB at the peak";
}

// Jobs beyond --max-jobs are printed but not saved: a stream of cuts makes few files.
TEST(VirtualPrinterProgram, SavesNoMoreThanMaxJobsPictures) {
    TempDir dir;
    const std::string out = dir.File("out");
    ProgramRun program({"--port", "0", "--render", out, "--quiet", "--max-jobs", "3"});
    const unsigned short port = program.Port();
    ASSERT_NE(port, 0) << program.Output() << program.Errors();
    const int fd = ConnectLoopback(port);
    ASSERT_GE(fd, 0);
    std::string cuts;
    // Each "x" followed by ESC i is a job ended by a cut, which makes 200 jobs. Finding exactly 3
    // of files 1 to 5 shows that 4 and 5 were never saved.
    for (int i = 0; i < 200; ++i) cuts += "x\x1b\x69";
    ASSERT_EQ(::send(fd, cuts.data(), cuts.size(), MSG_NOSIGNAL), static_cast<ssize_t>(cuts.size()));
    ::close(fd);
    ASSERT_TRUE(program.WaitForOutput("client 1 disconnected")) << program.Output();
    EXPECT_NE(program.Output().find("job limit reached (--max-jobs 3): later jobs are not saved"), std::string::npos)
        << program.Output();
    int files = 0;
    for (int k = 1; k <= 5; ++k) {
        char name[48];
        // Names such as "/job-0004-client1.png" are 21 characters, well within the 48-byte buffer.
        std::snprintf(name, sizeof name, "/job-%04d-client1.png", k);
        files += FileStart(out + name, 8).size() == 8 ? 1 : 0;
    }
    EXPECT_EQ(files, 3);
}

// --text reads each job back as text, code pages and GBK decoded: what AUTO sent prints as the
// text the program was given.
TEST(VirtualPrinterProgram, ShowsTheTextOfEachJob) {
    ProgramRun program({"--port", "0", "--text", "--quiet"});
    const unsigned short port = program.Port();
    ASSERT_NE(port, 0) << program.Output() << program.Errors();
    PrinterHandle* h = Port_OpenTcp("127.0.0.1", port, 3000);
    ASSERT_NE(h, nullptr);
    // Both calls send through the AUTO encoding and must return 1. The cut between them splits the
    // text into job 1 and job 2.
    ASSERT_EQ(Pos_PrintTextUtf8Bytes(h, "Caf\xC3\xA9 3,50 \xE2\x82\xAC\n\xCE\xA3\xCF\x8D\xCE\xBD\xCE\xBF\xCE\xBB\xCE\xBF\n",
                                     "AUTO"),
              1);
    Pos_FullCutPaper(h);
    ASSERT_EQ(Pos_PrintTextUtf8Bytes(h, "\xE5\x90\x88\xE8\xAE\xA1 12\n", "AUTO"), 1);
    Port_Close(h);
    ASSERT_TRUE(program.WaitForOutput("client 1 disconnected")) << program.Output();
    const std::string& out = program.Output();
    // Each line sent is expected back unchanged, once per line, prefixed with its client and job
    // number.
    for (const char* line : {"client 1 job 1 text: Caf\xC3\xA9 3,50 \xE2\x82\xAC\n",
                             "client 1 job 1 text: \xCE\xA3\xCF\x8D\xCE\xBD\xCE\xBF\xCE\xBB\xCE\xBF\n",
                             "client 1 job 2 text: \xE5\x90\x88\xE8\xAE\xA1 12\n"})
        EXPECT_NE(out.find(line), std::string::npos) << line << " in:\n" << out;
}
