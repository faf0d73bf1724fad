/*
 * Runs one text search over the project's items and turns its events into result lines and status
 * texts. Run picks the item types, fetches the ids of each type and passes each item's file name
 * to the manager that owns that type, together with this object as the receiver of the events. A
 * hit is kept as a pointer, and its one-based position travels with the output line as data; Hit
 * turns that number back into the result, which GotoProjectHit opens through the same choice of
 * manager. Reset must come before a repeated search, because Run does not clear anything itself.
 */
#include "program/templates/findinfilesproject.h"

#include "base/scripteditor/vbeditmanager.h"
#include "data/templates/forms.h"
#include "dialogs/dialogmanager.h"
#include "outside/forms/formmanager.h"
#include "platform/ui/resources.h"
#include "platform/ui/wintypes.h"
#include "program/shell/ids.h"
#include "program/templates/formitem.h"
#include "sheets/sheetmanager.h"

namespace {

enum : UINT {
    IDS_FIND_HEADER = 49408, // "%1": what is searched, "%2": the pattern, "%3", "%4": yes or no
    IDS_FIND_SEARCHING_ITEM = 49409,
    IDS_FIND_SEARCHING = 49410,
    IDS_FIND_SUMMARY = 49411, // "%1": matches, "%2": files with matches, "%3": files searched
};

QString yesNo(bool value)
{
    return CResources::LoadString(value ? IDS_BTN_YES : IDS_BTN_NO);
}

} // namespace

QString FIND_IN_FILES_PROJECT::HeaderLine(const QString& description, const QString& pattern, bool matchCase,
                                          bool wholeWord)
{
    // All four values go in with one arg call, so a pattern that itself holds "%3" is shown as
    // typed and not filled in by a later value.
    return CResources::LoadString(IDS_FIND_HEADER).arg(description, pattern, yesNo(matchCase), yesNo(wholeWord));
}

QString FIND_IN_FILES_PROJECT::HitLine(const FIND_IN_FILES_RESULT& result)
{
    return QStringLiteral("%1 (%2:%3) : %4 ").arg(result.name).arg(result.line + 1).arg(result.column + 1).arg(result.lineText);
}

void FIND_IN_FILES_PROJECT::OnSearchItem(const QString& name)
{
    ++itemsSearched;
    if (m_out.status)
        m_out.status(CResources::LoadString(IDS_FIND_SEARCHING_ITEM).arg(name));
}

void FIND_IN_FILES_PROJECT::OnMatch(const FIND_IN_FILES_RESULT& result)
{
    // Only the address is kept, so the result has to stay in place until Reset. The size after the
    // push is the hit's number: the first hit gets 1, which leaves 0 for lines without a hit.
    m_hits.push_back(&result);
    if (m_out.write)
        m_out.write(HitLine(result), DWORD(m_hits.size()));
}

void FIND_IN_FILES_PROJECT::OnItemNotFound(const QString& name)
{
    if (m_out.write)
        m_out.write(CResources::LoadString(IDS_SHELL_NOT_FOUND).arg(name), 0);
}

void FIND_IN_FILES_PROJECT::Reset()
{
    m_hits.clear();
    results.clear();
    itemsSearched = 0;
    itemsWithHits = 0;
}

const FIND_IN_FILES_RESULT* FIND_IN_FILES_PROJECT::Hit(DWORD data) const
{
    // With three hits, 1 to 3 give entries 0 to 2, while 0 and 4 give null.
    return data >= 1 && data <= m_hits.size() ? m_hits[data - 1] : nullptr;
}

void FIND_IN_FILES_PROJECT::searchItem(short type, const QString& fileName)
{
    OnSearchItem(fileName);
    switch (type) {
    case FORM_ITEM_INFO::kForm: extGetFormManager()->FindInFiles(fileName, *this); break;
    case FORM_ITEM_INFO::kDialog: extGetDialogManager()->FindInFiles(fileName, *this); break;
    case FORM_ITEM_INFO::kSheet: extGetSheetManager()->FindInFiles(fileName, *this); break;
    default: extGetScriptEditManager()->FindInFiles(fileName, *this); break;
    }
}

void FIND_IN_FILES_PROJECT::Run(const QString& description, const Kinds& kinds)
{
    if (m_out.write)
        m_out.write(HeaderLine(description, pattern, matchCase, wholeWord), 0);
    if (m_out.status)
        m_out.status(CResources::LoadString(IDS_FIND_SEARCHING));
    std::vector<short> types;
    if (kinds.forms)
        types.push_back(FORM_ITEM_INFO::kForm);
    if (kinds.dialogs)
        types.push_back(FORM_ITEM_INFO::kDialog);
    if (kinds.sheets)
        types.push_back(FORM_ITEM_INFO::kSheet);
    // One tick covers two item types, as the work area's module has a type of its own.
    if (kinds.modules) {
        types.push_back(FORM_ITEM_INFO::kModule);
        types.push_back(FORM_ITEM_INFO::kWorkareaModule);
    }
    for (short type : types) {
        // A fresh list for each type, because CollectFormItemsByType appends and would otherwise
        // bring the earlier types' items round again.
        std::vector<long> ids;
        CollectFormItemsByType(type, ids);
        for (long id : ids)
            if (const CFormItem* item = GetFormItem(id))
                searchItem(type, item->m_fileName);
    }
    if (m_out.write)
        m_out.write(CResources::LoadString(IDS_FIND_SUMMARY).arg(results.size()).arg(itemsWithHits).arg(itemsSearched),
                    0);
    if (m_out.status)
        m_out.status(QString());
}

void GotoProjectHit(const FIND_IN_FILES_RESULT& hit)
{
    switch (hit.itemKind) {
    case FORM_ITEM_INFO::kForm: extGetFormManager()->FindInFilesGoto(hit); break;
    case FORM_ITEM_INFO::kDialog: extGetDialogManager()->FindInFilesGoto(hit); break;
    case FORM_ITEM_INFO::kSheet: extGetSheetManager()->FindInFilesGoto(hit); break;
    default: extGetScriptEditManager()->FindInFilesGoto(hit); break;
    }
}
