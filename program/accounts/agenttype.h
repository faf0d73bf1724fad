#pragma once
// The change of an agent's type among enterprise, department, employee and private person:
// groups keep their type and the own company is not offered here.

#include "base/ui/hcdialog.h"
#include "program/shell/ids.h"

enum : UINT {
    IDD_AGENT_TYPE = 487,
    IDC_AGENT_TYPE = 1031,
    IDS_OWN_COMPANY_TYPE = 28127,
};

class CAgentTypeDialog : public CHCDialog {
public:
    CAgentTypeDialog() : CHCDialog(IDD_AGENT_TYPE) {}

    int m_nType = 0; // the index of the type chosen: type - 1
    QString m_strName;

    BOOL OnInitDialog() override;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
};

// Asks the agent's new type (1-4) and writes it: true with `type` changed; false on Cancel, for
// the same type again (nothing written), without the right to edit the agent or on a failed write.
bool ChangeAgentType(long id, long& type);
