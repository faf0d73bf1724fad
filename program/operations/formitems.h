#pragma once
// What an operation needs of the project item that shows it (its form): the item's type, short
// name, autonumbering and folder. The project area installs the look-up when it starts; until
// then no form is found, and an operation has no form name, autonumbering or form folder.

#include <QString>

#include <functional>

struct CFormItemInfo {
    short type = 0; // 0 form, 1 user dialog
    QString shortName;
    long autonumId = 0;
    long folderId = 0;
};

inline std::function<bool(long formId, CFormItemInfo& item)> g_formItemLookup;

inline bool FindFormItem(long formId, CFormItemInfo& item)
{
    return formId != 0 && g_formItemLookup && g_formItemLookup(formId, item);
}
