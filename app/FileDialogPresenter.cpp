/*
 * Open and save requests go through one replaceable function pointer, which starts as the Qt
 * dialog call for the matching mode. replace swaps the pointer and returns the previous one, so a
 * caller can put it back later. The pointer is a plain global and has no locking.
 */
#include "FileDialogPresenter.h"

#include <QFileDialog>

namespace {

QString showFileDialog(FileDialogPresenter::Mode mode, QWidget* parent, const QString& caption,
                       const QString& folder, const QString& filter)
{
    return mode == FileDialogPresenter::Mode::Save
               ? QFileDialog::getSaveFileName(parent, caption, folder, filter)
               : QFileDialog::getOpenFileName(parent, caption, folder, filter);
}

FileDialogPresenter::Presenter currentPresenter = showFileDialog;

}  // namespace

QString FileDialogPresenter::openFileName(QWidget* parent, const QString& caption,
                                          const QString& folder, const QString& filter)
{
    return currentPresenter(Mode::Open, parent, caption, folder, filter);
}

QString FileDialogPresenter::saveFileName(QWidget* parent, const QString& caption,
                                          const QString& folder, const QString& filter)
{
    return currentPresenter(Mode::Save, parent, caption, folder, filter);
}

FileDialogPresenter::Presenter FileDialogPresenter::replace(Presenter presenter)
{
    const Presenter previous = currentPresenter;
    // Null falls back to the dialog function, so currentPresenter is never null and the two calls
    // above invoke it without a check.
    currentPresenter = presenter ? presenter : showFileDialog;
    return previous;
}
