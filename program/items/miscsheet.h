#pragma once
// The property sheets of misc elements: groups, items, and the roots of reference analytics.

#include "program/items/elementsheet.h"

enum : UINT {
    IDD_MISC_GENERAL_PAGE = 521,
    IDC_MISC_GENERAL_HIDE_ATTRS = 11039, // a reference analytic's "hide the attributes"
    IDS_MISC_ITEM_CAPTION = 22016,
    IDS_MISC_GROUP_CAPTION = 22028,
};

class CMiscPPGeneric : public CElementPage {
public:
    CMiscPPGeneric() : CElementPage(IDD_MISC_GENERAL_PAGE) {}
    QString m_strName, m_strTag, m_strMemo;
    int m_bCheck = 0;
    bool m_bShowCheck = false; // reference analytics: whether their attributes are hidden

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
};

// By the element's kind; the roots of the program's own analytics have no sheet here.
bool ShowMiscProperties(long id);
