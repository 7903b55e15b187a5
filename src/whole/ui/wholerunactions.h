#pragma once
#include "link/registrationdata.h"
#include "tables/kktregister.h"
#include "whole/unsent.h"

#include <QObject>
#include <functional>
#include <optional>

class QWidget;
class TFrameGsmSetting;
class TFrameSetVaro;
struct KktSession;

// "Программирование" → "Прочитать всё из ККТ" / "Записать всё в ККТ": every table and the module
// parameters in one run, shown in the wait window (share done, the table, time left) with its
// "Прервать". Each table's run keeps the frame's own hooks (rows repainted as they are read).
class TWholeRunActions : public QObject {
    Q_OBJECT
public:
    TWholeRunActions(QWidget* window, KktSession& session, TKktRegister& reg, TFrameSetVaro& tables,
                     TFrameGsmSetting& gsm);

    void ReadAllClick();
    // Asks first when the window lacks some parts (never read, loaded or typed), naming them.
    void WriteAllClick();

    // A file or a workbook filled these parts (even with empty tables): the window holds them.
    void TookParts(const TRegisterParts& parts);
    // The parts the window holds from a read, a write, a file or typing (see HeldParts).
    TRegisterParts Held() const;

    // What the grids hold that the register does not (see UnsentParts).
    QList<TUnsentPart> Unsent() const;
    // Writes those rows with the wait window and its "Прервать"; false (after the message) when the
    // write stopped short.
    bool WriteUnsentRows(const QList<TUnsentPart>& parts);

    // The registration data of the last "read all" that got it; none before.
    const RegistrationData* Registration() const { return m_registration ? &*m_registration : nullptr; }
    bool Running() const { return m_running; }

    // Called with false before a run and with true after it, to lock the window meanwhile.
    std::function<void(bool enabled)> onBusy;

private:
    void Run(bool reading, const TRegisterParts& parts = TRegisterParts::All());
    // A run's start and end, the same for every run: the window locked meanwhile, the end told in the
    // status bar (`doneText` when the run went through) and, when it stopped short, in a message.
    bool Start();
    void Finish(const TWholeResult& result, const QString& doneText);
    TWholeHooks Hooks(bool reading, const std::function<QString(const TWholeProgress&)>& text);

    QWidget* m_window;
    KktSession& m_session;
    TKktRegister& m_reg;
    TFrameSetVaro& m_tables;
    TFrameGsmSetting& m_gsm;
    std::optional<RegistrationData> m_registration;
    TRegisterParts m_loaded;
    bool m_running = false;
};
