#include "MessageBoxPresenter.h"

namespace {

void showModalBox(QMessageBox::Icon icon, const QString& title, const QString& text)
{
    QMessageBox box(icon, title, text, QMessageBox::Ok);
    box.exec();
}

MessageBoxPresenter::Presenter currentPresenter = showModalBox;

}  // namespace

void MessageBoxPresenter::show(QMessageBox::Icon icon, const QString& title, const QString& text)
{
    currentPresenter(icon, title, text);
}

MessageBoxPresenter::Presenter MessageBoxPresenter::replace(Presenter presenter)
{
    const Presenter previous = currentPresenter;
    currentPresenter = presenter ? presenter : showModalBox;
    return previous;
}

void MessageBoxPresenter::showWriteFailed()
{
    // Neither text is translated.
    show(QMessageBox::Warning, QStringLiteral("Warning"), QStringLiteral("Write failed"));
}
