#pragma once
// The record that travels with the work area's update hints between the element tree, the
// caption, the view bar and the tabbed view (the hint numbers are in program/shell/ids.h).

#include "data/session/conventions.h"
#include "program/shell/ids.h"

#include <QString>

struct CUpdateHint {
    long command = 0; // a view command
    long value = 0; // an element id (or the Tabs mask for hint 17)
    QString text; // the tree's title, or the kind title of a selection
    QString itemText; // the title of an item that is no element (the recycle bin, ...)
    long reserved = 0;
    bool flag = false; // the announcement follows a label edit or the incomplete-documents item
    int image = 0;
    long elementType = -1;
    CTreePath path; // from the element up to the root
};
