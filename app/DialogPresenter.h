// Every dialog the window and its printer functions show: message boxes, file choosers and
// input dialogs. The window is given one (QtDialogPresenter, the real dialogs, by default);
// tests give stand-ins that answer at once, so no dialog ever waits for a click there.
//
// Code far from the window (the printer functions) reaches the presenter in scope on its
// thread: the window puts its own in scope while it runs such code on the GUI thread, and a
// job's messages travel through its JobContext to the window, which shows them.
#ifndef DIALOGPRESENTER_H
#define DIALOGPRESENTER_H

#include <QMessageBox>
#include <QString>
#include <QStringList>

class QDialog;
class QWidget;

class DialogPresenter {
public:
    enum class FileMode { Open, Save };

    virtual ~DialogPresenter();

    // A box with one OK button and no parent; detail goes under the text (empty: none).
    // GUI thread only, as are the others.
    virtual void showMessage(QMessageBox::Icon icon, const QString& title, const QString& text,
                             const QString& detail) = 0;
    // The chosen path, or an empty text when the operator cancelled.
    virtual QString askFileName(FileMode mode, QWidget* parent, const QString& caption,
                                const QString& folder, const QString& filter) = 0;
    // Runs a ready input dialog modally; returns what exec() would.
    virtual int runInputDialog(QDialog& dialog) = 0;

    // The presenter in scope on this thread; null when none is.
    static DialogPresenter* current();

    // Puts a presenter in scope on this thread for the scope's lifetime.
    class Scope {
    public:
        explicit Scope(DialogPresenter& presenter);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        DialogPresenter* previous_;
    };
};

// Inside a job: handed to the window queued, and dropped when the job was cancelled.
// Elsewhere: shown by the presenter in scope (none: dropped, with a warning).
void presentMessage(QMessageBox::Icon icon, const QString& title, const QString& text,
                    const QString& detail = QString());

// The failure message of every test page: "Write failed", titled "Warning", with the calling
// thread's last error (read right after the failing call) as its detail, in the operator's
// language (ErrorSentences.h).
void presentWriteFailed();

// Through the presenter in scope; no presenter counts as cancelled.
QString askOpenFileName(const QString& caption, const QString& filter);
int runInputDialog(QDialog& dialog);

// The standard integer and item input dialogs (no parent), run through runInputDialog.
// Each returns false when cancelled.
bool askInt(const QString& title, const QString& label, int value, int minimum, int maximum,
            int* result);
bool askItem(const QString& title, const QString& label, const QStringList& items, int current,
             QString* result);

#endif
