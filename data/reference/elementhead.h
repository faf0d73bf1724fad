#pragma once
// The first seven fields that the tree elements' records (accounts, agents, entities, misc
// analytics) share, in this order, so that the tree views read any of them alike. A record that
// derives from it starts with all seven 0 and empty.

#include "platform/core/widefield.h"

struct ELEMENT_HEAD {
    long ID = 0;
    long HasChildren = 0; // filled by the tree queries only
    short Type = 0; // 0 a group; each kind gives its other values
    WStrField<512> Name;
    WStrField<102> Tag;
    WStrField<512> Memo;
    long IsShortcut = 0; // filled by the tree queries only
};
