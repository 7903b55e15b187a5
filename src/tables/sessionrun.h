#pragma once
#include "app/session.h"
#include "tables/runjournal.h"

#include <memory>

// The record of a run the window starts with the session's register; null where no history is kept.
inline std::unique_ptr<TRunJournal> StartSessionRun(const KktSession& session, const QString& kind)
{
    return session.StartRun ? session.StartRun(kind) : nullptr;
}

// The run's end in the record, when there is one.
inline void FinishSessionRun(const std::unique_ptr<TRunJournal>& journal, const QString& message)
{
    if (journal)
        journal->Finish(message);
}
