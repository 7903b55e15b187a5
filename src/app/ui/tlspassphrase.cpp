/*
 * Installs a passphrase prompt for TLS keys that asks in a Qt password dialog over the active
 * window. It returns the typed text as UTF-8, or nothing when the dialog is cancelled. Asked on
 * another thread, it has the application's thread show the dialog and waits for the answer.
 */
#include "app/ui/tlspassphrase.h"

#include "link/tlsfiles.h"

#include <QApplication>
#include <QDir>
#include <QInputDialog>
#include <QLineEdit>
#include <QThread>

namespace {

std::optional<QByteArray> AskPassphrase(const QString& keyFile)
{
    bool ok = false;
    const QString text = QInputDialog::getText(
        QApplication::activeWindow(), QStringLiteral("Пароль ключа"),
        QStringLiteral("Ключ %1 защищён паролем.\nВведите пароль:").arg(QDir::toNativeSeparators(keyFile)),
        QLineEdit::Password, QString(), &ok);
    if (!ok)
        return std::nullopt;
    return text.toUtf8();
}

}  // namespace

void InstallTlsPassphraseDialog()
{
    SetTlsPassphrasePrompt([](const QString& keyFile) {
        QCoreApplication* app = QCoreApplication::instance();
        // The dialog is shown directly when there is no application object or when already on its
        // thread, because a BlockingQueuedConnection to the calling thread itself would deadlock.
        if (!app || QThread::currentThread() == app->thread())
            return AskPassphrase(keyFile);
        // A run on a thread of its own waits while the window asks.
        std::optional<QByteArray> answer;
        QMetaObject::invokeMethod(app, [&answer, keyFile] { answer = AskPassphrase(keyFile); },
                                  Qt::BlockingQueuedConnection);
        return answer;
    });
}
