// Shows the window's modal message boxes. Tests put a recorder in place of the modal box, so
// no box ever waits for a click there.
#ifndef MESSAGEBOXPRESENTER_H
#define MESSAGEBOXPRESENTER_H

#include <QMessageBox>
#include <QString>

class MessageBoxPresenter {
public:
    using Presenter = void (*)(QMessageBox::Icon icon, const QString& title, const QString& text);

    // A box with no parent and one OK button, or whatever replace() put in its place.
    // GUI thread only.
    static void show(QMessageBox::Icon icon, const QString& title, const QString& text);

    // Puts presenter in place (null restores the modal box); returns the one it replaced.
    static Presenter replace(Presenter presenter);

    // The failure message of every test page: "Write failed", titled "Warning".
    static void showWriteFailed();
};

#endif
