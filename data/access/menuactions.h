#pragma once
// The user-defined menu of the work area and the per-user named parameters of scripts.

#include "platform/core/olevariant.h"
#include "platform/core/widefield.h"

#include <QString>

struct MENU_ACTION_INFO {
    long ID = 0;
    long Number = 0;
    long Level = 0;
    WStrField<102> Caption;
    WStrField<512> Action;

    // Stores the action (new when ID is 0) and takes the id the database gives back.
    bool DB_Update();
    static bool DB_Delete(long id);
    static bool DB_Swap(long first, long second);
    static bool DB_Level(long id, long level);
};

class DBC_MENU_ACTIONS {
public:
    virtual ~DBC_MENU_ACTIONS() = default;
    virtual void OnRow(MENU_ACTION_INFO& action) = 0;
    bool QueryAll();
};

// The logged-on user's value of the named parameter; VT_NULL when there is none.
COleVariant DB_GetUserParam(const QString& name);
void DB_SetUserParam(const QString& name, const COleVariant& value);
