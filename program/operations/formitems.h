#pragma once
// What an operation needs of the project item that shows it (its form): the item's type, short
// name, autonumbering and folder. The project area installs the look-up in the context when it
// starts; until then no form is found, and an operation has no form name, autonumbering or form
// folder.

#include "platform/core/contexthook.h"

#include <QString>

#include <functional>

struct CFormItemInfo {
    short type = 0; // 0 form, 1 user dialog
    QString shortName;
    long autonumId = 0;
    long folderId = 0;
};

using FormItemLookup = std::function<bool(long formId, CFormItemInfo& item)>;

inline FormItemLookup& FormItemLookupHook()
{
    return zemHook<CFormItemInfo, FormItemLookup>();
}

inline bool FindFormItem(long formId, CFormItemInfo& item)
{
    if (formId == 0)
        return false;
    const FormItemLookup& lookup = FormItemLookupHook();
    return lookup && lookup(formId, item);
}
