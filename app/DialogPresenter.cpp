/*
 * Routes messages and dialogs from code far from the window to whichever handler fits: a running
 * job's JobContext first, otherwise the DialogPresenter in scope on the calling thread. Scope
 * objects nest: each one remembers the presenter it displaced and puts it back when it ends, so
 * inner code can lend its own presenter for a while. The free ask and run functions treat a
 * missing presenter as a cancel.
 */
#include "DialogPresenter.h"

#include <QDebug>
#include <QDialog>
#include <QInputDialog>

#include "ErrorSentences.h"
#include "JobContext.h"

namespace {
// Kept per thread, so a presenter put in scope on the GUI thread is never seen by other threads.
thread_local DialogPresenter* presenterInScope = nullptr;
}

DialogPresenter::~DialogPresenter() = default;

DialogPresenter* DialogPresenter::current() { return presenterInScope; }

DialogPresenter::Scope::Scope(DialogPresenter& presenter) : previous_(presenterInScope)
{
    presenterInScope = &presenter;
}

// Putting back the saved presenter rather than null keeps an outer Scope in force after an inner
// one ends; Scopes must therefore end in the reverse order of their creation.
DialogPresenter::Scope::~Scope() { presenterInScope = previous_; }

void presentMessage(QMessageBox::Icon icon, const QString& title, const QString& text,
                    const QString& detail)
{
    // The job is checked first, so code running inside a job never shows a dialog itself, even
    // when a presenter is in scope.
    if (const JobContext* job = JobContext::current()) {
        job->reportMessage(icon, title, text, detail);
        return;
    }
    if (DialogPresenter* presenter = DialogPresenter::current()) {
        presenter->showMessage(icon, title, text, detail);
        return;
    }
    qWarning().noquote() << "No dialog presenter for the message" << title << text << detail;
}

void presentWriteFailed()
{
    // Title and text stay English in every language; the reason under them is in the
    // operator's language, keeping the library's own sentence where it was translated.
    const FailureReason reason = lastFailureReason();
    const QString withReason =
        translationOf("DialogPresenter", QT_TRANSLATE_NOOP("DialogPresenter", "Write failed: %1"));
    QString detail = reason.lines();
    // Without a translation of "Write failed: %1", the reason's own lines stand as they are. With
    // one, the translated text wraps the sentence and the SDK's detail follows on its own line.
    if (!withReason.isEmpty())
        detail = reason.sentence.isEmpty()
                     ? translationOf("DialogPresenter",
                                     QT_TRANSLATE_NOOP("DialogPresenter", "Write failed."))
                     : withReason.arg(reason.sentence) +
                           (reason.detail.isEmpty() ? QString() : "\n" + reason.detail);
    presentMessage(QMessageBox::Warning, QStringLiteral("Warning"), QStringLiteral("Write failed"),
                   detail);
}

QString askOpenFileName(const QString& caption, const QString& filter)
{
    DialogPresenter* presenter = DialogPresenter::current();
    return presenter ? presenter->askFileName(DialogPresenter::FileMode::Open, nullptr, caption,
                                              QString(), filter)
                     : QString();
}

int runInputDialog(QDialog& dialog)
{
    DialogPresenter* presenter = DialogPresenter::current();
    return presenter ? presenter->runInputDialog(dialog) : int(QDialog::Rejected);
}

// Built as QInputDialog::getInt and getItem build theirs, so a stand-in sees the same dialog
// the operator would.
bool askInt(const QString& title, const QString& label, int value, int minimum, int maximum,
            int* result)
{
    QInputDialog dialog;
    dialog.setWindowTitle(title);
    dialog.setLabelText(label);
    dialog.setIntRange(minimum, maximum);
    dialog.setIntValue(value);
    dialog.setIntStep(1);
    // On cancel, *result is left as it was.
    if (runInputDialog(dialog) != QDialog::Accepted)
        return false;
    *result = dialog.intValue();
    return true;
}

bool askItem(const QString& title, const QString& label, const QStringList& items, int current,
             QString* result)
{
    QInputDialog dialog;
    dialog.setWindowTitle(title);
    dialog.setLabelText(label);
    dialog.setComboBoxItems(items);
    dialog.setComboBoxEditable(false);
    // A current index out of range gives an empty text value.
    dialog.setTextValue(items.value(current));
    if (runInputDialog(dialog) != QDialog::Accepted)
        return false;
    *result = dialog.textValue();
    return true;
}
