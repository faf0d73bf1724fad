#pragma once
// CSite: a snapshot for scripts of the element selected in the element tree: the kind the tree
// shows, the element, its parent item and whether the item is a shortcut. The tree makes one each
// time a script asks (the work area's Site member).

#include "platform/com/interfaces.h"

#include <QString>

struct CSiteInfo {
    long kind = -1; // the tree's kind: an ElementType or a view code
    long id = 0;
    short type = 0; // from the element's cached object; 0 when not cached
    QString name; // likewise
    long parentId = 0; // the parent item's element, 0 at the top
    bool shortcut = false;
};

// A new Site object with the snapshot, one reference for the caller.
IDispatch* CreateSite(const CSiteInfo& info);
