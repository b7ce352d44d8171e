// The real dialogs: Qt's modal message box, file dialogs and the input dialog's own exec().
#ifndef QTDIALOGPRESENTER_H
#define QTDIALOGPRESENTER_H

#include "DialogPresenter.h"

class QtDialogPresenter : public DialogPresenter {
public:
    void showMessage(QMessageBox::Icon icon, const QString& title, const QString& text,
                     const QString& detail) override;
    QString askFileName(FileMode mode, QWidget* parent, const QString& caption,
                        const QString& folder, const QString& filter) override;
    int runInputDialog(QDialog& dialog) override;
};

#endif
