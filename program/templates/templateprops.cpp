/*
 * Shows the property sheet of one template or template folder and stores the edits.
 * EditTemplateProperties loads the record, copies its fields into one of two pages and runs the
 * sheet; the pages change only their own members, which are compared with the record after OK and
 * written back if something differs. The template page builds on the folder page, adding a file
 * name and a form that is held as an id and shown as text.
 */
#include "program/templates/templateprops.h"

#include "base/ui/appdata.h"
#include "data/templates/templates.h"
#include "platform/ui/modal.h"
#include "program/shell/node.h"
#include "program/templates/formitem.h"
#include "program/templates/formselect.h"
#include "program/templates/templateelement.h"
#include "program/templates/templatelinks.h"

#include <QLineEdit>

namespace {

enum : UINT {
    IDS_FOLDER_SHEET = 22021,
    IDS_TEMPLATE_SHEET = 22026,
    IDS_FORM_CHANGED = 28070,
    IDC_NAME = 1045,
    IDC_TAG = 1036,
    IDC_MEMO = 3008,
};

} // namespace

// ---- the group's page ---------------------------------------------------------------------------

CTemplatePPFolder::CTemplatePPFolder(UINT nIDTemplate) : CElementPage(nIDTemplate) {}

void CTemplatePPFolder::DoDataExchange(CDataExchange* pDX)
{
    CElementPage::DoDataExchange(pDX);
    DDX_ElementTexts(pDX, m_strName, m_strMemo, m_strTag);
    // The box is exchanged even when OnInitDialog has hidden it, so outside design mode the stored
    // flag comes back as it was.
    DDX_Check(pDX, IDC_TMLPP_FLAG, m_bFlag);
}

BOOL CTemplatePPFolder::OnInitDialog()
{
    m_strTitle = m_strName;
    CElementPage::OnInitDialog();
    // The developer's flag means something only to the developer.
    if (QWidget* flag = GetDlgItemWidget(IDC_TMLPP_FLAG); flag && !extGetAppData()->m_bDesignMode)
        flag->hide();
    return TRUE;
}

// ---- the template's page ------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CTemplatePPItem, CTemplatePPFolder)
ON_CONTROL(EN_DOTS_BUTTON, IDC_TMLPP_FORM, OnFormDots)
ON_CONTROL(EN_DOTS_TAKE, IDC_TMLPP_FORM, OnFormTake)
END_MESSAGE_MAP()

CTemplatePPItem::CTemplatePPItem() : CTemplatePPFolder(IDD_TEMPLATE_ITEM_PP) {}

void CTemplatePPItem::DoDataExchange(CDataExchange* pDX)
{
    CTemplatePPFolder::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_TMLPP_FILE, m_strFileName);
    DDV_MaxChars(pDX, m_strFileName, 255);
}

BOOL CTemplatePPItem::OnInitDialog()
{
    // The control is attached first because ShowForm writes through m_form. The id the caller put
    // in m_nFormID is then kept as the starting value that OnApply compares against.
    m_form.SubclassDlgItem(IDC_TMLPP_FORM, this);
    CTemplatePPFolder::OnInitDialog();
    ShowForm();
    m_nFormIDInit = m_nFormID;
    return TRUE;
}

void CTemplatePPItem::ShowForm()
{
    ShowFormField(m_form, m_nFormID);
}

void CTemplatePPItem::OnFormDots()
{
    if (IsReadOnly())
        return;
    // The selection works on a copy, so a cancelled choice leaves m_nFormID alone.
    long id = m_nFormID;
    if (!SelectFormItem(QString(), id, false))
        return;
    m_nFormID = id;
    ShowForm();
}

void CTemplatePPItem::OnFormTake()
{
    QLineEdit* e = m_form.edit();
    // Only text typed by the user is looked up; an untouched field keeps its id.
    if (IsReadOnly() || !e || !e->isModified())
        return;
    long id = 0;
    if (FindFormOrDialogByName(e->text().trimmed(), id)) {
        m_nFormID = id;
        ShowForm();
        e->setModified(false);
    } else {
        // An unknown name keeps the previous id, and the text stays selected for correction.
        e->selectAll();
        e->setFocus();
    }
}

BOOL CTemplatePPItem::OnApply()
{
    // The program may still open its own form: the user is told, the change stays.
    if (m_nFormID != m_nFormIDInit)
        AfxMessageBox(IDS_FORM_CHANGED, MB_OK | MB_ICONINFORMATION);
    return CTemplatePPFolder::OnApply();
}

// ---- the sheet ----------------------------------------------------------------------------------

bool EditTemplateProperties(long id)
{
    FULL_TEMPLATE_INFO record;
    record.ID = id;
    if (record.DB_Load() != LoadResultLoaded)
        return false;
    const bool folder = record.Type == 0;
    CTemplatePPFolder folderPage;
    CTemplatePPItem itemPage;
    // A reference, so the edits land in the real page object; the other page is never added to the
    // sheet.
    CTemplatePPFolder& page = folder ? folderPage : itemPage;
    CElementSheet sheet(FormatIdMessage(id, folder ? IDS_FOLDER_SHEET : IDS_TEMPLATE_SHEET), etTemplate, id,
                        folder ? 0 : 1, record.Name);
    page.m_rights = sheet.m_rights;
    page.m_strName = record.Name;
    page.m_strTag = record.Tag;
    page.m_strMemo = record.Memo;
    page.m_bFlag = record.DesignFlag != 0;
    itemPage.m_nFormID = record.FormID;
    sheet.AddPage(&page);
    // The sheet gets a bare pointer, so the owner must live until DoModal has returned.
    std::unique_ptr<CTemplateLinksPP> links;
    if (!folder && sheet.m_rights.IsEnabled(acl0200, false)) {
        links = std::make_unique<CTemplateLinksPP>(id, QString(record.Name));
        links->m_rights = sheet.m_rights;
        sheet.AddPage(links.get());
    }
    sheet.AddValuePages(false);
    if (sheet.DoModal() != IDOK)
        return false;

    // This precedes the comparison, so after OK the cached parameters are dropped even if no field
    // here changed.
    if (auto* cached = dynamic_cast<CTemplate*>(CElementRegistry::FindTemplateNode(id)))
        cached->DropParams();
    // Both sides are reduced to 0 or 1: a stored flag of 2 with the box still checked compares as
    // 1 and 1, which is no change.
    const long flag = page.m_bFlag ? 1 : 0;
    const bool same = page.m_strName == record.Name.toQString() && page.m_strTag == record.Tag.toQString()
                      && page.m_strMemo == record.Memo.toQString() && flag == (record.DesignFlag != 0 ? 1 : 0)
                      && (folder || (itemPage.m_nFormID == record.FormID && itemPage.m_strFileName.isEmpty()));
    // Unchanged fields count as success without a write; false is left for a failed load, a sheet
    // closed without OK or a failed save.
    if (same)
        return true;
    // Texts are cut to 255, 50 and 255 characters, so a 60-character tag loses its last 10.
    record.Name = page.m_strName.left(255);
    record.Tag = page.m_strTag.left(50);
    record.Memo = page.m_strMemo.left(255);
    record.DesignFlag = flag;
    if (!folder) {
        record.FormID = itemPage.m_nFormID;
        record.FileName = itemPage.m_strFileName.left(255);
    }
    return SaveTemplateRecord(record);
}
