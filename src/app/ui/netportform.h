#pragma once
#include "link/tlsfiles.h"

#include <QDialog>
#include <QHash>
#include <QStringList>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

// "Сетевой порт": adds the address of a register on the network (TCP or RFC 2217, host, port) to
// the ports the link dialog lists, or removes one added before. Each change is kept in
// "ProgSett.ini" at once; a malformed address is named and not kept. A TLS address shows the
// certificate, key and CA files it uses (the default ones in the "tls" folder beside the settings
// unless others are chosen) and whether they can be used; choosing files and "Добавить" again keeps
// them for an address already listed.
class TFormNetPort : public QDialog {
    Q_OBJECT
public:
    TFormNetPort(const QString& iniPath, QWidget* parent = nullptr);

    QComboBox* cbbKind = nullptr;    // "Вид:"
    QLineEdit* edtHost = nullptr;    // "Хост:"
    QLineEdit* edtPort = nullptr;    // "Порт:"
    QLabel* lblProblem = nullptr;    // what is wrong with the address typed
    QListWidget* lstPorts = nullptr; // the addresses kept
    QGroupBox* grpTls = nullptr;     // the files of a TLS address
    QLineEdit* edtCert = nullptr;    // "Сертификат:" (empty: the default file)
    QLineEdit* edtKey = nullptr;     // "Ключ:"
    QLineEdit* edtCa = nullptr;      // "УЦ (CA):"
    QLabel* lblTls = nullptr;        // whether those files can be used
    QPushButton* btnAdd = nullptr;     // "Добавить"
    QPushButton* btnRemove = nullptr;  // "Удалить"
    QPushButton* btnClose = nullptr;   // "Закрыть"

    // The address added last; empty when none was.
    QString added() const { return m_added; }

private:
    void Add();
    void Remove();
    bool Keep(const QStringList& ports);
    bool TlsKind() const;
    TlsFiles ChosenFiles() const;
    TlsFiles DefaultFiles() const;
    void ShowFilesState();
    void ShowAddress(int row);

    QString m_iniPath;
    QStringList m_ports;
    QHash<QString, TlsFiles> m_tls;  // files chosen for TLS addresses, by address
    QString m_added;
};
