/*
 * Moves work off the GUI thread. submit wraps the work in a shared JobRecord, keeps it in
 * waiting_, counts it in pending_ and signals it to the JobRunner started on thread_. The runner's
 * started and finished reports move the record to running_ and then drop it. cancelAll only raises
 * flags: it zeroes pending_ and emits idle at once, and cancelled records finish later without
 * touching the count.
 */
#include "JobQueue.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include "JobRunner.h"

JobQueue::JobQueue(QObject* parent) : QObject(parent), runner_(new JobRunner)
{
    // Queued signals that carry a shared_ptr<JobRecord> need this metatype registered.
    qRegisterMetaType<std::shared_ptr<JobRecord>>();
    connect(this, &JobQueue::runRecord, runner_, &JobRunner::run);
    connect(runner_, &JobRunner::started, this, &JobQueue::onRecordStarted);
    connect(runner_, &JobRunner::finished, this, &JobQueue::onRecordFinished);
    connect(runner_, &JobRunner::progress, this, [this](qint64 done, qint64 total) {
        // Progress emitted just before a cancel can still arrive afterwards; it is dropped here.
        if (running_ && !running_->cancelled.load())
            emit jobProgress(done, total);
    });
    connect(runner_, &JobRunner::wait, this, [this](int milliseconds) {
        if (running_ && !running_->cancelled.load())
            emit jobWait(milliseconds);
    });
    // Checked for a cancel where it was asked for, as jobs' boxes always were.
    connect(runner_, &JobRunner::message, this, &JobQueue::jobMessage);
    thread_.start(runner_);
}

JobQueue::~JobQueue()
{
    // Whoever listens may be half destroyed already (the window deletes its form first).
    blockSignals(true);
    // Signals are blocked first, so the idle from this cancel reaches no one.
    cancelAll();
}

void JobQueue::submit(const QString& title, Work work)
{
    auto record = std::make_shared<JobRecord>();
    record->title = title;
    record->work = std::move(work);
    waiting_.push_back(record);
    ++pending_;
    // The runner's queue keeps the order; a cancelled record is skipped there.
    emit runRecord(record);
}

void JobQueue::cancelAll()
{
    // Read before pending_ is zeroed, so idle fires only when something was actually pending.
    const bool hadWork = pending_ > 0;
    if (running_)
        running_->cancelled = true;
    for (const auto& record : waiting_)
        record->cancelled = true;
    waiting_.clear();
    pending_ = 0;
    if (hadWork)
        emit idle();
}

bool JobQueue::waitUntilIdle(int msecs)
{
    QDeadlineTimer deadline(msecs);
    // started and finished arrive as events on this thread, so without processEvents pending_
    // could never drop; each call processes for at most 20 ms.
    while (pending_ > 0 && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return pending_ == 0;
}

void JobQueue::onRecordStarted(std::shared_ptr<JobRecord> record)
{
    waiting_.remove(record);
    running_ = record;
    if (!record->cancelled.load())
        emit jobStarted(record->title);
}

void JobQueue::onRecordFinished(std::shared_ptr<JobRecord> record)
{
    waiting_.remove(record);
    if (running_ == record)
        running_.reset();
    const bool cancelled = record->cancelled.load();
    // cancelAll already zeroed pending_. With A and B submitted, pending_ is 2, a cancel makes it
    // 0, and the cancelled A returning here leaves it at 0 rather than -1.
    if (cancelled)
        return;  // reported by cancelAll already
    emit jobFinished(record->title);
    if (--pending_ == 0)
        emit idle();
}
