// A network namespace made by a test and held by a descriptor. It goes away, with every
// interface in it (a veth pair goes with either end), once the descriptor is closed and no
// thread or socket is left inside, so nothing outlives a test, even one that fails or
// crashes. The namespace the test process started in is never changed: only threads started
// for the purpose enter a made namespace.
#ifndef VK_TESTS_NETNAMESPACE_H
#define VK_TESTS_NETNAMESPACE_H

#include <string>

class NetNamespace {
public:
    // A fresh namespace with loopback up; check Valid() (false without the permission or
    // the ip tool, with the reason in Error()).
    NetNamespace();
    ~NetNamespace();

    NetNamespace(const NetNamespace&) = delete;
    NetNamespace& operator=(const NetNamespace&) = delete;

    bool Valid() const { return fd_ >= 0; }
    const std::string& Error() const { return error_; }

    // Moves the calling thread into this namespace and confirms it is there. False when the
    // thread is anywhere else afterwards: it must then send nothing. Only for threads the
    // test started for this namespace.
    bool Enter() const;
    // Runs a shell command (ip ...) inside, from a short-lived thread; true when it exits 0.
    bool Shell(const std::string& command) const;
    // A path that `ip link ... netns PATH` accepts for this namespace.
    std::string Path() const;

private:
    int fd_ = -1;
    std::string error_;
};

// True when the ip tool is installed.
bool HaveIpTool();

#endif
