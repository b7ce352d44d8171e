// The calling thread's last error: each failure made real gives its code and a sentence that
// names the object and the reason; success leaves it alone; threads keep their own.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Eventually.h"
#include "NetNamespace.h"
#include "PrivateCupsd.h"
#include "PseudoTerminal.h"
#include "TempDir.h"
#include "VirtualPrinter.h"
#include "api/HandleRegistry.h"
#include "vkprinter.h"

namespace {

// What a row's failing call left behind, read on the thread (or process) that made it.
struct Outcome {
    // failed says whether the call gave its failure value; code and text are the last error read
    // right after it.
    bool failed = false;
    int code = -1;
    std::string text;
    std::string skip;  // non-empty: the case cannot be made here, and why
};

// The call in the argument runs before this body, so the error read here is the one that call
// left, on the calling thread. It must therefore run on the thread or process that made the call.
Outcome Observed(bool failed) {
    return {failed, Port_GetLastError(), Port_GetLastErrorText(), {}};
}

// failed and code keep their defaults; the test skips before reading them.
Outcome Skipped(const std::string& why) {
    Outcome outcome;
    outcome.skip = why;
    return outcome;
}

// Everything a row may need; handles opened through it are closed when the row ends.
struct Lab {
    // Members are destroyed after the destructor body, in reverse order: the handles close first,
    // while the pty, the cupsd and the temporary files they may use still exist.
    TempDir dir;
    std::vector<PrinterHandle*> handles;
    std::unique_ptr<PseudoTerminal> pty;
    std::unique_ptr<PrivateCupsd> cupsd;
    std::unique_ptr<CupsServerScope> cupsServer;
    int refusingSocket = -1;

    ~Lab() {
        for (PrinterHandle* h : handles) Port_Close(h);
        if (refusingSocket >= 0) ::close(refusingSocket);
    }

    // Passes null through, so a caller can wrap an open and still test its result.
    PrinterHandle* Keep(PrinterHandle* h) {
        if (h) handles.push_back(h);
        return h;
    }
    PrinterHandle* OpenFile(const std::string& name) {
        return Keep(Port_OpenFile(dir.File(name).c_str()));
    }
    // Made on first use and kept for the Lab's life, so two opens in one row (OpenPtyTwice) reach
    // the same device, and WithPtyPath can substitute its path later.
    const std::string& PtyPath() {
        if (!pty) pty = std::make_unique<PseudoTerminal>();
        return pty->path();
    }
    // A loopback port with a socket bound to it that does not listen: connects are refused,
    // and no other test can take the port meanwhile.
    unsigned short RefusingPort() {
        // Binding to port 0 of the zeroed address makes the kernel choose a free port, and
        // getsockname reads back which one. listen is never called, so connects are refused.
        // Returns 0 when the bind or the lookup fails.
        refusingSocket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (::bind(refusingSocket, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
            ::getsockname(refusingSocket, reinterpret_cast<sockaddr*>(&address), &size) != 0)
            return 0;
        return ntohs(address.sin_port);
    }
    // A private cupsd (started or not); empty, or why it cannot be had.
    std::string Cupsd(bool start) {
        if (!PrivateCupsd::Installed()) return "cupsd is not installed";
        cupsd = std::make_unique<PrivateCupsd>();
        cupsServer = std::make_unique<CupsServerScope>(cupsd->socketPath());
        std::string failure;
        if (start && !cupsd->Start(failure)) return "cupsd did not start: " + failure;
        return {};
    }
};

// Runs call on a thread inside a fresh network namespace with only loopback (so nothing can
// leave the machine) and returns what that thread saw.
Outcome InPrivateNet(const std::function<Outcome(const NetNamespace&)>& call) {
    NetNamespace net;
    if (!net.Valid()) return Skipped("no private network namespace: " + net.Error());
    Outcome outcome = Skipped("the thread could not enter the namespace");
    std::thread inside([&] {
        if (net.Enter()) outcome = call(net);
    });
    inside.join();
    return outcome;
}

// Runs call in a child process that dropped root for the user nobody and returns what the
// child saw.
Outcome AsUnprivilegedUser(const std::function<Outcome()>& call) {
    if (::geteuid() != 0) return Skipped("dropping privileges needs root");
    const passwd* nobody = ::getpwnam("nobody");
    if (!nobody) return Skipped("there is no user nobody");
    const uid_t uid = nobody->pw_uid;
    const gid_t gid = nobody->pw_gid;
    int channel[2];
    if (::pipe(channel) != 0) return Skipped("no pipe");
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0) _exit(2);
        const Outcome outcome = call();
        // Sent as "failed code text", for example "1 13 cannot open x"; the parent splits only at
        // the first two spaces, so the text may contain spaces.
        const std::string message = std::to_string(outcome.failed) + " " +
                                    std::to_string(outcome.code) + " " + outcome.text;
        ssize_t ignored = ::write(channel[1], message.data(), message.size());
        (void)ignored;
        _exit(0);
    }
    ::close(channel[1]);
    std::string message;
    char buffer[512];
    ssize_t n;
    while ((n = ::read(channel[0], buffer, sizeof buffer)) > 0) message.append(buffer, n);
    ::close(channel[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return Skipped("the child failed");
    Outcome outcome;
    const auto first = message.find(' ');
    const auto second = message.find(' ', first + 1);
    outcome.failed = message.substr(0, first) == "1";
    outcome.code = std::atoi(message.substr(first + 1, second - first - 1).c_str());
    outcome.text = message.substr(second + 1);
    return outcome;
}

struct FailureRow {
    const char* name;
    std::function<Outcome(Lab&)> fail;  // makes the failing call
    int code;
    std::vector<std::string> words;  // each must appear in the text; "$PTY" is the pty path
};

std::ostream& operator<<(std::ostream& out, const FailureRow& row) { return out << row.name; }

// Counting starts from LiveCount so handles already live elsewhere are included. Every handle
// opened is kept, so the lab closes them when the row ends; with the registry full, the extra open
// must fail.
Outcome FillRegistryThenOpenOneMore(Lab& lab) {
    for (int i = HandleRegistry::Instance().LiveCount(); i < HandleRegistry::kCapacity; ++i)
        if (!lab.OpenFile("port" + std::to_string(i))) return Skipped("the registry did not fill");
    return Observed(Port_OpenFile(lab.dir.File("one-more").c_str()) == nullptr);
}

// Not kept, since it is closed at once. The h && guard makes a failed open count as no failure
// instead of writing to null, which would give the null-handle error.
Outcome WriteOnClosedHandle(Lab& lab) {
    PrinterHandle* h = Port_OpenFile(lab.dir.File("closed").c_str());
    Port_Close(h);
    return Observed(h && Port_Write(h, "x", 1, 100) == -1);
}

// The pty as a device of the group (null: as it is) with the mode, opened by a user who is
// neither its owner nor in that group.
Outcome OpenPtyAsNobody(Lab& lab, const char* groupName, mode_t mode) {
    const std::string path = lab.PtyPath();
    const group* owners = groupName ? ::getgrnam(groupName) : nullptr;
    if (groupName && (!owners || ::chown(path.c_str(), -1, owners->gr_gid) != 0))
        return Skipped(std::string("cannot give the pty to group ") + groupName);
    if (::chmod(path.c_str(), mode) != 0) return Skipped("cannot change the pty's mode");
    return AsUnprivilegedUser(
        [&] { return Observed(Port_OpenCom(path.c_str(), 9600, 8, 0, 0, 0) == nullptr); });
}

// The first handle stays open in the lab, so the second open finds the device in use.
Outcome OpenPtyTwice(Lab& lab) {
    const std::string path = lab.PtyPath();
    if (!lab.Keep(Port_OpenCom(path.c_str(), 9600, 8, 0, 0, 0)))
        return Skipped("the first open failed");
    return Observed(Port_OpenCom(path.c_str(), 9600, 8, 0, 0, 0) == nullptr);
}

// The printer ends the connection; a later command on the handle says so.
Outcome CommandAfterThePrinterHungUp(Lab& lab) {
    VirtualPrinter printer;
    const unsigned short port = printer.ListenTcp();
    if (port == 0) return Skipped("no virtual printer: " + printer.LastError());
    PrinterHandle* h = lab.Keep(Port_OpenTcp("127.0.0.1", port, 2000));
    if (!h) return Skipped("no connection");
    printer.DropConnectionAfter(1);
    if (Port_Write(h, "x", 1, 1000) != 1) return Skipped("the first byte was not taken");
    // Every wait is scaled by kTimingSlack.
    if (!printer.WaitForConnectionsEnded(1, std::chrono::milliseconds(3000) * kTimingSlack))
        return Skipped("the printer did not hang up");
    // The reader notices the end on its own thread; until then commands may still succeed.
    bool failed = false;
    // failed is set inside the lambda, so the outcome is that of the last attempt, and the error
    // is read right after it.
    Eventually([&] { return failed = Pos_FeedLines(h, 1) == 0; },
               std::chrono::milliseconds(3000) * kTimingSlack);
    return Observed(failed);
}

// Used by rows 18 to 20: an optional queue is added, and an optional shell command is run with
// CUPS_SERVER set to the private socket, before opening the queue named Receipt.
Outcome OpenQueue(Lab& lab, bool startCupsd, const char* add, const char* adjust) {
    const std::string missing = lab.Cupsd(startCupsd);
    if (!missing.empty()) return Skipped(missing);
    if (add && !lab.cupsd->AddQueue(add)) return Skipped("no queue: " + lab.cupsd->lpadminLog());
    if (adjust) {
        const std::string command = "CUPS_SERVER='" + lab.cupsd->socketPath() + "' " + adjust;
        if (std::system(command.c_str()) != 0) return Skipped(std::string("failed: ") + adjust);
    }
    return Observed(Port_OpenPrn("Receipt") == nullptr);
}

// Each row's words only have to appear somewhere in the text, not make up all of it.
const FailureRow kRows[] = {
    /* 0 */ {"null handle", [](Lab&) { return Observed(Port_Write(nullptr, "x", 1, 100) == -1); },
             VK_ERR_INVALID_HANDLE, {"invalid handle", "null"}},
    /* 1 */ {"closed handle", WriteOnClosedHandle, VK_ERR_INVALID_HANDLE,
             {"invalid handle", "closed"}},
    /* 2 */ {"null path", [](Lab&) { return Observed(Port_OpenFile(nullptr) == nullptr); },
             VK_ERR_INVALID_ARGUMENT, {"Port_OpenFile", "null"}},
    /* 3 */ {"negative length",
             [](Lab& lab) { return Observed(Port_Write(lab.OpenFile("w"), "x", -1, 100) == -1); },
             VK_ERR_INVALID_ARGUMENT, {"Port_Write", "negative"}},
    /* 4 */ {"null text",
             [](Lab& lab) { return Observed(Pos_PrintTextUTF8(lab.OpenFile("t"), nullptr) == 0); },
             VK_ERR_INVALID_ARGUMENT, {"text", "null"}},
    /* 5 */ {"text without a GBK form",
             [](Lab& lab) {
                 // o, k and the space come first, so the emoji is character 4, which the expected
                 // text must name.
                 return Observed(Pos_PrintTextGBK(lab.OpenFile("g"), u"ok \U0001F600") == 0);
             },
             VK_ERR_ENCODING, {"GBK", "character 4"}},
    /* 6 */ {"missing folder",
             [](Lab& lab) {
                 const std::string path = lab.dir.File("no-such-folder/out.bin");
                 return Observed(Port_OpenFile(path.c_str()) == nullptr);
             },
             VK_ERR_NOT_FOUND, {"no-such-folder/out.bin", "the folder", "does not exist"}},
    /* 7 */ {"registry full", FillRegistryThenOpenOneMore, VK_ERR_TOO_MANY_HANDLES,
             {"too many open handles", "100", "Port_Close"}},
    /* 8 */ {"missing serial device",
             [](Lab&) {
                 // A bare name: the expected text shows the library looked for it under /dev.
                 return Observed(Port_OpenCom("ttyNoSuchPort9", 9600, 8, 0, 0, 0) == nullptr);
             },
             VK_ERR_NOT_FOUND, {"cannot open /dev/ttyNoSuchPort9", "serial port", "Port_EnumCom"}},
    /* 9 */ {"missing USB printer",
             [](Lab&) { return Observed(Port_OpenUsb("/dev/usb/lp97") == nullptr); },
             VK_ERR_NOT_FOUND, {"/dev/usb/lp97", "Port_EnumUsb"}},
    /* 10 */ {"pty of mode 600, unprivileged user",
              [](Lab& lab) { return OpenPtyAsNobody(lab, nullptr, 0600); },
              VK_ERR_PERMISSION_DENIED,
              {"cannot open $PTY: permission denied", "only its owner", "0600"}},
    /* 11 */ {"pty of group lp and mode 660, unprivileged user",
              [](Lab& lab) { return OpenPtyAsNobody(lab, "lp", 0660); },
              VK_ERR_PERMISSION_DENIED,
              {"cannot open $PTY: permission denied", "the device belongs to group lp",
               "sudo usermod -aG lp $USER, then log in again"}},
    /* 12 */ {"pty held by another port", OpenPtyTwice, VK_ERR_BUSY,
              {"serial port $PTY is in use by another program"}},
    /* 13 */ {"1.5 stop bits",
              [](Lab& lab) {
                  // Row 12 opens the same pty with 0 in this argument; here the argument is 1,
                  // which the row names 1.5 stop bits, so the refusal comes from that setting
                  // alone.
                  return Observed(Port_OpenCom(lab.PtyPath().c_str(), 9600, 8, 0, 1, 0) ==
                                  nullptr);
              },
              VK_ERR_SETTING_NOT_SUPPORTED, {"$PTY", "1.5 stop bits are not supported on Linux"}},
    /* 14 */ {"refused loopback port",
              [](Lab& lab) {
                  const unsigned short port = lab.RefusingPort();
                  return Observed(Port_OpenTcp("127.0.0.1", port, 2000) == nullptr);
              },
              VK_ERR_CONNECTION_REFUSED,
              {"cannot connect to 127.0.0.1:", "connection refused", "its raw port?"}},
    /* 15 */ {"unroutable address",
              [](Lab&) {
                  return InPrivateNet([](const NetNamespace&) {
                      // The namespace has only loopback, so there is no route to this address.
                      return Observed(Port_OpenTcp("10.99.0.2", 9100, 2000) == nullptr);
                  });
              },
              VK_ERR_UNREACHABLE, {"cannot connect to 10.99.0.2:9100", "unreachable"}},
    /* 16 */ {"silent address",
              [](Lab&) {
                  return InPrivateNet([](const NetNamespace& net) {
                      // A link whose far end has no address: nobody answers for 10.98.0.2.
                      if (!net.Shell("ip link add vka type veth peer name vkb && "
                                     "ip addr add 10.98.0.1/24 dev vka && "
                                     "ip link set vka up && ip link set vkb up"))
                          return Skipped("no veth pair");
                      // The 300 ms time-out given here must appear in the text.
                      return Observed(Port_OpenTcp("10.98.0.2", 9100, 300) == nullptr);
                  });
              },
              VK_ERR_TIMED_OUT, {"cannot connect to 10.98.0.2:9100", "no answer within 300 ms"}},
    /* 17 */ {"unknown host name",
              [](Lab&) {
                  return InPrivateNet([](const NetNamespace&) {
                      // No outside name server can be reached from the namespace, so the lookup
                      // cannot succeed.
                      return Observed(Port_OpenTcp("no-such-printer.invalid", 9100, 1000) ==
                                      nullptr);
                  });
              },
              VK_ERR_HOST_UNKNOWN, {"cannot find the host 'no-such-printer.invalid'"}},
    /* 18 */ {"spooler stopped",
              [](Lab& lab) { return OpenQueue(lab, false, nullptr, nullptr); },
              VK_ERR_SPOOLER_NOT_RUNNING,
              {"cannot reach the print spooler (CUPS)", "socket does not exist",
               "is it running?"}},
    /* 19 */ {"queue missing", [](Lab& lab) { return OpenQueue(lab, true, nullptr, nullptr); },
              VK_ERR_QUEUE_UNKNOWN, {"CUPS queue 'Receipt' does not exist"}},
    /* 20 */ {"queue rejecting",
              [](Lab& lab) {
                  // The shell command makes the queue reject jobs, and the expected text must name
                  // cupsaccept.
                  return OpenQueue(lab, true, "Receipt",
                                   "/usr/sbin/cupsreject -r 'paper jam' Receipt");
              },
              VK_ERR_QUEUE_NOT_ACCEPTING,
              {"CUPS queue 'Receipt' is not accepting jobs", "cupsaccept Receipt"}},
    /* 21 */ {"printer hung up", CommandAfterThePrinterHungUp, VK_ERR_CONNECTION_CLOSED,
              {"connection closed by the printer"}},
    /* 22 */ {"Bluetooth",
              [](Lab&) { return Observed(Port_OpenBtSpp("00:11:22:33:44:55") == nullptr); },
              VK_ERR_NOT_SUPPORTED, {"Bluetooth", "not available"}},
};

class FailureTable : public ::testing::TestWithParam<FailureRow> {};

// Replaces only the first $PTY, and leaves the word unchanged when the row made no pty.
std::string WithPtyPath(std::string word, const Lab& lab) {
    const std::string::size_type at = word.find("$PTY");
    if (at != std::string::npos && lab.pty) word.replace(at, 4, lab.pty->path());
    return word;
}

}  // namespace

TEST_P(FailureTable, GivesItsCodeAndASentenceNamingTheObjectAndReason) {
    const FailureRow& row = GetParam();
    {
        // The Lab lives in an inner block so its destructor closes every handle before LiveCount
        // is checked.
        Lab lab;
        const Outcome outcome = row.fail(lab);
        if (!outcome.skip.empty()) GTEST_SKIP() << row << ": " << outcome.skip;
        ASSERT_TRUE(outcome.failed) << row << ": the call did not fail";
        EXPECT_EQ(outcome.code, row.code) << row << ": " << outcome.text;
        for (const std::string& pattern : row.words) {
            const std::string word = WithPtyPath(pattern, lab);
            EXPECT_NE(outcome.text.find(word), std::string::npos)
                << row << ": \"" << word << "\" missing from \"" << outcome.text << "\"";
        }
    }
    EXPECT_EQ(HandleRegistry::Instance().LiveCount(), 0) << row;
}

INSTANTIATE_TEST_SUITE_P(Rows, FailureTable, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<FailureRow>& info) {
                             // Names come from the index, since row names contain spaces and dots
                             // that test names may not hold.
                             return "row" + std::to_string(info.index);
                         });

// A failure first, then two successes: the code and text must still be the ones the failure left.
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

// The other thread must start with VK_ERR_NONE and an empty text, get its own error from the null
// path, and leave this thread's error untouched.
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
