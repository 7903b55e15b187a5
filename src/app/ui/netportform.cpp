#include "app/ui/netportform.h"

#include "app/netports.h"
#include "app/ui/messages.h"
#include "link/netaddress.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

TFormNetPort::TFormNetPort(const QString& iniPath, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_iniPath(iniPath),
      m_ports(LoadNetPorts(iniPath))
{
    setWindowTitle(QStringLiteral("Сетевой порт"));
    cbbKind = new QComboBox(this);
    cbbKind->addItem(QStringLiteral("TCP"));
    cbbKind->addItem(QStringLiteral("RFC 2217"));
    cbbKind->setItemData(0, NetPortDescription(QStringLiteral("tcp://h:1")), Qt::ToolTipRole);
    cbbKind->setItemData(1, NetPortDescription(QStringLiteral("rfc2217://h:1")), Qt::ToolTipRole);
    edtHost = new QLineEdit(this);
    edtHost->setPlaceholderText(QStringLiteral("имя, IPv4 или IPv6"));
    edtPort = new QLineEdit(this);
    edtPort->setValidator(new QIntValidator(0, 99999, edtPort));
    edtPort->setPlaceholderText(QStringLiteral("1-65535"));
    lblProblem = new QLabel(this);
    lblProblem->setStyleSheet(QStringLiteral("color: #b00000;"));
    lblProblem->setWordWrap(true);
    lblProblem->hide();
    lstPorts = new QListWidget(this);
    lstPorts->addItems(m_ports);
    lstPorts->setMinimumHeight(90);
    lstPorts->setMaximumHeight(140);
    btnAdd = new QPushButton(QStringLiteral("Добавить"), this);
    btnRemove = new QPushButton(QStringLiteral("Удалить"), this);
    btnClose = new QPushButton(QStringLiteral("Закрыть"), this);
    btnAdd->setDefault(true);
    btnRemove->setEnabled(false);
    for (QWidget* w : {static_cast<QWidget*>(cbbKind), static_cast<QWidget*>(edtHost)})
        w->setMinimumWidth(220);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Вид:"), cbbKind);
    form->addRow(QStringLiteral("Хост:"), edtHost);
    form->addRow(QStringLiteral("Порт:"), edtPort);
    auto* addRow = new QHBoxLayout;
    addRow->addWidget(lblProblem, 1);
    addRow->addWidget(btnAdd, 0, Qt::AlignTop);
    auto* listButtons = new QHBoxLayout;
    listButtons->addWidget(btnRemove);
    listButtons->addStretch();
    listButtons->addWidget(btnClose);
    auto* root = new QVBoxLayout(this);
    root->addLayout(form);
    root->addLayout(addRow);
    root->addWidget(new QLabel(QStringLiteral("Добавленные адреса:"), this));
    root->addWidget(lstPorts);
    root->addLayout(listButtons);

    connect(btnAdd, &QPushButton::clicked, this, &TFormNetPort::Add);
    connect(btnRemove, &QPushButton::clicked, this, &TFormNetPort::Remove);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
    connect(lstPorts, &QListWidget::currentRowChanged, this, [this](int row) { btnRemove->setEnabled(row >= 0); });
    for (QLineEdit* edit : {edtHost, edtPort})
        connect(edit, &QLineEdit::textEdited, lblProblem, &QLabel::hide);
    connect(cbbKind, &QComboBox::activated, lblProblem, &QLabel::hide);
}

void TFormNetPort::Add()
{
    const NetPortKind kind = cbbKind->currentIndex() == 1 ? NetPortKind::Rfc2217 : NetPortKind::Tcp;
    NetPortAddress address;
    QString problem;
    if (!ParseNetPortName(ComposeNetPortName(kind, edtHost->text(), edtPort->text()), address, problem)) {
        lblProblem->setText(problem);
        lblProblem->show();
        return;
    }
    lblProblem->hide();
    const QString name = NetPortName(address);
    if (!m_ports.contains(name) && !Keep(m_ports + QStringList{name}))
        return;
    m_added = name;
    lstPorts->clear();
    lstPorts->addItems(m_ports);
    lstPorts->setCurrentRow(int(m_ports.indexOf(name)));
    edtHost->clear();
    edtPort->clear();
}

void TFormNetPort::Remove()
{
    const int row = lstPorts->currentRow();
    if (row < 0)
        return;
    QStringList ports = m_ports;
    const QString removed = ports.takeAt(row);
    if (!Keep(ports))
        return;
    if (m_added == removed)
        m_added.clear();
    delete lstPorts->takeItem(row);
}

bool TFormNetPort::Keep(const QStringList& ports)
{
    if (!SaveNetPorts(m_iniPath, ports)) {
        ShowMessage(this, MsgKind::Warning,
                    QStringLiteral("ВНИМАНИЕ!\r\nНе удалось записать файл настроек - ProgSett.ini!"));
        return false;
    }
    m_ports = ports;
    return true;
}
