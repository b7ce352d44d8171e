// Asks the operator for a file name with Qt's file dialogs. Tests put a stand-in in place of
// the dialog, so no dialog ever waits for them.
#ifndef FILEDIALOGPRESENTER_H
#define FILEDIALOGPRESENTER_H

#include <QString>

class QWidget;

class FileDialogPresenter {
public:
    enum class Mode { Open, Save };
    // Returns the chosen path, or an empty text when the operator cancelled.
    using Presenter = QString (*)(Mode mode, QWidget* parent, const QString& caption,
                                  const QString& folder, const QString& filter);

    // GUI thread only.
    static QString openFileName(QWidget* parent, const QString& caption, const QString& folder,
                                const QString& filter);
    static QString saveFileName(QWidget* parent, const QString& caption, const QString& folder,
                                const QString& filter);

    // Puts presenter in place (null restores the dialogs); returns the one it replaced.
    static Presenter replace(Presenter presenter);
};

#endif
