/*
 * Runs each record on the job thread. A record cancelled while it waited skips started and its
 * work, but still emits finished so the queue can drop it.
 */
#include "JobRunner.h"

#include "JobContext.h"

void JobRunner::run(std::shared_ptr<JobRecord> record)
{
    if (!record->cancelled.load()) {
        emit started(record);
        JobContext context(
            record->cancelled, [this](qint64 done, qint64 total) { emit progress(done, total); },
            [this](int milliseconds) { emit wait(milliseconds); },
            [this](QMessageBox::Icon icon, const QString& title, const QString& text,
                   const QString& detail) { emit message(icon, title, text, detail); });
        // current() returns this context only while the work runs; the scope ends before finished
        // is emitted.
        JobContext::Scope scope(context);
        record->work();
    }
    emit finished(record);
}
