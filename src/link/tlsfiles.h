#pragma once
#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>

// The files a tcp+tls:// or rfc2217+tls:// address uses: the engineer's certificate and key, and the
// company CA that signed the device servers' certificates. Only file names are kept anywhere; the key
// is read at connect time and never copied.
struct TlsFiles {
    QString certificate;  // PEM, the client's certificate (its chain may follow it)
    QString key;          // PEM, the certificate's private key, possibly with a passphrase
    QString ca;           // PEM, one or more CA certificates the server's certificate must chain to

    bool operator==(const TlsFiles&) const = default;
};

// The names of the default files, inside the folder SetTlsFolder() gave.
inline constexpr const char* kTlsCertificateName = "client.crt";
inline constexpr const char* kTlsKeyName = "client.key";
inline constexpr const char* kTlsCaName = "ca.crt";

// Which files each address uses, for every network port of this process: the program sets the
// folder of the default files (beside its settings), the files the user chose for an address, and
// kkt-cli's options, which stand for every address of its run.
void SetTlsFolder(const QString& folder);
QString TlsFolder();
TlsFiles DefaultTlsFiles();
// Files for one address (its name as written, scheme included); empty fields take the default.
void SetTlsFilesFor(const QString& address, const TlsFiles& files);
void ClearTlsFilesForAddresses();
// Files for every address, over what SetTlsFilesFor() said; empty fields leave those.
void SetTlsFilesOverride(const TlsFiles& files);
TlsFiles TlsFilesFor(const QString& address);

// A key file's passphrase, asked when a key needs one and none is remembered for it: the window
// asks in a dialog, kkt-cli on the terminal. nullopt when the user gave none (the connection is
// then not made).
using TlsPassphrasePrompt = std::function<std::optional<QByteArray>(const QString& keyFile)>;
void SetTlsPassphrasePrompt(TlsPassphrasePrompt prompt);
// The remembered passphrase of `keyFile`, or the prompt's answer (remembered for the process while
// it opens the key); nullopt without either.
std::optional<QByteArray> TlsPassphrase(const QString& keyFile);
// A passphrase that did not open the key is forgotten, to be asked again.
void ForgetTlsPassphrase(const QString& keyFile);

// Whether a key file may be used: it exists, is readable, and no one but its owner may read it (as
// ssh requires of its keys). Empty when it may; otherwise what is wrong and how to fix it.
QString TlsKeyFileProblem(const QString& keyFile);
// Whether a certificate or CA file exists and is readable: empty, or what is wrong.
QString TlsFileProblem(const QString& file, const QString& what);
// All three files of `files`, in the order a user fixes them.
QString TlsFilesProblem(const TlsFiles& files);

// This system's check that others may not read the key (posix/, win/): empty, or what is wrong and
// the command that fixes it.
QString KeyReadableByOthers(const QString& keyFile);
