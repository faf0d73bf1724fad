#pragma once
// The document property sheet that the journal's editor opens for the operation it edits: its
// tag and name, its parameters and its facts.

#include "base/ui/hcdialog.h"

class COperation;

enum : UINT { IDD_JRN_DOC_PAGE = 517, IDC_JRN_DOC_TAG = 1036, IDS_JRN_DOC_SHEET = 22023 };

// The first page: the document's name and its tag (at most 50 characters).
class CJrnAdvDocPP : public CHCPropertyPage {
public:
    CJrnAdvDocPP() : CHCPropertyPage(IDD_JRN_DOC_PAGE) {}

    QString m_tag;
    QString m_name;

    BOOL OnInitDialog() override;
    const DWORD* GetHelpIDs() override { return nullptr; }
};

// Shows the sheet; on OK the page's tag becomes the operation's (through its setter). True on OK.
bool ShowDocumentSheet(COperation* op);
