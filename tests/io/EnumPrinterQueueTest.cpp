// Print queues: the copy rules over a given destination list, and the real path through
// libcups against a private cupsd that listens only on a domain socket in a temporary folder.
#include <gtest/gtest.h>

#include <cups/cups.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "TempDir.h"
#include "api/vkprinter.h"
#include "io/enum/VKPrnIOEnumerator_posix.h"

namespace {

using Names = std::vector<std::string>;

constexpr const char* kCupsd = "/usr/sbin/cupsd";

// A cupsd of the test's own: own ServerRoot, spool, cache, state and logs, reachable only
// through a domain socket. Stopped (by its pid) when the object goes.
class PrivateCupsd {
public:
    PrivateCupsd() : socket_(dir_.File("cups.sock")) {
        for (const char* sub : {"conf", "spool", "cache", "state", "log", "tmp"})
            std::filesystem::create_directories(dir_.File(sub));
        WriteText(dir_.File("conf/cupsd.conf"),
                  "Listen " + socket_ + "\n"
                  "Browsing No\nBrowseLocalProtocols none\nWebInterface No\n"
                  "DefaultAuthType None\nLogLevel warn\n"
                  "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                  "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n"
                  "</Policy>\n");
        std::string files;
        for (const auto& [directive, sub] : {std::pair{"ServerRoot", "conf"},
                                             {"RequestRoot", "spool"},
                                             {"CacheDir", "cache"},
                                             {"StateDir", "state"},
                                             {"TempDir", "tmp"},
                                             {"ErrorLog", "log/error_log"},
                                             {"AccessLog", "log/access_log"},
                                             {"PageLog", "log/page_log"}})
            files += std::string(directive) + " " + dir_.File(sub) + "\n";
        // cupsd runs nothing as root; file: devices let a queue exist without any backend.
        files += "User lp\nGroup lp\nSystemGroup root\nFileDevice Yes\n";
        WriteText(dir_.File("conf/cups-files.conf"), files);
    }

    ~PrivateCupsd() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            for (int i = 0; i < 100 && waitpid(pid_, nullptr, WNOHANG) == 0; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            if (waitpid(pid_, nullptr, WNOHANG) == 0) {
                kill(pid_, SIGKILL);
                waitpid(pid_, nullptr, 0);
            }
        }
    }

    // Starts the daemon and waits until it accepts connections; false (with the reason in
    // failure) when it does not come up within ten seconds.
    bool Start(std::string& failure) {
        pid_ = fork();
        if (pid_ < 0) {
            failure = "fork failed";
            return false;
        }
        if (pid_ == 0) {
            const std::string log = dir_.File("log/cupsd.out");
            if (std::freopen(log.c_str(), "w", stdout) && std::freopen(log.c_str(), "a", stderr)) {
                const std::string conf = dir_.File("conf/cupsd.conf");
                const std::string files = dir_.File("conf/cups-files.conf");
                execl(kCupsd, "cupsd", "-f", "-c", conf.c_str(), "-s", files.c_str(),
                      static_cast<char*>(nullptr));
            }
            _exit(127);
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline) {
            if (Accepts()) return true;
            if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
                pid_ = -1;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        failure = "cupsd did not come up; its log: " + ReadText(dir_.File("log/cupsd.out")) +
                  ReadText(dir_.File("log/error_log"));
        return false;
    }

    // Adds an enabled raw queue that would print into /dev/null.
    bool AddQueue(const std::string& name) {
        const std::string command = "CUPS_SERVER='" + socket_ + "' /usr/sbin/lpadmin -p '" + name +
                                    "' -E -v file:///dev/null >>'" +
                                    dir_.File("log/lpadmin.out") + "' 2>&1";
        return std::system(command.c_str()) == 0;
    }

    const std::string& socketPath() const { return socket_; }
    std::string lpadminLog() const { return ReadText(dir_.File("log/lpadmin.out")); }

private:
    static void WriteText(const std::string& path, const std::string& text) {
        std::ofstream(path) << text;
    }
    static std::string ReadText(const std::string& path) {
        std::ifstream in(path);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    bool Accepts() const {
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) return false;
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, socket_.c_str(), sizeof address.sun_path - 1);
        const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        close(fd);
        return ok;
    }

    TempDir dir_;
    std::string socket_;
    pid_t pid_ = -1;
};

// Points libcups of this thread at a server for the scope (and the environment, for children).
class CupsServerScope {
public:
    explicit CupsServerScope(const std::string& server) {
        setenv("CUPS_SERVER", server.c_str(), 1);
        cupsSetServer(server.c_str());
    }
    ~CupsServerScope() {
        unsetenv("CUPS_SERVER");
        cupsSetServer(nullptr);
    }
};

Names NarrowList(VKEnumerator& enumerator) {
    std::vector<char> buffer(4096, '\x7F');
    const int count = enumerator.Enumerate(buffer.data(), static_cast<int>(buffer.size()), nullptr);
    Names names;
    for (std::size_t at = 0; static_cast<int>(names.size()) < count; at += names.back().size() + 1)
        names.emplace_back(buffer.data() + at);
    return names;
}

std::vector<std::u16string> WideList(const char16_t* buffer, int count) {
    std::vector<std::u16string> texts;
    for (const char16_t* at = buffer; static_cast<int>(texts.size()) < count;
         at += texts.back().size() + 1)
        texts.emplace_back(at);
    return texts;
}

}  // namespace

TEST(EnumPrinterQueues, QueueNamesFromADestinationList) {
    char office[] = "Office", label[] = "Label_1", draft[] = "draft", empty[] = "";
    cups_dest_t dests[] = {
        {office, nullptr, 1, 0, nullptr},
        {office, draft, 0, 0, nullptr},  // an lpoptions instance of the same queue
        {label, nullptr, 0, 0, nullptr},
        {nullptr, nullptr, 0, 0, nullptr},
        {empty, nullptr, 0, 0, nullptr},
    };
    struct Row {
        int count;
        const cups_dest_t* dests;
        Names expected;
    };
    const Row rows[] = {
        /* 0 */ {5, dests, {"Office", "Label_1"}},
        /* 1 */ {1, dests + 1, {"Office"}},  // an instance alone still names its queue
        /* 2 */ {2, dests + 3, {}},
        /* 3 */ {0, dests, {}},
        /* 4 */ {-1, dests, {}},
        /* 5 */ {3, nullptr, {}},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        EXPECT_EQ(VKPrnIOEnumerator_posix::QueueNames(rows[i].count, rows[i].dests),
                  rows[i].expected)
            << "row " << i;
    }
}

TEST(EnumPrinterQueues, ListsTheQueuesOfAPrivateCupsd) {
    if (access(kCupsd, X_OK) != 0) GTEST_SKIP() << "cupsd is not installed";
    PrivateCupsd cupsd;
    std::string failure;
    ASSERT_TRUE(cupsd.Start(failure)) << failure;
    CupsServerScope server(cupsd.socketPath());

    // No queue yet: nothing listed, the buffer untouched.
    char16_t wide[64];
    std::fill(std::begin(wide), std::end(wide), u'\x7F7F');
    int required = -1;
    EXPECT_EQ(Port_EnumPrn(wide, sizeof wide, &required), 0);
    EXPECT_EQ(required, 0);
    EXPECT_EQ(wide[0], u'\x7F7F');

    ASSERT_TRUE(cupsd.AddQueue("Receipt_80")) << cupsd.lpadminLog();
    ASSERT_TRUE(cupsd.AddQueue("Label")) << cupsd.lpadminLog();
    VKPrnIOEnumerator_posix enumerator;
    EXPECT_EQ(NarrowList(enumerator), (Names{"Label", "Receipt_80"}));

    // The public call: UTF-16 entries; a buffer too small for "Receipt_80" still takes "Label".
    required = -1;
    EXPECT_EQ(Port_EnumPrn(wide, 16, &required), 1);
    EXPECT_EQ(required, (2 * 5 + 4) + (2 * 10 + 4));
    EXPECT_TRUE(WideList(wide, 1) == std::vector<std::u16string>{u"Label"});
    EXPECT_EQ(wide[6], u'\0');
    EXPECT_EQ(wide[7], u'\x7F7F');
    EXPECT_EQ(Port_EnumPrn(wide, required, nullptr), 2);
    EXPECT_TRUE(WideList(wide, 2) == (std::vector<std::u16string>{u"Label", u"Receipt_80"}));
}

TEST(EnumPrinterQueues, UnreachableServerListsNothing) {
    TempDir dir;
    CupsServerScope server(dir.File("no-such.sock"));
    char narrow[8];
    std::fill(std::begin(narrow), std::end(narrow), '\x7F');
    int required = -1;
    VKPrnIOEnumerator_posix enumerator;
    EXPECT_EQ(enumerator.Enumerate(narrow, sizeof narrow, &required), 0);
    EXPECT_EQ(required, 0);
    EXPECT_EQ(narrow[0], '\x7F');
}
