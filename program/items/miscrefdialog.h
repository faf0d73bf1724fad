#pragma once
// A new reference analytic: an analytic whose values are the counterparties or the items below a
// folder of theirs. The dialog asks for its name and target; the tree's command creates it.

#include "base/ui/hcdialog.h"
#include "program/shell/ids.h"

#include <memory>

class CEditWithDots;

enum : UINT {
    IDD_MISC_REF = 450,
    IDC_MISC_REF_NAME = 1045,
    IDC_MISC_REF_AGENTS = 11008, // values are counterparties, from this folder
    IDC_MISC_REF_AGENT_LABEL = 11064,
    IDC_MISC_REF_AGENT_FOLDER = 11004,
    IDC_MISC_REF_ENTITIES = 11009, // values are items, from this folder
    IDC_MISC_REF_ENTITY_LABEL = 11065,
    IDC_MISC_REF_ENTITY_FOLDER = 11005,
    IDC_MISC_REF_HIDE_ATTRS = 11039,
};

class CMiscRefDlg : public CHCDialog {
public:
    CMiscRefDlg();
    ~CMiscRefDlg() override;

    QString m_strName;
    int m_bHide = 0;
    short m_nRefKind = 1; // out: 1 counterparties, 2 items
    long m_nRefFolder = 0; // out: the folder of that kind, 0 the whole tree
    long m_nAgentFolder = 0, m_nEntityFolder = 0;

    BOOL OnInitDialog() override;
    void OnOK() override;

protected:
    DECLARE_MESSAGE_MAP()
    void DoDataExchange(CDataExchange* pDX) override;
    void OnKindClicked(UINT id);
    void OnAgentDots() { chooseFolder(2, m_nAgentFolder, *m_agents); }
    void OnEntityDots() { chooseFolder(3, m_nEntityFolder, *m_entities); }

private:
    void chooseFolder(long kind, long& folder, CEditWithDots& edit);
    void enableOk();
    std::unique_ptr<CEditWithDots> m_agents, m_entities;
};

// Creates a reference analytic through the dialog, when the element `id` (0 the top) grants the
// right to create below it; true with the new root element's id in `id`.
bool CreateMiscRefType(long& id);
void RegisterMiscRefCommand();
