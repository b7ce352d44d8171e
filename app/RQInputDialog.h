// A bare dialog with OK and CANCEL: callers add their own labels and line edits, run it
// modally and read `accepted` afterwards.
#ifndef RQINPUTDIALOG_H
#define RQINPUTDIALOG_H

#include <QDialog>

class QPushButton;

namespace Ui {
class RQInputDialog;
}

class RQInputDialog : public QDialog {
    Q_OBJECT

public:
    explicit RQInputDialog(QWidget* parent = nullptr);
    ~RQInputDialog() override;

    // Set by OK only; closing the dialog any other way leaves it false.
    bool accepted = false;

    // Callers move these to fit their own fields.
    QPushButton* okButton() const;
    QPushButton* cancelButton() const;

private slots:
    void on_btnOk_clicked();
    void on_btnCancel_clicked();

private:
    Ui::RQInputDialog* ui;
};

#endif
