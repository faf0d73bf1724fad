/*
 * Reads a template's stored script into an operation, lets the two-page sheet change it and writes
 * the result back as script text, or hands the whole text to the script editor. EditTemplate
 * loads, parses, clears references to elements that are gone, shows the sheet, checks, builds and
 * saves, in that order. Saves from the sheet and from the script editor both end in
 * OnTemplateScriptSaved, which offers to bring existing operations up to date.
 * RegisterTemplateEditor connects all this to the element tree's commands through hooks.
 */
#include "program/templates/templateeditor.h"

#include "base/scripteditor/vbeditmanager.h"
#include "base/ui/appdata.h"
#include "data/session/datasource.h"
#include "data/templates/templates.h"
#include "platform/ui/modal.h"
#include "platform/ui/resources.h"
#include "program/accounts/currency.h"
#include "program/shell/node.h"
#include "program/shell/objecthooks.h"
#include "program/shell/workarea.h"
#include "program/templates/templatechanged.h"
#include "program/templates/templateelement.h"
#include "program/templates/templategenerator.h"
#include "program/templates/templatepages.h"
#include "program/templates/templateprops.h"
#include "program/templates/templaterefs.h"
#include "program/templates/templatesections.h"
#include "program/shell/elementkinds.h"

#include <set>

namespace {

enum : UINT {
    IDS_TEMPLATE_CAPTION = 22025,
    IDS_TEMPLATE_EDITOR_TEXT = 23192,
    IDS_FORM_DIFFERS = 28063,
    IDS_MISSING_ELEMENTS = 28064,
    IDS_SAVE_FAILED = 28071,
};

// Clears every collected id whose element the book no longer has.
bool removeMissing(CTOperation& op, void (*collect)(const CTOperation&, std::set<long>&), bool (*exists)(long),
                   void (*clear)(CTOperation&, long))
{
    // The ids are collected before anything is cleared, so the rows are not changed while they are
    // walked. The set holds a repeated id once and clear runs once for it, so clear has to cover
    // every row that uses the id. Id 0 means no element and is skipped.
    std::set<long> ids;
    collect(op, ids);
    bool removed = false;
    for (long id : ids)
        if (id && !exists(id)) {
            clear(op, id);
            removed = true;
        }
    return removed;
}

template <long Kind>
bool nodeExists(long id)
{
    // The registry can answer with a node that is only marked missing, so a non-null pointer alone
    // does not prove that the element exists.
    CNode* node = CElementRegistry::GetNode(id, Kind);
    return node && !node->IsMissing();
}

} // namespace

bool RemoveMissingAccounts(CTOperation& op)
{
    return removeMissing(op, CollectRowAccounts, nodeExists<etAccount>, ClearRowAccount);
}

bool RemoveMissingAgents(CTOperation& op)
{
    return removeMissing(op, CollectRowAgents, nodeExists<etAgent>, ClearRowAgent);
}

bool RemoveMissingEntities(CTOperation& op)
{
    return removeMissing(op, CollectRowEntities, nodeExists<etEntity>, ClearRowEntity);
}

bool RemoveMissingMiscs(CTOperation& op)
{
    return removeMissing(op, CollectRowMiscs, nodeExists<etMisc>, ClearRowMisc);
}

bool RemoveMissingCurrencies(CTOperation& op)
{
    // Currencies are looked up in their own hash, not in the element registry, so nodeExists
    // cannot serve here.
    return removeMissing(
        op, CollectRowCurrencies, [](long id) { return CCurrencyHash::GetCurrency(id) != nullptr; }, ClearRowCurrency);
}

void OpenTemplateScriptEditor(long templateId, const QString& text, const QString& name)
{
    if (CVBEditManager* editors = extGetScriptEditManager())
        editors->OpenEditor2(templateId, text, AfxLoadString(IDS_TEMPLATE_EDITOR_TEXT),
                             QStringLiteral("%1 [%2]").arg(name).arg(templateId), 1);
}

void OnTemplateScriptSaved(long templateId)
{
    // The work area is told before the operations are counted, so a template that has none is
    // announced too.
    if (CWorkArea* area = extGetWorkArea())
        area->FireOnTemplateScriptChanged(templateId);
    const long count = SHORT_TEMPLATE_INFO::CountOps(templateId);
    if (count <= 0)
        return;
    CTemplateChangedDialog dlg;
    dlg.m_nTemplateID = templateId;
    dlg.m_nCount = int(count);
    dlg.DoModal();
}

bool SaveTemplateScript(long templateId, const QString& text)
{
    // Only the ID is set, so the form is not part of this save; EditTemplate sets FormID as well
    // and passes true.
    FULL_TEMPLATE_INFO record;
    record.ID = templateId;
    if (!record.DB_SaveScript(text, false))
        return false;
    OnTemplateScriptSaved(templateId);
    return true;
}

void EditTemplateScript(long templateId)
{
    FULL_TEMPLATE_INFO record;
    record.ID = templateId;
    QString text;
    // The load fills record.Name too, which becomes part of the editor's caption.
    if (record.DB_LoadScript(text))
        OpenTemplateScriptEditor(templateId, text, record.Name);
}

bool EditTemplate(long templateId)
{
    // Edits not yet saved in the script editor are saved first, so the sheet reads them.
    if (CVBEditManager* editors = extGetScriptEditManager())
        editors->CloseEditor2(templateId);
    CAclCheckRights rights;
    rights.Type = etTemplate;
    rights.ID = templateId;
    CTOperation op;
    FULL_TEMPLATE_INFO record;
    record.ID = templateId;
    QString text;
    if (!record.DB_LoadScript(text))
        return false;
    if (text.isEmpty()) {
        op.OpName = record.Name;
    } else {
        bool unreadable = false;
        try {
            ParseTemplateScript(text, op);
        } catch (const CTException&) {
            unreadable = true;
        }
        bool removed = false;
        // The call stands before the "or" on purpose: with the operands swapped, a missing account
        // would end the evaluation early and missing agents would stay in the rows.
        for (bool (*remove)(CTOperation&) : {RemoveMissingAccounts, RemoveMissingAgents, RemoveMissingEntities,
                                             RemoveMissingMiscs, RemoveMissingCurrencies})
            removed = remove(op) || removed;
        // A script whose generated sections cannot be read is edited as text.
        if (unreadable) {
            // False is returned because nothing is stored yet; the edited text comes back later
            // through SaveTemplateScript.
            OpenTemplateScriptEditor(templateId, text, record.Name);
            return false;
        }
        if (removed)
            AfxMessageBox(IDS_MISSING_ELEMENTS, MB_OK | MB_ICONWARNING);
        // A program without the section that names the form says nothing about it: the
        // template's own form stands, rather than being cleared by a confirmed sheet.
        if (op.ApplyEnd <= op.ApplyBegin)
            op.OpFormID = record.FormID;
    }
    // The script and the record can name different forms. The sheet starts from the one in op, and
    // a confirmed save writes that one to the record, so the two agree afterwards.
    if (op.OpFormID != record.FormID)
        AfxMessageBox(IDS_FORM_DIFFERS, MB_OK | MB_ICONWARNING);
    // The sheet gets at least one row to edit. It is added before the copy below is taken, so an
    // empty row added here does not count as a change by the user.
    if (op.Rows.empty())
        op.Rows.emplace_back();
    // What the sheet starts from: a section the program lacks is added only when the sheet
    // changed what it would hold.
    const CTOperation opened = op;

    CTemplatePPGen general(&op);
    CTemplatePPTrans trans(&op);
    general.m_rights = rights;
    trans.m_grid.m_rights = rights;
    CTemplatePS sheet(FormatIdMessage(templateId, IDS_TEMPLATE_CAPTION), &op);
    sheet.m_psh.dwFlags |= PSH_NOAPPLYNOW;
    sheet.m_psh.dwFlags &= ~PSH_HASHELP;
    sheet.AddPage(&general);
    sheet.AddPage(&trans);
    if (sheet.DoModal() != IDOK)
        return false;

    // The general page keeps its values in its own members, so they are copied to op only after
    // OK. The memo is brought to LF first, because replacing LF directly would turn an existing CR
    // LF into CR CR LF.
    op.OpName = general.m_strName;
    op.OpTag = general.m_strTag;
    // The memo is stored with CR LF line ends whatever the edit gives.
    op.OpMemo = QString(general.m_strMemo)
                    .replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
                    .replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    op.OpSumFormula = general.m_strSum;
    op.OpAutonum = general.m_bAutonum;
    if (!CheckTemplateRefs(op)) {
        AfxMessageBox(IDS_SAVE_FAILED, MB_OK | MB_ICONERROR);
        return false;
    }
    const QString script = BuildTemplateScript(op, text, &opened);
    // The form id enters the record before the save but the cached element only after it, so a
    // refused save leaves the cache as it was.
    record.FormID = op.OpFormID;
    if (!record.DB_SaveScript(script, true))
        return false;
    // The cached element shows the stored form at once, not after the tree is read again.
    if (auto* cached = dynamic_cast<CTemplate*>(CElementRegistry::FindTemplateNode(templateId)))
        cached->m_nFormID = record.FormID;
    OnTemplateScriptSaved(templateId);
    return true;
}

void RegisterTemplateEditor()
{
    if (!FirstRegistration(&RegisterTemplateEditor))
        return;
    CTemplateFactories& hooks = extRegisterArea<CTemplateFactories>();
    extRegisterElementKind(etTemplate).properties = [](long id) { return EditTemplateProperties(id); };
    // The answer is -1 for a command that is not handled or not offered, 0 for one shown but not
    // available, such as on a group (type 0), and 1 for a template of type 1 to 3.
    hooks.templateCommandState = [](UINT command, CNode* node) {
        // The program as text is the developer's: offered in design mode to an administrator.
        if (command == ID_TEMPLATE_SCRIPT_TEXT && !(extGetAppData()->m_bDesignMode && extIsAdminMode()))
            return -1;
        if (command != ID_TEMPLATE_EDITOR && command != ID_TEMPLATE_SCRIPT_TEXT)
            return -1;
        // A group of templates has no program.
        return node && !node->IsMissing() && node->m_type >= 1 && node->m_type <= 3 ? 1 : 0;
    };
    // Design mode and administrator are tested again here, so running the text command does not
    // depend on its state having been asked first.
    hooks.runTemplateCommand = [](UINT command, long id) {
        if (command == ID_TEMPLATE_EDITOR)
            EditTemplate(id);
        else if (command == ID_TEMPLATE_SCRIPT_TEXT && extGetAppData()->m_bDesignMode && extIsAdminMode())
            EditTemplateScript(id);
    };
    hooks.saveTemplateScript = SaveTemplateScript;
}
