/*
 * Shows a folder's properties and stores the changes. ShowFolderProperties loads the record,
 * copies its fields to a CFolderPP1 page and gives the page a save callback that compares, checks
 * and writes them back. On the page, a folder has either a template or a form: setting one clears
 * the other. Both fields take a choice from a picker or a typed name, and the edit's modified flag
 * marks typed text that has not been resolved to an id yet.
 */
#include "program/documents/foldersheet.h"

#include "data/documents/folders.h"
#include "platform/ui/modal.h"
#include "program/items/changerights.h"
#include "program/items/elementpick.h"
#include "program/shell/node.h"
#include "program/templates/formitem.h"
#include "program/templates/formselect.h"
#include "data/session/messages.h"

#include <QLineEdit>

namespace {

constexpr int kTemplateImage = 18;

} // namespace

BEGIN_MESSAGE_MAP(CFolderPP1, CElementPage)
ON_CONTROL(EN_DOTS_BUTTON, IDC_FOLDER_TEMPLATE, OnTemplateDots)
ON_CONTROL(EN_DOTS_TAKE, IDC_FOLDER_TEMPLATE, OnTemplateTake)
ON_CONTROL(EN_DOTS_BUTTON, IDC_FOLDER_FORM, OnFormDots)
ON_CONTROL(EN_DOTS_TAKE, IDC_FOLDER_FORM, OnFormTake)
END_MESSAGE_MAP()

CFolderPP1::CFolderPP1() : CElementPage(IDD_FOLDER_PP) {}

void CFolderPP1::DoDataExchange(CDataExchange* pDX)
{
    CElementPage::DoDataExchange(pDX);
    DDX_ElementTexts(pDX, m_strName, m_strMemo, m_strTag);
}

BOOL CFolderPP1::OnInitDialog()
{
    m_template.SubclassDlgItem(IDC_FOLDER_TEMPLATE, this);
    m_form.SubclassDlgItem(IDC_FOLDER_FORM, this);
    m_strTitle = m_strName;
    CElementPage::OnInitDialog();
    ShowTemplate();
    ShowForm();
    return TRUE;
}

void CFolderPP1::ShowTemplate()
{
    const QString name = m_nTemplateID ? ElementNameOf(etTemplate, m_nTemplateID) : QString();
    m_template.SetWindowText(name);
    m_template.SetImage(m_nTemplateID ? kTemplateImage : -1);
    if (QLineEdit* e = m_template.edit()) {
        if (e->hasFocus())
            e->selectAll();
        // Text set from the id is not pending input. Left modified, it would be looked up by
        // OnTemplateTake and could keep OnKillActive from leaving the page.
        e->setModified(false);
    }
}

void CFolderPP1::ShowForm()
{
    if (!ShowFormField(m_form, m_nFormID)) {
        // The project has no such item (another project is open): the id stays, unnamed.
        m_form.SetWindowText(QString());
        m_form.SetImage(-1);
    }
    if (QLineEdit* e = m_form.edit())
        e->setModified(false);
}

void CFolderPP1::SetTemplate(long id)
{
    m_nTemplateID = id;
    // Only a real id displaces the form. With form 7 set, SetTemplate(5) gives template 5 and form
    // 0, while SetTemplate(0) leaves form 7 in place. SetForm mirrors this.
    if (id)
        m_nFormID = 0;
    ShowTemplate();
    ShowForm();
}

void CFolderPP1::SetForm(long id)
{
    m_nFormID = id;
    if (id)
        m_nTemplateID = 0;
    ShowTemplate();
    ShowForm();
}

void CFolderPP1::OnTemplateDots()
{
    if (IsReadOnly())
        return;
    // The picker works on a copy, so m_nTemplateID changes only through SetTemplate, and choosing
    // the same template again does nothing.
    long id = m_nTemplateID;
    if (PickElement(etTemplate, id, false) && id != m_nTemplateID)
        SetTemplate(id);
}

void CFolderPP1::OnTemplateTake()
{
    QLineEdit* e = m_template.edit();
    if (IsReadOnly() || !e || !e->isModified())
        return;
    long id = m_nTemplateID;
    if (PickTreeElementLike(etTemplate, e->text().trimmed(), id)) {
        SetTemplate(id);
    } else {
        // The text stays marked as modified, which is how OnKillActive knows that the name was not
        // found.
        e->selectAll();
        e->setFocus();
    }
}

void CFolderPP1::OnFormDots()
{
    if (IsReadOnly())
        return;
    long id = m_nFormID;
    if (SelectFormItem(QString(), id, false) && id != m_nFormID)
        SetForm(id);
}

void CFolderPP1::OnFormTake()
{
    QLineEdit* e = m_form.edit();
    if (IsReadOnly() || !e || !e->isModified())
        return;
    long id = 0;
    if (FindFormOrDialogByName(e->text().trimmed(), id)) {
        SetForm(id);
    } else {
        e->selectAll();
        e->setFocus();
    }
}

BOOL CFolderPP1::OnKillActive()
{
    // A pending text is looked up before the page goes; one not found holds it.
    OnTemplateTake();
    OnFormTake();
    for (CEditWithDotsImage* field : {&m_template, &m_form})
        if (QLineEdit* e = field->edit(); e && e->isModified())
            return FALSE;
    return CElementPage::OnKillActive();
}

bool ShowFolderProperties(long id)
{
    FULL_FOLDER_INFO record;
    record.ID = id;
    switch (record.DB_Load()) {
    case LoadResultLoaded: break;
    case LoadResultNoRow: AfxMessageBox(IDS_DB_ELEMENT_NOT_FOUND, MB_OK | MB_ICONWARNING); return false;
    default: return false;
    }
    CElementSheet sheet(FormatElementCaption(id, record.SysCode), etFolder, id, 0, record.Name);
    CFolderPP1 page;
    page.m_strName = record.Name;
    page.m_strTag = record.Tag;
    page.m_strMemo = record.Memo;
    page.m_nTemplateID = record.TemplateID;
    page.m_nFormID = record.FormID;
    page.m_rights = sheet.m_rights;
    // The callback holds page, record and id by reference; they outlive its use because DoModal
    // ends before this function returns.
    page.m_save = [&] {
        // Unchanged fields count as saved: no rights check, no write and no announcement.
        if (page.m_strName == record.Name.toQString() && page.m_strTag == record.Tag.toQString()
            && page.m_strMemo == record.Memo.toQString() && page.m_nTemplateID == record.TemplateID
            && page.m_nFormID == record.FormID)
            return true;
        if (!CanChangeElement(etFolder, id))
            return false;
        // Starting from the loaded record keeps the values the page does not show.
        FULL_FOLDER_INFO changed = record;
        changed.Name = page.m_strName;
        changed.Tag = page.m_strTag;
        changed.Memo = page.m_strMemo;
        changed.TemplateID = page.m_nTemplateID;
        changed.FormID = page.m_nFormID;
        if (!changed.DB_Save())
            return false;
        // Updated only after a successful save, so a later call compares with what was last
        // stored, and after a failure the edits still count as changes.
        record = changed;
        AnnounceElementChanged(etFolder, id);
        return true;
    };
    sheet.AddPage(&page);
    sheet.AddValuePages(false);
    return sheet.DoModal() == IDOK;
}
