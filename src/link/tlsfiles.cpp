/*
 * Keeps the process-wide TLS file choices and the remembered key passphrases in one static
 * registry guarded by a mutex, and checks files before they are used. TlsFilesFor builds an
 * address's files in three layers: folder defaults, then the address's own entry, then the
 * override, each non-empty field replacing the one beneath it. TlsPassphrase returns a remembered
 * passphrase or asks the installed prompt and remembers the answer; ForgetTlsPassphrase drops one
 * so the next call asks again. The problem checks return empty text when a file may be used.
 */
#include "link/tlsfiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QThread>
#include <mutex>

namespace {

struct Registry {
    std::mutex guard;
    QString folder;
    QHash<QString, TlsFiles> byAddress;  // keyed by the lower-case address
    TlsFiles override;
    TlsPassphrasePrompt prompt;
    QHash<QString, QByteArray> passphrases;
    std::mutex asking;  // one question at a time from the runs' threads, however many registers connect
};

Registry& Shared()
{
    // A function-local static is created on first use, and C++ makes that creation thread-safe.
    static Registry registry;
    return registry;
}

QString Joined(const QString& folder, const char* name)
{
    // An unset folder gives empty names rather than names relative to the current directory, so
    // TlsFileProblem then reports that no file is specified.
    return folder.isEmpty() ? QString() : QDir(folder).filePath(QString::fromLatin1(name));
}

// Only non-empty fields of `over` replace those in `under`.
void Lay(TlsFiles& under, const TlsFiles& over)
{
    if (!over.certificate.isEmpty())
        under.certificate = over.certificate;
    if (!over.key.isEmpty())
        under.key = over.key;
    if (!over.ca.isEmpty())
        under.ca = over.ca;
}

}  // namespace

void SetTlsFolder(const QString& folder)
{
    Registry& r = Shared();
    const std::lock_guard lock(r.guard);
    r.folder = folder;
}

QString TlsFolder()
{
    Registry& r = Shared();
    const std::lock_guard lock(r.guard);
    return r.folder;
}

TlsFiles DefaultTlsFiles()
{
    const QString folder = TlsFolder();
    return {Joined(folder, kTlsCertificateName), Joined(folder, kTlsKeyName), Joined(folder, kTlsCaName)};
}

void SetTlsFilesFor(const QString& address, const TlsFiles& files)
{
    Registry& r = Shared();
    const std::lock_guard lock(r.guard);
    r.byAddress.insert(address.toLower(), files);
}

void ClearTlsFilesForAddresses()
{
    Registry& r = Shared();
    const std::lock_guard lock(r.guard);
    r.byAddress.clear();
}

void SetTlsFilesOverride(const TlsFiles& files)
{
    Registry& r = Shared();
    const std::lock_guard lock(r.guard);
    r.override = files;
}

TlsFiles TlsFilesFor(const QString& address)
{
    TlsFiles files = DefaultTlsFiles();
    Registry& r = Shared();
    const std::lock_guard lock(r.guard);
    // An address with no entry yields an all-empty TlsFiles, which changes nothing; lower-casing
    // matches the keys that SetTlsFilesFor stored.
    Lay(files, r.byAddress.value(address.toLower()));
    Lay(files, r.override);
    return files;
}

void SetTlsPassphrasePrompt(TlsPassphrasePrompt prompt)
{
    Registry& r = Shared();
    const std::lock_guard lock(r.guard);
    r.prompt = std::move(prompt);
}

std::optional<QByteArray> TlsPassphrase(const QString& keyFile)
{
    Registry& r = Shared();
    // The program's main thread never waits here: a run's thread asking through it would wait for it.
    const QCoreApplication* app = QCoreApplication::instance();
    std::unique_lock asking(r.asking, std::defer_lock);
    // Threads other than the main one take turns here, so when two runs need the same key, the
    // second waits and then finds the first one's passphrase already remembered, and the user is
    // asked once.
    if (!app || QThread::currentThread() != app->thread())
        asking.lock();
    // The prompt is copied under the lock so that it can be called after the lock is released.
    TlsPassphrasePrompt prompt;
    {
        const std::lock_guard lock(r.guard);
        const auto known = r.passphrases.constFind(keyFile);
        if (known != r.passphrases.constEnd())
            return *known;
        prompt = r.prompt;
    }
    // Asked without the registry's lock: a dialog may take its time, and other runs go on meanwhile.
    if (!prompt)
        return std::nullopt;
    const std::optional<QByteArray> given = prompt(keyFile);
    // A refusal (nullopt) is not remembered, so the next connection asks again.
    if (given) {
        const std::lock_guard lock(r.guard);
        r.passphrases.insert(keyFile, *given);
    }
    return given;
}

void ForgetTlsPassphrase(const QString& keyFile)
{
    Registry& r = Shared();
    const std::lock_guard lock(r.guard);
    r.passphrases.remove(keyFile);
}

QString TlsFileProblem(const QString& file, const QString& what)
{
    if (file.isEmpty())
        return QStringLiteral("не указан файл: %1").arg(what);
    const QFileInfo info(file);
    if (!info.exists())
        return QStringLiteral("нет файла %1 (%2)").arg(QDir::toNativeSeparators(file), what);
    // An existing name that is a directory or cannot be read is reported differently from a
    // missing one.
    if (!info.isFile() || !info.isReadable())
        return QStringLiteral("файл %1 (%2) не читается").arg(QDir::toNativeSeparators(file), what);
    return {};
}

QString TlsKeyFileProblem(const QString& keyFile)
{
    const QString problem = TlsFileProblem(keyFile, QStringLiteral("ключ клиента"));
    // The permission check runs only on a key that exists and can be read.
    return problem.isEmpty() ? KeyReadableByOthers(keyFile) : problem;
}

QString TlsFilesProblem(const TlsFiles& files)
{
    // Certificate, then key, then CA; only the first problem found is returned.
    for (const QString& problem : {TlsFileProblem(files.certificate, QStringLiteral("сертификат клиента")),
                                   TlsKeyFileProblem(files.key),
                                   TlsFileProblem(files.ca, QStringLiteral("сертификат УЦ"))})
        if (!problem.isEmpty())
            return problem;
    return {};
}
