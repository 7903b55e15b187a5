#pragma once
#include "history/historyquery.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QPushButton;
class QTableWidget;
struct KktSession;

// "Программирование" → "Журнал изменений…": the runs of the connected register (or of all), the
// rows of the chosen run old → new, and "Вернуть как было" to take the run back with the wait
// window and its "Прервать".
class THistoryDialog : public QDialog {
    Q_OBJECT
public:
    // `serial`: the connected register's, whose runs are listed first; empty when none answered.
    THistoryDialog(QWidget* parent, KktSession& session, const QString& historyFile, const QString& serial);

    // The runs as listed, newest first.
    const QList<THistoryRunEntry>& Runs() const { return m_runs; }
    void SelectRun(int index);
    void UndoClick();

private:
    void FillRuns();
    void ShowRows();

    KktSession& m_session;
    QString m_file;
    THistoryDb m_db;      // opened once for the window's lists; the undo records through its own
    QString m_openError;  // why it did not open
    QString m_serial;
    QList<THistoryRunEntry> m_runs;
    QLabel* lblState = nullptr;
    QCheckBox* cbAll = nullptr;
    QTableWidget* gridRuns = nullptr;
    QTableWidget* gridRows = nullptr;
    QPushButton* btnUndo = nullptr;
};
