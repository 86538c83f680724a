// The search session: its state, the log, the timers it serves, and the end of its workers.
#include "search/SearchSession.h"

#include "core/CaseFolding.h"
#include "core/TextCompare.h"
#include "matching/SearchEngine.h"
#include "search/SearchTexts.h"
#include "search/SessionText.h"
#include "walkers/ResponsivePump.h"

#include <algorithm>

namespace kw {

// Registers the session as the loop's receiver of timers and messages.
TSearchSession::TSearchSession(TDeps Deps) : D(std::move(Deps)) {
    D.Loop.SetReceiver(this);
}

// Workers are told to stop and joined before the receiver is cleared, so no message reaches a
// destroyed session.
TSearchSession::~TSearchSession() {
    StopAllWorkers(scProgramExit);
    FWorkers.JoinAll();
    D.Loop.SetReceiver(nullptr);
}

bool TSearchSession::WorkersRunning() {
    return FWorkers.Reap() > 0;
}

void TSearchSession::StopAllWorkers(int Code) {
    if (FContext) FContext->Stop().Request(Code);
    // Earlier searches are included because their workers may still be running.
    for (const auto& c : FEarlierContexts)
        c->Stop().Request(Code);
}

void TSearchSession::SetAppState(TAppState State) {
    FAppState = State;
    D.View.StateChanged(State);
}

void TSearchSession::ShowError(const std::u16string& Message, TSearchPage Page) {
    D.View.ShowError(Message, Page);
}

int TSearchSession::Results(TListItemType Type) const {
    switch (Type) {
    case itFile:
        return FResults_File;
    case itFolder:
        return FResults_Folder;
    case itKey:
        return FResults_Key;
    case itEntry:
        return FResults_Entry;
    default:
        return 0;
    }
}

void TSearchSession::Log_Add(const std::u16string& Text, bool Force) {
    // Unforced lines are dropped while logging is off; forced lines, such as the summary, always
    // show.
    if (!Force && !FLogging) return;
    D.View.LogLine(Text);
    KeepResponsive("Log_Add");
}

// Unknown timer IDs are ignored.
void TSearchSession::ReceiveTimer(int TimerID) {
    switch (TimerID) {
    case tmrSearch:
        tmrSearchTimer();
        break;
    case tmrQueueProcess:
        tmrQueueProcessTimer();
        break;
    case tmrUpdateProgress:
        tmrUpdateProgressTimer();
        break;
    default:
        break;
    }
}

} // namespace kw
