/*
 * Dialog that edits the list of network port addresses and their TLS files kept in the settings
 * file. The kind combo's index carries two bits: odd means RFC 2217 and two or more means TLS;
 * Add, ShowAddress and the paste handler all rely on that layout. Keep writes the whole list and
 * TLS map before adopting the list in m_ports, so a failed write leaves the shown list unchanged.
 * ShowFilesState checks the files a connection would use, taking the defaults beside the settings
 * for empty fields.
 */
#include "app/ui/netportform.h"

#include "app/netports.h"
#include "app/ui/messages.h"
#include "link/netaddress.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>

TFormNetPort::TFormNetPort(const QString& iniPath, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_iniPath(iniPath),
      m_ports(LoadNetPorts(iniPath))
{
    setWindowTitle(QStringLiteral("Сетевой порт"));
    cbbKind = new QComboBox(this);
    cbbKind->addItem(QStringLiteral("TCP"));
    cbbKind->addItem(QStringLiteral("RFC 2217"));
    // Each kind's tooltip is described through a sample address of that kind; TLS kinds follow at
    // indexes 2 and 3, keeping the parity and threshold that Add and TlsKind read.
    cbbKind->setItemData(0, NetPortDescription(QStringLiteral("tcp://h:1")), Qt::ToolTipRole);
    cbbKind->setItemData(1, NetPortDescription(QStringLiteral("rfc2217://h:1")), Qt::ToolTipRole);
    cbbKind->addItem(QStringLiteral("TCP + TLS"));
    cbbKind->addItem(QStringLiteral("RFC 2217 + TLS"));
    cbbKind->setItemData(2, NetPortDescription(QStringLiteral("tcp+tls://h:1")), Qt::ToolTipRole);
    cbbKind->setItemData(3, NetPortDescription(QStringLiteral("rfc2217+tls://h:1")), Qt::ToolTipRole);
    // TLS files already kept per address; Add compares against them to decide whether a rewrite is
    // needed.
    m_tls = LoadNetPortTls(iniPath);
    edtHost = new QLineEdit(this);
    edtHost->setPlaceholderText(QStringLiteral("имя, IPv4 или IPv6"));
    edtPort = new QLineEdit(this);
    // The validator only limits input to at most five digits; values such as 0 or 70000 pass it
    // and reach Add as typed.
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
    grpTls = new QGroupBox(QStringLiteral("TLS: файлы инженера и УЦ"), this);
    auto* tlsForm = new QFormLayout;
    const TlsFiles defaults = DefaultFiles();
    // `edit` is a reference to the member pointer, so the created line edit lands in edtCert,
    // edtKey or edtCa.
    const auto fileRow = [this, tlsForm](const QString& caption, QLineEdit*& edit, const QString& defaultFile,
                                         const QString& filter) {
        edit = new QLineEdit(grpTls);
        edit->setMinimumWidth(300);
        edit->setPlaceholderText(QDir::toNativeSeparators(defaultFile));
        edit->setToolTip(QStringLiteral("Пусто: файл по умолчанию %1").arg(QDir::toNativeSeparators(defaultFile)));
        auto* browse = new QPushButton(QStringLiteral("…"), grpTls);
        browse->setFixedWidth(32);
        auto* row = new QHBoxLayout;
        row->addWidget(edit, 1);
        row->addWidget(browse);
        tlsForm->addRow(caption, row);
        connect(browse, &QPushButton::clicked, this, [this, edit, caption, filter] {
            // Browsing starts from the typed path, or from the default file when the field is
            // empty.
            const QString start = edit->text().isEmpty() ? edit->placeholderText() : edit->text();
            const QString file = QFileDialog::getOpenFileName(this, caption, start, filter);
            if (!file.isEmpty()) {
                edit->setText(QDir::toNativeSeparators(file));
                ShowFilesState();
            }
        });
        connect(edit, &QLineEdit::textEdited, this, &TFormNetPort::ShowFilesState);
    };
    const QString pem = QStringLiteral("PEM (*.crt *.pem *.key);;Все файлы (*)");
    fileRow(QStringLiteral("Сертификат:"), edtCert, defaults.certificate, pem);
    fileRow(QStringLiteral("Ключ:"), edtKey, defaults.key, pem);
    fileRow(QStringLiteral("УЦ (CA):"), edtCa, defaults.ca, pem);
    lblTls = new QLabel(grpTls);
    lblTls->setWordWrap(true);
    auto* tlsBox = new QVBoxLayout(grpTls);
    tlsBox->addLayout(tlsForm);
    tlsBox->addWidget(lblTls);
    // Hidden until a TLS kind is chosen; the kind-change handler shows it and resizes the dialog.
    grpTls->setVisible(false);

    auto* root = new QVBoxLayout(this);
    root->addLayout(form);
    root->addWidget(grpTls);
    root->addLayout(addRow);
    root->addWidget(new QLabel(QStringLiteral("Добавленные адреса:"), this));
    root->addWidget(lstPorts);
    root->addLayout(listButtons);

    connect(btnAdd, &QPushButton::clicked, this, &TFormNetPort::Add);
    connect(btnRemove, &QPushButton::clicked, this, &TFormNetPort::Remove);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
    connect(lstPorts, &QListWidget::currentRowChanged, this, [this](int row) { btnRemove->setEnabled(row >= 0); });
    connect(lstPorts, &QListWidget::currentRowChanged, this, &TFormNetPort::ShowAddress);
    connect(cbbKind, &QComboBox::currentIndexChanged, this, [this] {
        grpTls->setVisible(TlsKind());
        ShowFilesState();
        // Shrinks the dialog back when the TLS group hides.
        adjustSize();
    });
    for (QLineEdit* edit : {edtHost, edtPort})
        connect(edit, &QLineEdit::textEdited, lblProblem, &QLabel::hide);
    // A whole address pasted into "Хост" (or typed and left) fills the three fields; one typed
    // character at a time is left alone until then.
    // The dialog's closing also ends the editing, when the other fields may be gone already.
    const auto takeApart = [host = QPointer<QLineEdit>(edtHost), port = QPointer<QLineEdit>(edtPort),
                            kind = QPointer<QComboBox>(cbbKind)] {
        NetPortAddress address;
        bool hasKind = false;
        // The QPointer checks cover editingFinished fired while the dialog is being destroyed;
        // text that is not a whole address stays as typed.
        if (!host || !port || !kind || !SplitPastedAddress(host->text(), address, hasKind))
            return;
        if (hasKind)
            kind->setCurrentIndex((address.kind == NetPortKind::Rfc2217 ? 1 : 0) + (address.tls ? 2 : 0));
        host->setText(address.host);
        port->setText(QString::number(address.port));
    };
    // The length before each change, whoever made it: an edit that adds more than one character is a paste.
    struct Lengths {
        qsizetype before = 0;
        qsizetype now = 0;
    };
    // Shared by the two lambdas below and kept alive by their captured copies.
    auto lengths = std::make_shared<Lengths>();
    connect(edtHost, &QLineEdit::textChanged, this, [lengths](const QString& text) {
        lengths->before = lengths->now;
        lengths->now = text.size();
    });
    connect(edtHost, &QLineEdit::textEdited, this, [lengths, takeApart](const QString& text) {
        // Works whichever of textChanged and textEdited comes first: if `now` already equals the
        // new size, textChanged has run and `before` holds the old length; otherwise `now` still
        // does.
        const qsizetype before = lengths->now == text.size() ? lengths->before : lengths->now;
        // Pasting "host:4001" into an empty field gives 9 > 0 + 1, so takeApart runs; typing one
        // character gives 1, which is not more than 1.
        if (text.size() > before + 1)
            takeApart();
    });
    // Leaving the field also splits a typed address, because one character at a time never takes
    // the paste path.
    connect(edtHost, &QLineEdit::editingFinished, this, takeApart);
    connect(cbbKind, &QComboBox::activated, lblProblem, &QLabel::hide);
}

void TFormNetPort::Add()
{
    // Odd indexes (1, 3) are RFC 2217; TLS is passed separately through TlsKind.
    const NetPortKind kind = cbbKind->currentIndex() % 2 == 1 ? NetPortKind::Rfc2217 : NetPortKind::Tcp;
    NetPortAddress address;
    QString problem;
    if (!ParseNetPortName(ComposeNetPortName(kind, edtHost->text(), edtPort->text(), TlsKind()), address, problem)) {
        lblProblem->setText(problem);
        lblProblem->show();
        return;
    }
    lblProblem->hide();
    // The kept name is rebuilt from the parsed address, not taken from the fields.
    const QString name = NetPortName(address);
    // The address's previous files, put back when keeping fails.
    const TlsFiles before = m_tls.value(name);
    if (address.tls)
        m_tls.insert(name, ChosenFiles());
    // A new address is saved with the list grown by one. A listed one is saved only when its TLS
    // files changed, so adding an unchanged address again writes nothing but still selects it.
    if (!m_ports.contains(name) ? !Keep(m_ports + QStringList{name}) : (m_tls.value(name) != before && !Keep(m_ports))) {
        m_tls.insert(name, before);
        return;
    }
    // Read through added() after the dialog closes, to select this address in the port list.
    m_added = name;
    lstPorts->clear();
    lstPorts->addItems(m_ports);
    lstPorts->setCurrentRow(int(m_ports.indexOf(name)));
    edtHost->clear();
    edtPort->clear();
    ShowFilesState();
}

void TFormNetPort::Remove()
{
    const int row = lstPorts->currentRow();
    if (row < 0)
        return;
    // List rows index m_ports directly, since the list is always filled from m_ports in order; the
    // copy leaves both in place if the write fails.
    QStringList ports = m_ports;
    const QString removed = ports.takeAt(row);
    if (!Keep(ports))
        return;
    // A removed address is no longer reported as added.
    if (m_added == removed)
        m_added.clear();
    delete lstPorts->takeItem(row);
}

bool TFormNetPort::Keep(const QStringList& ports)
{
    // Either write failing warns and returns false, with m_ports unchanged.
    if (!SaveNetPorts(m_iniPath, ports) || !SaveNetPortTls(m_iniPath, ports, m_tls)) {
        ShowMessage(this, MsgKind::Warning,
                    QStringLiteral("ВНИМАНИЕ!\r\nНе удалось записать файл настроек - ProgSett.ini!"));
        return false;
    }
    m_ports = ports;
    // Runs only after both writes succeed.
    UseNetPortTls(m_iniPath);
    return true;
}

TlsFiles TFormNetPort::DefaultFiles() const
{
    const QDir folder(TlsFolderBeside(m_iniPath));
    return {folder.filePath(QString::fromLatin1(kTlsCertificateName)), folder.filePath(QString::fromLatin1(kTlsKeyName)),
            folder.filePath(QString::fromLatin1(kTlsCaName))};
}

bool TFormNetPort::TlsKind() const
{
    return cbbKind->currentIndex() >= 2;
}

TlsFiles TFormNetPort::ChosenFiles() const
{
    // Trimmed; an empty field stands for the default file.
    return {edtCert->text().trimmed(), edtKey->text().trimmed(), edtCa->text().trimmed()};
}

// What a connection would meet in the files, before any connection is tried.
void TFormNetPort::ShowFilesState()
{
    // Each non-empty chosen path overrides its default: only a key typed gives the default
    // certificate and CA with that key.
    TlsFiles files = DefaultFiles();
    const TlsFiles chosen = ChosenFiles();
    for (auto [field, value] : {std::pair{&files.certificate, chosen.certificate}, {&files.key, chosen.key},
                                {&files.ca, chosen.ca}})
        if (!value.isEmpty())
            *field = value;
    const QString problem = TlsFilesProblem(files);
    // An empty problem text means the files pass, and it also picks the label colour.
    lblTls->setStyleSheet(problem.isEmpty() ? QStringLiteral("color: #006000;") : QStringLiteral("color: #b00000;"));
    lblTls->setText(problem.isEmpty() ? QStringLiteral("Файлы на месте; ключ закрыт от других пользователей.") : problem);
}

// A TLS address chosen in the list shows its fields and files, to change them and add it again.
void TFormNetPort::ShowAddress(int row)
{
    NetPortAddress address;
    QString problem;
    // Non-TLS addresses and unparsable rows leave the fields as they are.
    if (row < 0 || row >= m_ports.size() || !ParseNetPortName(m_ports[row], address, problem) || !address.tls)
        return;
    // Always a TLS kind (1 for RFC 2217, plus 2); the index change also shows the TLS group.
    cbbKind->setCurrentIndex((address.kind == NetPortKind::Rfc2217 ? 1 : 0) + 2);
    edtHost->setText(address.host);
    edtPort->setText(QString::number(address.port));
    const TlsFiles files = m_tls.value(m_ports[row]);
    edtCert->setText(QDir::toNativeSeparators(files.certificate));
    edtKey->setText(QDir::toNativeSeparators(files.key));
    edtCa->setText(QDir::toNativeSeparators(files.ca));
    ShowFilesState();
}
