#pragma once
// The record that travels with the work area's update hints between the element tree, the
// caption, the view bar and the tabbed view, and the hint numbers they use.

#include "data/session/conventions.h"

#include <QString>

enum : long {
    HINT_KIND_SWITCHED = 10, // command and title
    HINT_SELECTION = 11, // every field
    HINT_FILL_LIST = 12,
    HINT_WORK_SHOWN = 14,
    HINT_TREE_PANE = 15, // the tree pane was shown or hidden
    HINT_TABS_MASK = 17, // value: the new Tabs mask
    HINT_LIST_COLUMNS = 18,
    HINT_PANE_HIDING = 19,
    HINT_DATABASE_CLOSED = 20,
    HINT_REPAINT = 21,
    HINT_WEB_ENTERED = 23,
    HINT_LAYOUT_CHANGING = 24,
    HINT_SELECTION_CHANGING = 25,
};

struct CUpdateHint {
    long command = 0; // a view command
    long value = 0; // an element id (or the Tabs mask for hint 17)
    QString text; // the tree's title, or the kind title of a selection
    long reserved = 0;
    bool flag = false; // the announcement follows a label edit or the incomplete-documents item
    int image = 0;
    long elementType = -1;
    CTreePath path; // from the element up to the root
};
