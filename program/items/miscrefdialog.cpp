/*
 * Lets the user create an analytic that refers to a folder of agents or of entities. The dialog
 * keeps a folder for each kind, and OnOK hands over the one that belongs to the checked kind.
 * CreateMiscRefType checks the rights, runs the dialog, writes the record and returns its id, and
 * RegisterMiscRefCommand makes it available as a command of the misc tree.
 */
#include "program/items/miscrefdialog.h"

#include "base/controls/editdots.h"
#include "data/access/acl.h"
#include "data/reference/misc.h"
#include "data/reference/miscattr.h"
#include "program/items/changerights.h"
#include "program/items/elementpick.h"
#include "program/shell/elements.h"
#include "program/shell/ids.h"
#include "program/shell/node.h"
#include "program/shell/objecthooks.h"
#include "program/shell/elementkinds.h"

#include <QAbstractButton>
#include <QLineEdit>

BEGIN_MESSAGE_MAP(CMiscRefDlg, CHCDialog)
ON_COMMAND_RANGE(IDC_MISC_REF_AGENTS, IDC_MISC_REF_ENTITIES, OnKindClicked)
ON_CONTROL(EN_DOTS_BUTTON, IDC_MISC_REF_AGENT_FOLDER, OnAgentDots)
ON_CONTROL(EN_DOTS_BUTTON, IDC_MISC_REF_ENTITY_FOLDER, OnEntityDots)
END_MESSAGE_MAP()

CMiscRefDlg::CMiscRefDlg()
    : CHCDialog(IDD_MISC_REF), m_agents(std::make_unique<CEditWithDots>()), m_entities(std::make_unique<CEditWithDots>())
{}
CMiscRefDlg::~CMiscRefDlg() = default;

void CMiscRefDlg::DoDataExchange(CDataExchange* pDX)
{
    DDX_Text(pDX, IDC_MISC_REF_NAME, m_strName);
    DDV_MaxChars(pDX, m_strName, 255);
    DDX_Check(pDX, IDC_MISC_REF_HIDE_ATTRS, m_bHide);
}

BOOL CMiscRefDlg::OnInitDialog()
{
    CHCDialog::OnInitDialog();
    // The folders are chosen in the tree, not typed.
    for (CEditWithDots* edit : {m_agents.get(), m_entities.get()})
        edit->m_nFlags |= CEditWithDots::kDotsWhenReadOnly;
    m_agents->SubclassDlgItem(IDC_MISC_REF_AGENT_FOLDER, this);
    m_entities->SubclassDlgItem(IDC_MISC_REF_ENTITY_FOLDER, this);
    for (CEditWithDots* edit : {m_agents.get(), m_entities.get()})
        edit->edit()->setReadOnly(true);
    if (auto* radio = qobject_cast<QAbstractButton*>(GetDlgItemWidget(IDC_MISC_REF_AGENTS)))
        radio->setChecked(true);
    // Called directly so that the entity controls start disabled, whether or not checking the
    // button sends its command.
    OnKindClicked(IDC_MISC_REF_AGENTS);
    if (auto* name = qobject_cast<QLineEdit*>(GetDlgItemWidget(IDC_MISC_REF_NAME)))
        QObject::connect(name, &QLineEdit::textChanged, name, [this] { enableOk(); });
    enableOk();
    return TRUE;
}

void CMiscRefDlg::enableOk()
{
    // Reads the control, not m_strName, which is filled only when OnOK exchanges the data.
    if (CWnd* ok = GetDlgItem(IDOK))
        ok->EnableWindow(!GetDlgItemText(IDC_MISC_REF_NAME).isEmpty());
}

// Only enables and disables controls: a folder chosen for the other kind is kept and is there
// again after switching back.
void CMiscRefDlg::OnKindClicked(UINT id)
{
    const bool agents = id == IDC_MISC_REF_AGENTS;
    for (auto [control, on] :
         {std::pair{IDC_MISC_REF_AGENT_LABEL, agents}, std::pair{IDC_MISC_REF_AGENT_FOLDER, agents},
          std::pair{IDC_MISC_REF_ENTITY_LABEL, !agents}, std::pair{IDC_MISC_REF_ENTITY_FOLDER, !agents}})
        if (CWnd* w = GetDlgItem(control))
            w->EnableWindow(on);
}

void CMiscRefDlg::chooseFolder(long kind, long& folder, CEditWithDots& edit)
{
    // A copy, so that a cancelled choice keeps the folder. The edit shows just the name; the id
    // lives in the member passed as folder.
    long id = folder;
    if (!PickElement(kind, id, true))
        return;
    folder = id;
    edit.edit()->setText(ElementNameOf(kind, id));
    edit.edit()->selectAll();
}

void CMiscRefDlg::OnOK()
{
    // A failed exchange or an empty name leaves the dialog open.
    if (!UpdateData(TRUE) || m_strName.isEmpty())
        return;
    auto* items = qobject_cast<QAbstractButton*>(GetDlgItemWidget(IDC_MISC_REF_ENTITIES));
    const bool entities = items && items->isChecked();
    m_nRefKind = entities ? SHORT_MISC_INFO::kRefEntities : SHORT_MISC_INFO::kRefAgents;
    m_nRefFolder = entities ? m_nEntityFolder : m_nAgentFolder;
    CHCDialog::OnOK();
}

// On entry id is the element whose rights are checked, on success it is the new analytic. When
// false is returned it is unchanged.
bool CreateMiscRefType(long& id)
{
    if (!CanChangeBook())
        return false;
    CAclCheckRights rights;
    rights.Type = etMisc;
    rights.ID = id;
    if (!rights.IsEnabled(acl0002, true))
        return false;
    CMiscRefDlg dlg;
    if (dlg.DoModal() != IDOK)
        return false;
    SHORT_MISC_INFO record;
    record.Type = SHORT_MISC_INFO::kAnalyticType;
    record.Name = dlg.m_strName.left(255);
    record.RefKind = dlg.m_nRefKind;
    record.RefFolderID = dlg.m_nRefFolder;
    if (!record.DB_CreateRef())
        return false;
    // Hiding is a second step because it needs the number of the record just created.
    if (dlg.m_bHide)
        MISC_ATTR_INFO::DB_Hide(record.MscNo, true);
    id = record.ID;
    if (CNode* node = CElementRegistry::GetMiscNode(id))
        node->UpdateLabel();
    return true;
}

void RegisterMiscRefCommand()
{
    // Further calls do nothing, so the command is registered once.
    if (!FirstRegistration(&RegisterMiscRefCommand))
        return;
    extRegisterElementKind(etMisc).treeCommands[ID_NEW_MISC_REF] = [](long& id) { return CreateMiscRefType(id); };
}
