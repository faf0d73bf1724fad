#pragma once
// The property sheet of a document: its own page (name, tag and memo the user may change, and
// what the book records of it), its parameters and its facts. Who may change what follows the
// document's state and its folder's rights; a page that may not be changed only shows.

#include "base/ui/hcdialog.h"
#include "program/shell/ids.h"

enum : UINT {
    IDD_DOCUMENT_PAGE = 508,
    IDC_DOCUMENT_DATE = 11064, // what the book records of the document
    IDC_DOCUMENT_FOLDER = 11065,
    IDC_DOCUMENT_TEMPLATE = 1083,
    IDC_DOCUMENT_STATE = 1084,
    IDC_DOCUMENT_CODE = 1085,
    IDS_DOCUMENT_CAPTION = 22024, // "... %1" with the document id
};

class CDocumentPP1 : public CHCPropertyPage {
public:
    CDocumentPP1() : CHCPropertyPage(IDD_DOCUMENT_PAGE) {}

    QString m_name, m_tag, m_memo;
    // What the page shows of the record; empty keeps the template's "unknown" text.
    QString m_date, m_folder, m_template, m_state, m_code;
    bool m_readOnly = false;

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    const DWORD* GetHelpIDs() override { return nullptr; }
};

// Shows the sheet of the document; true when the user changed its name, tag or memo and they were
// written (the parameters and facts pages write their own values whatever the result).
bool ShowDocumentProperties(long id);
