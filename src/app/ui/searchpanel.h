#pragma once
#include "link/kktsearch.h"

#include <QFrame>
#include <memory>
#include <optional>

class QLabel;
class QProgressBar;
class QPushButton;
class QTreeWidget;

// "Найти ККТ" at work: runs a KktSearch one probe per turn of the event loop, so that the window
// repaints and its stop button acts between probes, and shows what it tries, its progress and what
// answered. Each register that answers is asked for its serial number, so that two registers on one
// desk can be told apart. The link is the session's: probes go through the same port handling and
// exchange log.
class TKktSearchPanel : public QFrame {
    Q_OBJECT
public:
    // `offerChoice`: the finds are a list to choose a register from (a double click or "Выбрать");
    // without it the host shows the finds in a list of its own and the panel only the search's course.
    TKktSearchPanel(KktLink& link, QWidget* parent = nullptr, bool offerChoice = true);
    ~TKktSearchPanel() override;

    QLabel* StatusLabel = nullptr;  // the probe being made, then how the search ended
    QProgressBar* Progress = nullptr;
    QTreeWidget* FoundList = nullptr;  // what answered: port, speed, serial number
    QPushButton* btnChoose = nullptr;  // "Выбрать"

    void Start(const QStringList& ports, const QList<int32_t>& speeds, int32_t numKkt);
    // Ends the search after the probe under way (the port is closed between probes).
    void Stop();
    bool Running() const { return m_running; }
    // The last search; null before the first.
    const KktSearch* Search() const { return m_search.get(); }

    // A register that answered, with the serial number it gave (empty when it did not).
    struct TFound {
        KktPortReport report;
        QString serial;
    };
    const QList<TFound>& Found() const { return m_found; }
    // The speed the last search found a register at on `port`; none when it found none there (0:
    // a raw TCP port, whose speed is the device server's).
    std::optional<int32_t> FoundSpeed(const QString& port) const;

Q_SIGNALS:
    void FirstFound(const QString& port, int32_t speed);
    void Finished(bool stopped);
    // The user chose a found register: its port and speed.
    void Chosen(const QString& port, int32_t speed);

private:
    void Step();
    void ShowNext();
    void TakeFound();
    void Finish();
    void ChooseCurrent();

    KktLink& m_link;
    std::unique_ptr<KktSearch> m_search;
    QList<TFound> m_found;
    int32_t m_numKkt = 0;
    bool m_offerChoice;
    bool m_running = false;
    bool m_stopAsked = false;
};
