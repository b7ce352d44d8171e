// The port-opening worker thread: requests cross to it and answers come back queued, and the
// controller's destruction ends the thread and deletes the worker there.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QThread>

#include <atomic>

#include "Controller.h"
#include "Worker.h"

TEST(Controller, UnknownPortKindComesBackAsNullHandleFromTheWorkerThread) {
    registerVKIOPortConfigurationMetaType();
    Controller controller;
    Worker* worker = controller.portWorker();
    ASSERT_NE(worker, nullptr);
    EXPECT_NE(worker->thread(), QThread::currentThread());
    EXPECT_TRUE(worker->thread()->isRunning());

    QSignalSpy finished(worker, &Worker::doOpenPortFinished);
    VKIOPortConfiguration port;
    port.portType = 0;  // no port kind: nothing is opened
    emit controller.doOpenPort(port);
    ASSERT_TRUE(finished.wait(5000));
    ASSERT_EQ(finished.count(), 1);
    EXPECT_EQ(finished.at(0).at(0).value<void*>(), nullptr);
    EXPECT_TRUE(finished.at(0).at(1).toString().isEmpty());
}

TEST(Controller, DestructionEndsTheThreadAndDeletesTheWorker) {
    std::atomic<bool> workerDeleted{false};
    {
        Controller controller;
        QObject::connect(controller.portWorker(), &QObject::destroyed,
                         [&workerDeleted] { workerDeleted = true; });
    }
    EXPECT_TRUE(workerDeleted) << "the worker must be deleted on its thread before it ends";
}
