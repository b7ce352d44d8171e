// The window against a print server that accepts connections and never answers: start-up
// lists the print queues off the GUI thread, so it never waits for the server.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QTemporaryDir>

#include <cstdlib>
#include <cstring>
#include <memory>

#include "Widget.h"

namespace {

// A listening domain socket nobody reads from: connections complete, requests stay unanswered.
class SilentPrintServer {
public:
    explicit SilentPrintServer(const QString& path) : path_(path.toStdString())
    {
        fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path_.c_str(), sizeof address.sun_path - 1);
        listening_ = fd_ >= 0 &&
                     bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                     listen(fd_, 16) == 0;
        const char* old = std::getenv("CUPS_SERVER");
        if (old)
            previous_ = old;
        hadPrevious_ = old != nullptr;
        setenv("CUPS_SERVER", path_.c_str(), 1);
    }
    ~SilentPrintServer()
    {
        if (hadPrevious_)
            setenv("CUPS_SERVER", previous_.c_str(), 1);
        else
            unsetenv("CUPS_SERVER");
        if (fd_ >= 0)
            close(fd_);
    }
    bool listening() const { return listening_; }

private:
    std::string path_;
    std::string previous_;
    bool hadPrevious_ = false;
    int fd_ = -1;
    bool listening_ = false;
};

}  // namespace

TEST(WidgetSilentPrintServer, StartUpDoesNotWaitForThePrintServer)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    SilentPrintServer server(dir.filePath(QStringLiteral("cups.sock")));
    ASSERT_TRUE(server.listening());

    QElapsedTimer timer;
    timer.start();
    auto widget = std::make_unique<Widget>();
    QCoreApplication::processEvents();
    EXPECT_LT(timer.elapsed(), 2000);

    // The window stays usable meanwhile: a press on the queue list starts another listing
    // without waiting either.
    QComboBox* queues = widget->findChild<QComboBox*>(QStringLiteral("cbxDriverPort"));
    ASSERT_NE(queues, nullptr);
    timer.restart();
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(1, 1), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(queues, &press);
    queues->hidePopup();
    EXPECT_LT(timer.elapsed(), 1000);
    EXPECT_EQ(queues->count(), 0);
}
