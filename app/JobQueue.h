// Runs the window's printer work off the GUI thread: one job at a time, in the order given,
// on a thread of its own. Everything a job reports reaches the window queued, so widgets are
// only touched on the GUI thread. Cancel raises the running job's flag (sliced writes stop
// within a slice) and drops the jobs still waiting; the running job's results stay unshown.
// A job waiting inside one SDK call (a single Pos_ print, a query) is ended by the window,
// which calls Port_Cancel on its open handle right after cancelAll: the call returns within
// about a second and the next job runs.
#ifndef JOBQUEUE_H
#define JOBQUEUE_H

#include <QObject>
#include <QString>

#include <functional>
#include <list>
#include <memory>

#include "JobContext.h"
#include "WorkerThread.h"

class JobRunner;
struct JobRecord;

class JobQueue : public QObject {
    Q_OBJECT
public:
    using Work = std::function<void()>;

    explicit JobQueue(QObject* parent = nullptr);
    // Cancels everything, then waits for the running job to return (bounded by its SDK
    // call's own time-out).
    ~JobQueue() override;

    // Queues work behind the jobs already given. GUI thread only.
    void submit(const QString& title, Work work);
    // Cancels the running job and drops the waiting ones. GUI thread only.
    void cancelAll();
    // A job is running or waiting and was not cancelled.
    bool busy() const { return pending_ > 0; }
    // Processes events until no job is running or waiting, or msecs passed (tests, shutdown).
    bool waitUntilIdle(int msecs);

signals:
    void jobStarted(QString title);
    void jobProgress(qint64 done, qint64 total);
    void jobWait(int milliseconds);
    // A box the running job asked for (before it was cancelled); icon: a QMessageBox::Icon.
    void jobMessage(int icon, QString title, QString text, QString detail);
    // A job ran to its end without being cancelled.
    void jobFinished(QString title);
    // No job is running or waiting any more (also right after cancelAll).
    void idle();

    // Internal: carries a record to the runner's thread.
    void runRecord(std::shared_ptr<JobRecord> record);

private:
    void onRecordStarted(std::shared_ptr<JobRecord> record);
    void onRecordFinished(std::shared_ptr<JobRecord> record);

    JobRunner* runner_;
    std::list<std::shared_ptr<JobRecord>> waiting_;  // GUI thread only
    std::shared_ptr<JobRecord> running_;            // GUI thread only
    int pending_ = 0;                               // submitted, not finished, not cancelled
    // Last, so it ends (waiting for the running job) before the records go.
    WorkerThread thread_;
};

#endif
