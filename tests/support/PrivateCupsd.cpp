/*
 * Builds a private CUPS tree in a temporary folder: folders, links to the system's helper
 * programs, a shell-script backend and both configuration files. Start then forks cupsd on those
 * files and polls its domain socket until it accepts. Queue and admin commands run tools through
 * the shell with CUPS_SERVER set to that socket, appending their output to one log. The jobfile
 * backend leaves finished jobs in jobs_, which PrintedJobs reads back in job-id order. pid_ is
 * shared by Start, Pause, Resume, Kill and the destructor; -1 means there is no daemon to signal.
 */
#include "PrivateCupsd.h"

#include <cups/cups.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>
#include <utility>

namespace fs = std::filesystem;

namespace {

// Folder whose daemon, filter and notifier subfolders are linked into the private ServerBin.
constexpr const char* kSystemServerBin = "/usr/lib/cups";

// Stores the job (argv[6], or standard input when absent) as <folder>/<job id>.job, where
// the folder is the device URI after "jobfile:". Written aside first so a reader never sees
// half a job.
constexpr const char* kJobFileBackend =
    "#!/bin/sh\n"
    "[ $# -ge 5 ] || { echo 'direct jobfile \"Unknown\" \"Job file\"'; exit 0; }\n"
    "folder=${DEVICE_URI#jobfile:}\n"
    "part=\"$folder/.$1.part\"\n"
    "if [ -n \"$6\" ]; then cat \"$6\" >\"$part\" || exit 1; else cat >\"$part\" || exit 1; fi\n"
    "mv \"$part\" \"$folder/$1.job\"\n";

// Errors are not reported: a file that cannot be opened is left missing or unchanged.
void WriteText(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

// A missing or unreadable file gives an empty string, so failure messages built from logs still
// form.
std::string ReadText(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

bool PrivateCupsd::Installed() { return access(kCupsd, X_OK) == 0; }

PrivateCupsd::PrivateCupsd(const std::string& extraConf)
    : socket_(dir_.File("cups.sock")), jobs_(dir_.File("jobs")) {
    // bin/backend is made here so the backend script can be written into it below; the others are
    // the folders named in the configuration files.
    for (const char* sub : {"conf", "spool", "cache", "state", "log", "tmp", "jobs", "bin/backend"})
        fs::create_directories(dir_.File(sub));
    // The daemon's own helpers come from the system; the only backend is the test's.
    for (const char* sub : {"daemon", "filter", "notifier"}) {
        const std::string system = std::string(kSystemServerBin) + "/" + sub;
        std::error_code ignored;
        // The error-code overload is used, so a link that already exists or cannot be made is
        // skipped and construction goes on.
        if (fs::exists(system))
            fs::create_directory_symlink(system, dir_.File("bin/") + sub, ignored);
    }
    const std::string backend = dir_.File("bin/backend/jobfile");
    WriteText(backend, kJobFileBackend);
    // Owner-only: cupsd then runs the backend as root, which may write into this folder.
    chmod(backend.c_str(), 0700);

    // The daemon listens only on the socket path; extraConf is inserted between the fixed
    // top-level settings and the Location and Policy blocks.
    WriteText(dir_.File("conf/cupsd.conf"),
              "Listen " + socket_ + "\n"
              "Browsing No\nBrowseLocalProtocols none\nWebInterface No\n"
              "DefaultAuthType None\nLogLevel warn\n" + extraConf +
              "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
              "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n"
              "</Policy>\n");
    // Each pair maps a cups-files.conf directive to a path under the temporary folder, e.g.
    // {"ServerRoot", "conf"} gives the line "ServerRoot <dir>/conf".
    std::string files;
    for (const auto& [directive, sub] : {std::pair{"ServerRoot", "conf"},
                                         {"ServerBin", "bin"},
                                         {"RequestRoot", "spool"},
                                         {"CacheDir", "cache"},
                                         {"StateDir", "state"},
                                         {"TempDir", "tmp"},
                                         {"ErrorLog", "log/error_log"},
                                         {"AccessLog", "log/access_log"},
                                         {"PageLog", "log/page_log"}})
        files += std::string(directive) + " " + dir_.File(sub) + "\n";
    // cupsd runs nothing as root of its own accord; file: devices let a queue print nowhere.
    files += "User lp\nGroup lp\nSystemGroup root\nFileDevice Yes\n";
    WriteText(dir_.File("conf/cups-files.conf"), files);
}

PrivateCupsd::~PrivateCupsd() {
    // pid_ is -1 when Start was never called, the child exited early or Kill ran, so there is
    // nothing to stop or reap.
    if (pid_ <= 0) return;
    kill(pid_, SIGCONT);  // a paused daemon could not end
    kill(pid_, SIGTERM);
    // Up to 100 polls of 50 ms give the daemon about five seconds to end after SIGTERM before
    // SIGKILL.
    for (int i = 0; i < 100 && waitpid(pid_, nullptr, WNOHANG) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (waitpid(pid_, nullptr, WNOHANG) == 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
}

bool PrivateCupsd::Start(std::string& failure) {
    pid_ = fork();
    if (pid_ < 0) {
        failure = "fork failed";
        return false;
    }
    // In the child, stdout is opened with "w" to truncate the log and stderr appends to it. cupsd
    // then runs in the foreground on both files. If redirection or exec fails, the child exits
    // with 127.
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
    // Polls every 50 ms for up to ten seconds; a child that has already exited is reaped and pid_
    // reset, so the destructor does not signal a stale pid.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        if (Accepts()) return true;
        if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
            pid_ = -1;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // On time-out pid_ stays set, so the destructor still stops the daemon; the captured output
    // and the error log are returned for diagnosis.
    failure = "cupsd did not come up; its log: " + ReadText(dir_.File("log/cupsd.out")) +
              errorLog();
    return false;
}

bool PrivateCupsd::AddQueue(const std::string& name) {
    // CUPS_SERVER points lpadmin at this daemon only; -E enables the queue and lets it accept
    // jobs.
    const std::string command = "CUPS_SERVER='" + socket_ + "' /usr/sbin/lpadmin -p '" + name +
                                "' -E -v file:///dev/null >>'" + dir_.File("log/lpadmin.out") +
                                "' 2>&1";
    return std::system(command.c_str()) == 0;
}

bool PrivateCupsd::AddJobFileQueue(const std::string& name) {
    // The device URI "jobfile:<jobs_>" selects the test backend, which takes its target folder
    // from the text after "jobfile:".
    const std::string command = "CUPS_SERVER='" + socket_ + "' /usr/sbin/lpadmin -p '" + name +
                                "' -E -v 'jobfile:" + jobs_ + "' >>'" +
                                dir_.File("log/lpadmin.out") + "' 2>&1";
    return std::system(command.c_str()) == 0;
}

bool PrivateCupsd::Admin(const std::string& command) {
    // command is placed after the CUPS_SERVER assignment as given, so its first word is the
    // program run with that variable set.
    const std::string line = "CUPS_SERVER='" + socket_ + "' " + command + " >>'" +
                             dir_.File("log/lpadmin.out") + "' 2>&1";
    return std::system(line.c_str()) == 0;
}

void PrivateCupsd::Pause() {
    // SIGSTOP cannot be caught or ignored, so the daemon halts at once.
    if (pid_ > 0) kill(pid_, SIGSTOP);
}

void PrivateCupsd::Resume() {
    if (pid_ > 0) kill(pid_, SIGCONT);
}

void PrivateCupsd::Kill() {
    if (pid_ <= 0) return;
    // A blocking wait reaps the child, and pid_ is reset so the destructor skips it.
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
}

std::vector<std::vector<unsigned char>> PrivateCupsd::PrintedJobs() const {
    std::vector<std::pair<long, std::string>> files;
    std::error_code ignored;
    // A missing jobs folder yields no entries, because the error-code overload is used.
    for (const auto& entry : fs::directory_iterator(jobs_, ignored)) {
        const std::string name = entry.path().filename().string();
        // Only finished files count: the backend writes ".<id>.part" and then renames it to
        // "<id>.job". atol reads the leading digits, e.g. "12.job" gives 12, so sorting orders
        // jobs by number and "10" comes after "9".
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".job") == 0 && name[0] != '.')
            files.emplace_back(std::atol(name.c_str()), entry.path().string());
    }
    std::sort(files.begin(), files.end());
    std::vector<std::vector<unsigned char>> jobs;
    for (const auto& file : files) jobs.push_back(ReadFileBytes(file.second));
    return jobs;
}

bool PrivateCupsd::WaitForPrintedJobs(std::size_t count, std::chrono::milliseconds timeout) const {
    const auto end = std::chrono::steady_clock::now() + timeout;
    // Every job file is re-read on each 20 ms poll; a count of 0 returns true at once.
    while (PrintedJobs().size() < count) {
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

std::string PrivateCupsd::lpadminLog() const { return ReadText(dir_.File("log/lpadmin.out")); }
std::string PrivateCupsd::errorLog() const { return ReadText(dir_.File("log/error_log")); }

bool PrivateCupsd::Accepts() const {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // strncpy leaves the last byte of the zero-filled address as NUL.
    std::strncpy(address.sun_path, socket_.c_str(), sizeof address.sun_path - 1);
    const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    // The probe descriptor is closed whether connect succeeded or not.
    close(fd);
    return ok;
}

// Sets both the environment, for child processes such as lpadmin, and libcups's own setting. The
// destructor clears both, so an inner scope ending also clears an outer one.
CupsServerScope::CupsServerScope(const std::string& server) {
    setenv("CUPS_SERVER", server.c_str(), 1);
    cupsSetServer(server.c_str());
}

CupsServerScope::~CupsServerScope() {
    unsetenv("CUPS_SERVER");
    cupsSetServer(nullptr);
}
