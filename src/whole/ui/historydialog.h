#pragma once
#include "history/historyquery.h"
#include "whole/undorun.h"

#include <QDialog>
#include <functional>
#include <optional>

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

    // The window's register, whose rows an undo puts back are shown as the register now holds them
    // (a row with an edit not yet written keeps the edit); `shown` repaints those parts and marks
    // again the rows that differ from what is known.
    void ShowPutBackIn(TKktRegister& reg, std::function<void(const TRegisterParts&)> shown);

    // The runs as listed, newest first.
    const QList<THistoryRunEntry>& Runs() const { return m_runs; }
    void SelectRun(int index);
    void UndoClick();

private:
    void FillRuns();
    void ShowRows();
    // Which rows go back: all (true), or only those that still hold what the run wrote (false);
    // nothing when the user cancels.
    std::optional<bool> AskUndo(const TUndoPlan& plan, const TUndoCheck& check, const QString& serial);

    KktSession& m_session;
    QString m_file;
    THistoryDb m_db;      // opened once for the window's lists; the undo records through its own
    QString m_openError;  // why it did not open
    QString m_serial;
    TKktRegister* m_register = nullptr;
    std::function<void(const TRegisterParts&)> m_shown;
    QList<THistoryRunEntry> m_runs;
    QLabel* lblState = nullptr;
    QCheckBox* cbAll = nullptr;
    QTableWidget* gridRuns = nullptr;
    QTableWidget* gridRows = nullptr;
    QPushButton* btnUndo = nullptr;
};
