#pragma once
// The property sheet of a binder or of a group of binders: name, tag and memo.

#include "program/items/elementsheet.h"
#include "program/shell/ids.h"

enum : UINT {
    IDD_BINDER_ITEM_PP = 506,
    IDD_BINDER_GROUP_PP = 507,
    IDS_BINDER_GROUP_SHEET = 22019,
    IDS_BINDER_SHEET = 22020,
};

class CBinderPP : public CElementPage {
public:
    explicit CBinderPP(UINT nIDTemplate) : CElementPage(nIDTemplate) {}
    QString m_strName, m_strMemo, m_strTag;
    void DoDataExchange(CDataExchange* pDX) override;
};

// Loads the binder and runs the sheet of its type; true when confirmed (and what changed was
// written).
bool ShowBinderProperties(long id);
