/*
 * Keeps one replaceable function that runs modal dialogs, and builds the integer and item input
 * dialogs on top of it. The runner lives in a function-local static that starts as exec(), so
 * run() and replace() share it from its first use.
 */
#include "DialogSeams.h"

#include <QDialog>
#include <QInputDialog>

namespace {

int execDialog(QDialog& dialog) { return dialog.exec(); }

ModalRunner::Runner& currentRunner()
{
    static ModalRunner::Runner runner = execDialog;
    return runner;
}

}  // namespace

int ModalRunner::run(QDialog& dialog) { return currentRunner()(dialog); }

ModalRunner::Runner ModalRunner::replace(Runner runner)
{
    Runner previous = currentRunner();
    // An empty runner is not stored; exec() is put back instead, so run() always has something to
    // call.
    currentRunner() = runner ? std::move(runner) : Runner(execDialog);
    return previous;
}

// Built as QInputDialog::getInt and getItem build theirs, so a replaced runner sees the same
// dialog the operator would.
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
    if (ModalRunner::run(dialog) != QDialog::Accepted)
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
    // items.value(current) gives an empty text when current is out of range.
    dialog.setTextValue(items.value(current));
    if (ModalRunner::run(dialog) != QDialog::Accepted)
        return false;
    *result = dialog.textValue();
    return true;
}
