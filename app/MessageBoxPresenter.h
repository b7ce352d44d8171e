// Shows the window's modal message boxes. Tests put a recorder in place of the modal box, so
// no box ever waits for a click there.
#ifndef MESSAGEBOXPRESENTER_H
#define MESSAGEBOXPRESENTER_H

#include <QMessageBox>
#include <QString>

class MessageBoxPresenter {
public:
    // detail: shown under the text (the reason of a failure); empty for none.
    using Presenter = void (*)(QMessageBox::Icon icon, const QString& title, const QString& text,
                               const QString& detail);

    // A box with no parent and one OK button, or whatever replace() put in its place. From
    // another thread (a job) the box is handed to the GUI thread and this returns at once;
    // the boxes of a cancelled job are dropped.
    static void show(QMessageBox::Icon icon, const QString& title, const QString& text,
                     const QString& detail = QString());

    // Puts presenter in place (null restores the modal box); returns the one it replaced.
    static Presenter replace(Presenter presenter);

    // The failure message of every test page: "Write failed", titled "Warning", with the
    // calling thread's last error (read right after the failing call) as its detail.
    static void showWriteFailed();
};

#endif
