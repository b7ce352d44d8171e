/*
 * Each call blocks in a modal loop. The message box has only OK and shows detail only when it is
 * non-empty; the file call picks save or open by mode and yields an empty string on cancel.
 */
#include "QtDialogPresenter.h"

#include <QDialog>
#include <QFileDialog>

void QtDialogPresenter::showMessage(QMessageBox::Icon icon, const QString& title,
                                    const QString& text, const QString& detail)
{
    QMessageBox box(icon, title, text, QMessageBox::Ok);
    if (!detail.isEmpty())
        box.setInformativeText(detail);
    box.exec();
}

QString QtDialogPresenter::askFileName(FileMode mode, QWidget* parent, const QString& caption,
                                       const QString& folder, const QString& filter)
{
    return mode == FileMode::Save ? QFileDialog::getSaveFileName(parent, caption, folder, filter)
                                  : QFileDialog::getOpenFileName(parent, caption, folder, filter);
}

int QtDialogPresenter::runInputDialog(QDialog& dialog) { return dialog.exec(); }
