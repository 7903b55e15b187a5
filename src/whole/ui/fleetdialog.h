#pragma once
#include "whole/fleet.h"
#include "tables/kktregister.h"

#include <QDialog>
#include <atomic>
#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableWidget;
class TKktSearchPanel;
struct KktSession;
struct TUnsentPart;

// What the several-registers window keeps from one opening to the next while the program runs: the
// shop's registers as listed, with their ticks, and the workbook named. Which source to write is
// chosen anew every time.
struct TFleetMemory {
    struct TRow {
        KktLinkArgs link;
        QString name;
        QString serial;
        bool ticked = true;
    };
    QList<TRow> rows;
    QString book;
};

// "Программирование" → "Записать на несколько ККТ…": the same to every register of a shop at once.
// "Найти ККТ" fills the list with the registers that answer (port, speed, serial number), "Список…"
// with those of a shop's list file (port and name a line); the user ticks them and chooses the
// source: the tables and module parameters the window holds, only its changed rows, or a workbook.
// Nothing is chosen at first, and nothing goes before one question that names what goes to which
// registers. At most kFleetJobs registers are written at a time, each by a thread of its own with a
// bar of its own; "Остановить" stops them all. The window's grids are only read; registration is
// never sent.
class TFleetDialog : public QDialog {
    Q_OBJECT
public:
    // `held`: the parts the window holds from a read, a file or typing; only those are offered as
    // "everything". `listPorts`: where "Найти ККТ" looks, asked at every search: adapters and
    // simulators come and go while the window is open. `memory`, when given, fills the list and is
    // kept up to date when the dialog closes.
    TFleetDialog(KktSession& session, const TKktRegister& reg, const TRegisterParts& held,
                 std::function<QStringList()> listPorts, TFleetMemory* memory = nullptr, QWidget* parent = nullptr);
    ~TFleetDialog() override;

    // A frame of a register of the run, with its port, for the window's exchange log.
    std::function<void(const QString& text, bool isAnswer)> logFrame;

    // The shop's registers: "Найти ККТ" fills the list with those that answer.
    QTableWidget* lstRegisters = nullptr;  // tick, port, name, speed, serial number, progress, result
    TKktSearchPanel* SearchPanel = nullptr;
    QPushButton* btnFind = nullptr;        // "Найти ККТ"
    QPushButton* btnList = nullptr;        // "Список…": a shop's list file
    QLabel* lblMissed = nullptr;           // after a search: the ports where no register answered, and why
    // Adds a register to the list, ticked (what the search does for each one that answers), unless
    // the list already holds a register with that serial number: then it is left unticked and said
    // to be that one.
    void AddRegister(const KktLinkArgs& link, const QString& serial, const QString& name = QString());
    // Adds the registers of a shop's list file, as "Список…" does; false after the message.
    bool LoadList(const QString& fileName);

    // What goes to them.
    QRadioButton* rbAll = nullptr;         // "Все таблицы и параметры GSM из окна" (or the parts held)
    QLabel* lblLeftOut = nullptr;          // the parts the window does not hold, which never go
    QRadioButton* rbChanged = nullptr;     // "Только изменённые записи"
    QRadioButton* rbBook = nullptr;        // "Книгу:", the file in edtBook
    QLineEdit* edtBook = nullptr;
    QPushButton* btnBook = nullptr;        // "Выбрать…"

    // "Записать": true when a run was made (each register's result is in the list).
    bool Start();
    void Stop() { m_stop = true; }
    QPushButton* btnWrite = nullptr;       // "Записать"
    QPushButton* btnStop = nullptr;        // "Остановить"
    QPushButton* btnClose = nullptr;       // "Закрыть"
    QLabel* lblSummary = nullptr;          // how the run ended

    // List columns.
    enum Column { kTick, kPort, kName, kSpeed, kSerial, kProgress, kResult, kColumns };

protected:
    void reject() override;

private:
    void FindClick();
    void ListClick();
    void SearchFinished();
    void ChooseBook();
    // The job for the chosen source, and what it sends part by part ("  \"Товары\" - записей: 2");
    // no job (after the message) when there is nothing to send.
    struct TPlan {
        TFleetJob job;
        QStringList what;
    };
    TPlan PrepareJob();
    // One question before anything is sent: what goes, to how many registers, with their serial
    // numbers. True for "Да".
    bool Confirm(const TPlan& plan, const QList<int>& rows);
    void ShowProgress(int row, const TWholeProgress& progress);
    void ShowReport(int row, const TFleetReport& report);
    void SetBusy(bool busy);
    void Remember();

    KktSession& m_session;
    const TKktRegister& m_reg;
    TRegisterParts m_held;
    std::function<QStringList()> m_listPorts;
    TFleetMemory* m_memory;
    TKktRegister m_book;  // a workbook chosen as the source
    QList<int> m_runRows; // list rows of the registers of the run
    std::atomic<bool> m_stop{false};
    bool m_running = false;
};
