// Runs the input dialogs of the test functions (file dialogs go through FileDialogPresenter).
// Tests put a handler in place of the modal loop, so no dialog ever waits for a click there.
#ifndef DIALOGSEAMS_H
#define DIALOGSEAMS_H

#include <QString>
#include <QStringList>

#include <functional>

class QDialog;

class ModalRunner {
public:
    // Gets the ready dialog and returns what exec() would return.
    using Runner = std::function<int(QDialog& dialog)>;

    // dialog.exec(), or whatever replace() put in its place. GUI thread only.
    static int run(QDialog& dialog);
    // Puts runner in place (empty restores exec()); returns the one it replaced.
    static Runner replace(Runner runner);
};

// The standard integer and item input dialogs (no parent), run through ModalRunner.
// Each returns false when cancelled.
bool askInt(const QString& title, const QString& label, int value, int minimum, int maximum,
            int* result);
bool askItem(const QString& title, const QString& label, const QStringList& items, int current,
             QString* result);

#endif
