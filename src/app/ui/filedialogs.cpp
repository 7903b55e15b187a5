/*
 * Asks for a file name. A process-wide handler set by SetFileNameHandler answers when one is set.
 * Otherwise a modal QFileDialog starts in the folder remembered for the suffix and records the
 * chosen file's folder afterwards.
 */
#include "app/ui/filedialogs.h"

#include "app/filefolders.h"

#include <QFileDialog>

namespace {

FileNameHandler& handler()
{
    static FileNameHandler h;
    return h;
}

}  // namespace

void SetFileNameHandler(FileNameHandler h)
{
    handler() = std::move(h);
}

QString ChooseFileName(QWidget* parent, FileDialogMode mode, const QString& filter, const QString& defaultSuffix)
{
    // A set handler answers every call: no dialog is shown and no folder is remembered.
    if (handler())
        return handler()(mode, filter, defaultSuffix);
    QFileDialog dialog(parent);
    // Not the program's working folder (a checkout, a Program Files folder): the user's own.
    dialog.setDirectory(FileDialogFolder(defaultSuffix));
    dialog.setNameFilter(filter);
    dialog.setDefaultSuffix(defaultSuffix);
    if (mode == FileDialogMode::Save) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
    } else {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::AnyFile);
    }
    // Cancelling gives an empty name and leaves the remembered folder as it was.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    const QString name = dialog.selectedFiles().constFirst();
    RememberFileFolder(defaultSuffix, name);
    return name;
}
