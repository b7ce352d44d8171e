// The job thread's side of JobQueue: runs each record it is given and reports back queued.
#ifndef JOBRUNNER_H
#define JOBRUNNER_H

#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

struct JobRecord {
    QString title;
    std::function<void()> work;
    std::atomic<bool> cancelled{false};
};
Q_DECLARE_METATYPE(std::shared_ptr<JobRecord>)

class JobRunner : public QObject {
    Q_OBJECT
public slots:
    void run(std::shared_ptr<JobRecord> record);

signals:
    void started(std::shared_ptr<JobRecord> record);
    void progress(qint64 done, qint64 total);
    void wait(int milliseconds);
    // icon: a QMessageBox::Icon.
    void message(int icon, QString title, QString text, QString detail);
    void finished(std::shared_ptr<JobRecord> record);
};

#endif
