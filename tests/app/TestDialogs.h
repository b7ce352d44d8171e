// The window tests' dialog presenter: answers what it was given a handler for and hands the
// rest to the presenter that was in scope when it was made (none: boxes are dropped, file
// choosers and input dialogs cancelled), so no dialog ever waits for a click. Given to a
// Widget, or put in scope for the printer functions called directly.
#ifndef VK_TESTS_APP_TESTDIALOGS_H
#define VK_TESTS_APP_TESTDIALOGS_H

#include <QDialog>
#include <QMessageBox>
#include <QString>

#include <functional>
#include <memory>

#include "DialogPresenter.h"

class TestDialogs : public DialogPresenter {
public:
    using MessageHandler = std::function<void(QMessageBox::Icon icon, const QString& title,
                                              const QString& text, const QString& detail)>;
    using FileHandler = std::function<QString(FileMode mode, QWidget* parent,
                                              const QString& caption, const QString& folder,
                                              const QString& filter)>;
    using InputHandler = std::function<int(QDialog& dialog)>;

    MessageHandler onMessage;
    FileHandler onFile;
    InputHandler onInput;

    TestDialogs() : outer_(DialogPresenter::current()) {}

    void showMessage(QMessageBox::Icon icon, const QString& title, const QString& text,
                     const QString& detail) override
    {
        if (onMessage)
            onMessage(icon, title, text, detail);
        else if (outer_)
            outer_->showMessage(icon, title, text, detail);
    }
    QString askFileName(FileMode mode, QWidget* parent, const QString& caption,
                        const QString& folder, const QString& filter) override
    {
        if (onFile)
            return onFile(mode, parent, caption, folder, filter);
        return outer_ ? outer_->askFileName(mode, parent, caption, folder, filter) : QString();
    }
    int runInputDialog(QDialog& dialog) override
    {
        if (onInput)
            return onInput(dialog);
        return outer_ ? outer_->runInputDialog(dialog) : int(QDialog::Rejected);
    }

private:
    DialogPresenter* outer_;
};

// A TestDialogs in scope on this thread while alive.
class ScopedTestDialogs {
public:
    ScopedTestDialogs() : dialogs_(std::make_shared<TestDialogs>()), scope_(*dialogs_) {}
    TestDialogs& operator*() const { return *dialogs_; }
    TestDialogs* operator->() const { return dialogs_.get(); }
    // For a Widget made meanwhile: what the printer functions show there reaches the same.
    std::shared_ptr<TestDialogs> presenter() const { return dialogs_; }

private:
    std::shared_ptr<TestDialogs> dialogs_;
    DialogPresenter::Scope scope_;
};

#endif
