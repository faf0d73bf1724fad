#pragma once
// Document states: the list of states, and per user or group the action flags on documents in a
// state and the states to which the holder may pass them.

#include "platform/core/types.h"
#include "platform/core/widefield.h"

#include <QString>
#include <vector>

struct STATE_INFO {
    long ID = 0;
    long Number = 0;
    WStrField<102> Name;
    WStrField<102> Code;
    long Value = 0;

    // Saves the state (new when ID is 0); ID and Number take what the database gives back.
    bool DB_Update();

    static bool DB_GetFlags(long state, const QString& name, DWORD& flags);
    static bool DB_SetFlags(long state, const QString& name, const DWORD& flags);
    static bool DB_GetNextStates(long state, const QString& name, std::vector<long>& next);
    static bool DB_AddNext(long state, const QString& name, long nextState);
    static bool DB_DeleteNext(long state, const QString& name, long nextState);
    static bool DB_Delete(long id);
};

class DBC_STATES_QUERY {
public:
    virtual ~DBC_STATES_QUERY() = default;
    virtual void OnRow(STATE_INFO& state) = 0;
    bool QueryAll();
};
