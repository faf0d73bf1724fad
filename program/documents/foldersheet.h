#pragma once
// The property sheet of a folder: its name, tag and memo, and the operation template or the form
// with which new documents in it are made (at most one of the two).

#include "base/controls/editdots.h"
#include "program/items/elementsheet.h"

enum : UINT {
    IDD_FOLDER_PP = 514,
    IDC_FOLDER_TEMPLATE = 11004,
    IDC_FOLDER_FORM = 11005,
};

class CFolderPP1 : public CElementPage {
public:
    CFolderPP1();

    QString m_strName, m_strMemo, m_strTag;
    long m_nTemplateID = 0;
    long m_nFormID = 0;

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    // A text typed but not yet looked up keeps the page open.
    BOOL OnKillActive() override;

protected:
    DECLARE_MESSAGE_MAP()
    void OnTemplateDots();
    void OnTemplateTake();
    void OnFormDots();
    void OnFormTake();

private:
    void ShowTemplate();
    void ShowForm();
    void SetTemplate(long id);
    void SetForm(long id);

    CEditWithDotsImage m_template;
    CEditWithDotsImage m_form;
};

// Loads the folder and runs its sheet; true when confirmed (and what changed was written).
bool ShowFolderProperties(long id);
