/*
 * Owns the generated form, deleted in the destructor; OK sets accepted before closing and Cancel
 * only closes, so callers read accepted rather than the exec() result.
 */
#include "RQInputDialog.h"

#include "ui_RQInputDialog.h"

RQInputDialog::RQInputDialog(QWidget* parent) : QDialog(parent), ui(new Ui::RQInputDialog)
{
    ui->setupUi(this);
}

RQInputDialog::~RQInputDialog() { delete ui; }

QPushButton* RQInputDialog::okButton() const { return ui->btnOk; }

QPushButton* RQInputDialog::cancelButton() const { return ui->btnCancel; }

void RQInputDialog::on_btnOk_clicked()
{
    accepted = true;
    close();
}

void RQInputDialog::on_btnCancel_clicked() { close(); }
