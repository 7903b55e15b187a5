#pragma once
#include <QDialog>
#include <QStringList>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

// "Сетевой порт": adds the address of a register on the network (TCP or RFC 2217, host, port) to
// the ports the link dialog lists, or removes one added before. Each change is kept in
// "ProgSett.ini" at once; a malformed address is named and not kept.
class TFormNetPort : public QDialog {
    Q_OBJECT
public:
    TFormNetPort(const QString& iniPath, QWidget* parent = nullptr);

    QComboBox* cbbKind = nullptr;    // "Вид:"
    QLineEdit* edtHost = nullptr;    // "Хост:"
    QLineEdit* edtPort = nullptr;    // "Порт:"
    QLabel* lblProblem = nullptr;    // what is wrong with the address typed
    QListWidget* lstPorts = nullptr; // the addresses kept
    QPushButton* btnAdd = nullptr;     // "Добавить"
    QPushButton* btnRemove = nullptr;  // "Удалить"
    QPushButton* btnClose = nullptr;   // "Закрыть"

    // The address added last; empty when none was.
    QString added() const { return m_added; }

private:
    void Add();
    void Remove();
    bool Keep(const QStringList& ports);

    QString m_iniPath;
    QStringList m_ports;
    QString m_added;
};
