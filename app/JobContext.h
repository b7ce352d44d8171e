// What a job running on the job thread may ask of its queue: whether it was cancelled, and
// how far it got, and to show a message. The context of the job running on the calling thread is found with
// current(), so deep helpers (sliced writes, presentMessage) need no extra parameter.
#ifndef JOBCONTEXT_H
#define JOBCONTEXT_H

#include <QMessageBox>
#include <QString>
#include <QtGlobal>

#include <atomic>
#include <functional>

class JobContext {
public:
    using ProgressSink = std::function<void(qint64 done, qint64 total)>;
    using CountdownSink = std::function<void(int milliseconds)>;
    using MessageSink = std::function<void(QMessageBox::Icon icon, const QString& title,
                                           const QString& text, const QString& detail)>;

    JobContext(const std::atomic<bool>& cancelled, ProgressSink progress,
               CountdownSink countdown, MessageSink message = MessageSink());

    bool isCancelled() const { return cancelled_.load(); }
    // Bytes taken so far of the total; thread-safe, cheap enough to call per slice.
    void reportProgress(qint64 done, qint64 total) const;
    // A wait of this many milliseconds starts now (a query waiting for its reply).
    void reportWait(int milliseconds) const;
    // A message box for the window to show; dropped once the job was cancelled.
    void reportMessage(QMessageBox::Icon icon, const QString& title, const QString& text,
                       const QString& detail) const;

    // The context of the job running on this thread; null outside a job (the GUI thread).
    static JobContext* current();

    // Makes a context current on this thread for its lifetime.
    class Scope {
    public:
        explicit Scope(JobContext& context);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        JobContext* previous_;
    };

private:
    const std::atomic<bool>& cancelled_;
    ProgressSink progress_;
    CountdownSink countdown_;
    MessageSink message_;
};

#endif
