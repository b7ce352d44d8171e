/*
 * Sends every box through one function pointer that defaults to showModalBox. On the GUI thread,
 * or with no application, it is called directly. From any other thread a copy of the arguments is
 * queued to the application object, and the box is shown later on its thread.
 */
#include "MessageBoxPresenter.h"

#include <QCoreApplication>
#include <QThread>

#include "JobContext.h"
#include "vkprinter.h"

namespace {

void showModalBox(QMessageBox::Icon icon, const QString& title, const QString& text,
                  const QString& detail)
{
    QMessageBox box(icon, title, text, QMessageBox::Ok);
    if (!detail.isEmpty())
        box.setInformativeText(detail);
    box.exec();
}

// Read and written on the GUI thread only.
MessageBoxPresenter::Presenter currentPresenter = showModalBox;

}  // namespace

void MessageBoxPresenter::show(QMessageBox::Icon icon, const QString& title, const QString& text,
                               const QString& detail)
{
    QCoreApplication* app = QCoreApplication::instance();
    // With no application object there is no GUI thread to hand to, so the presenter runs on the
    // calling thread.
    if (!app || QThread::currentThread() == app->thread()) {
        currentPresenter(icon, title, text, detail);
        return;
    }
    if (currentJobCancelled())
        return;
    QMetaObject::invokeMethod(
        app, [=] { currentPresenter(icon, title, text, detail); }, Qt::QueuedConnection);
}

MessageBoxPresenter::Presenter MessageBoxPresenter::replace(Presenter presenter)
{
    const Presenter previous = currentPresenter;
    // A null presenter falls back to the modal box, so currentPresenter is never null when show
    // calls it.
    currentPresenter = presenter ? presenter : showModalBox;
    return previous;
}

void MessageBoxPresenter::showWriteFailed()
{
    // Neither text is translated; the reason is the library's own sentence.
    const int code = Port_GetLastError();
    // With no error code the detail stays empty, and showModalBox then adds no informative text.
    const QString reason = code == VK_ERR_NONE ? QString()
                                               : QString::fromUtf8(Port_GetLastErrorText());
    show(QMessageBox::Warning, QStringLiteral("Warning"), QStringLiteral("Write failed"), reason);
}
