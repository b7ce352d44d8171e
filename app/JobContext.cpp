/*
 * Holds a job's cancel flag and three optional sinks; each report is forwarded only when its sink
 * is set. Scope puts a context in a per-thread pointer and restores the previous pointer on
 * destruction, so scopes nest.
 */
#include "JobContext.h"

#include <utility>

namespace {
// Per thread, so a context made current on the job thread is never seen on the GUI thread.
thread_local JobContext* currentContext = nullptr;
}

JobContext::JobContext(const std::atomic<bool>& cancelled, ProgressSink progress,
                       CountdownSink countdown, MessageSink message)
    : cancelled_(cancelled),
      progress_(std::move(progress)),
      countdown_(std::move(countdown)),
      message_(std::move(message))
{
}

void JobContext::reportProgress(qint64 done, qint64 total) const
{
    if (progress_)
        progress_(done, total);
}

void JobContext::reportWait(int milliseconds) const
{
    if (countdown_)
        countdown_(milliseconds);
}

void JobContext::reportMessage(QMessageBox::Icon icon, const QString& title, const QString& text,
                               const QString& detail) const
{
    // The cancel flag is checked when the message is reported, so a cancel after that still lets
    // it through.
    if (message_ && !isCancelled())
        message_(icon, title, text, detail);
}

JobContext* JobContext::current() { return currentContext; }

JobContext::Scope::Scope(JobContext& context) : previous_(currentContext)
{
    currentContext = &context;
}

JobContext::Scope::~Scope() { currentContext = previous_; }
