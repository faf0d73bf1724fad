#pragma once
// The property sheet of an element of the template tree: the template group's or the template's
// own page (name, tag, memo, the developer's flag; a template's form), the template's links and
// the common parameters page. It edits the template record, not the template's program.

#include "base/controls/editdots.h"
#include "program/items/elementsheet.h"

enum : UINT {
    IDD_TEMPLATE_FOLDER_PP = 548,
    IDD_TEMPLATE_ITEM_PP = 556,
    IDC_TMLPP_FLAG = 11040,
    IDC_TMLPP_FORM = 3150,
    IDC_TMLPP_FILE = 11061,
};

class CTemplatePPFolder : public CElementPage {
public:
    explicit CTemplatePPFolder(UINT nIDTemplate = IDD_TEMPLATE_FOLDER_PP);

    QString m_strName;
    QString m_strTag;
    QString m_strMemo;
    BOOL m_bFlag = FALSE;

    BOOL OnInitDialog() override;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
};

class CTemplatePPItem : public CTemplatePPFolder {
public:
    CTemplatePPItem();

    CEditWithDotsImage m_form;
    QString m_strFileName;
    long m_nFormID = 0;
    long m_nFormIDInit = 0;

    BOOL OnInitDialog() override;
    BOOL OnApply() override;
    void ShowForm();
    void OnFormDots();
    void OnFormTake();

protected:
    DECLARE_MESSAGE_MAP()
    void DoDataExchange(CDataExchange* pDX) override;
};

// The sheet of the template or group `id`: true when it was closed with OK (and what changed
// was stored).
bool EditTemplateProperties(long id);
