// The commands of the document list that change the book: deleting to the trash and for good,
// restoring, emptying the trash, moving and copying by paste and by drop, filing in binders and
// favorites, and the roads to a new document.
#include "program/documents/doclistctrl.h"

#include "base/foundation/elementtype.h"
#include "base/foundation/messages.h"
#include "base/ui/appdata.h"
#include "data/access/acl.h"
#include "data/access/accessmessages.h"
#include "data/access/rights.h"
#include "data/documents/binders.h"
#include "data/documents/favorites.h"
#include "data/documents/folders.h"
#include "data/operations/store.h"
#include "data/session/datasource.h"
#include "platform/com/errorinfo.h"
#include "platform/ui/modal.h"
#include "platform/ui/resources.h"
#include "program/documents/doclistload.h"
#include "program/documents/favoritesdialog.h"
#include "program/documents/newdocument.h"
#include "program/documents/selector.h"
#include "program/operations/operation.h"
#include "program/operations/operationcache.h"
#include "program/operations/operationcopy.h"
#include "program/operations/states.h"
#include "program/shell/ids.h"
#include "program/shell/node.h"
#include "program/shell/objecthooks.h"
#include "program/shell/workarea.h"

#include <QApplication>
#include <QProgressDialog>

namespace {

enum : UINT {
    // Cancel stays the default button for each of these questions, because both confirm overloads
    // pass MB_DEFBUTTON2.
    IDS_CONFIRM_TO_TRASH = 28029,
    IDS_CONFIRM_MOVE = 28041,
    IDS_CONFIRM_COPY = 28042,
    IDS_CONFIRM_DELETE_NO_RETURN = 28100,
};

// The first right is asked of the folder a document leaves, the second of the binder it is put
// into, the third of the database as a whole by CanEditItems.
constexpr DWORD kRightMoveOut = 0x8000, kRightFile = 0x100, kRightEditInLists = 64;

// Folder 0 is the root and has no node of its own, so its right is asked of the access list
// directly and a refusal is reported here. Another folder answers through its node; one whose node
// is not found grants nothing.
bool folderGrants(long folder, DWORD right)
{
    if (folder == 0) {
        if (extAclIsItemFlagSimple(etFolder, 0, ACL_COMMON_FLAGS(right)))
            return true;
        AccessShowMessage(IDS_ACCESS_DENIED);
        return false;
    }
    CNode* node = CElementRegistry::GetFolderNode(folder);
    return node && node->m_rights.IsEnabled(ACL_COMMON_FLAGS(right), true);
}

void broadcastTrashChanged()
{
    extGetAppData()->BroadcastMessage(WM_ZEM_SETTINGCHANGE, SETTING_TRASH, 0);
}

bool confirm(UINT id)
{
    // The second button, Cancel, is the default, so an Enter pressed out of habit changes nothing.
    return AfxMessageBox(id, MB_OKCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2) == IDOK;
}

bool confirm(const QString& text)
{
    return AfxMessageBox(text, MB_OKCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2) == IDOK;
}

// It shows the warning itself, so callers just return. They ask it after CanCreateDocument, so
// that a user who may not create documents is not told about the company first.
bool ownCompanyChosen()
{
    if (extGetMyCompanyID())
        return true;
    AfxMessageBox(IDS_NO_OWN_COMPANY, MB_OK | MB_ICONWARNING);
    return false;
}

// Moves the documents; the cached ones learn their folder and the work area's scripts hear of
// each.
bool moveToFolder(const std::vector<long>& ids, long folder)
{
    // The database goes first: if it refuses, neither the cached documents nor the scripts hear of
    // a move that did not take place.
    if (!DB_Operation_Move(ids, folder))
        return false;
    CWorkArea* area = extGetWorkArea();
    for (long id : ids) {
        // Find may give null for a document that is not cached. The script event is fired all the
        // same, since it needs only the ids.
        if (COperation* op = COperationHash::Find(id))
            op->m_folderId = folder;
        if (area)
            area->FireOnToFolder(id, folder);
    }
    return true;
}

} // namespace

bool CDocListCtrl::CanEditItems()
{
    return extAclIsItemFlagSimple(etDatabase, 4, ACL_COMMON_FLAGS(kRightEditInLists));
}

void CDocListCtrl::removeRows(const std::vector<long>& ids)
{
    // Rows are keyed by the document's id as quint32, the same cast MakeRow uses for row.key.
    for (long id : ids)
        DeleteItemByData(quint32(id));
}

// ---- delete, restore, empty the trash ----------------------------------------------------------

bool CDocListCtrl::canDelete(const std::vector<long>& ids)
{
    // One document that may not be deleted refuses the whole selection: with five selected and one
    // refused, none is touched. An empty list passes, so a caller that must not go on with nothing
    // selected tests that itself.
    for (long id : ids)
        if (!COperationHash::GetOperation(id)->MayDelete())
            return false;
    return true;
}

// Works through the documents one by one. A refused one keeps its row while the rest go on, so the
// outcome may be partial; only the ids collected in done lose their rows. The caller has already
// asked the user.
void CDocListCtrl::toTrash(const std::vector<long>& ids, bool forGood)
{
    CWorkArea* area = extGetWorkArea();
    std::vector<long> done;
    for (long id : ids) {
        // Scripts can veto a move to the trash, and are asked before the database is touched.
        // Deleting for good does not ask them, and without a work area there is nobody to ask.
        const bool ok = forGood ? DB_Operation_RemoveFromTrash(id)
                                : (!area || area->FireCanToTrash(id)) && DB_Operation_ToTrash(id);
        if (!ok)
            continue;
        done.push_back(id);
        // The cached document knows where it is now.
        if (COperation* op = COperationHash::Find(id))
            op->SetDoneState(forGood ? op->DoneState() : 100);
    }
    removeRows(done);
    broadcastTrashChanged();
}

void CDocListCtrl::OnDelete()
{
    if (extIsReadOnly() || m_view < 0)
        return;
    const std::vector<long> ids = SelectedIds();
    if (ids.empty())
        return;
    // In the favorites view Delete only takes the documents off the shown favorites element. They
    // stay in the book, so canDelete is not asked and the trash is not involved.
    if (m_view == ID_VIEW_FAVORITES) {
        if (!confirm(IDS_CONFIRM_FROM_FAVORITES))
            return;
        // A row goes only when its favorites entry was really removed.
        for (long id : ids)
            if (FAVORITES_INFO::DB_DeleteFrom(id, m_element, 0))
                DeleteItemByData(quint32(id));
        return;
    }
    // Ctrl skips the trash. Inside the trash the deletion is for good with or without it.
    const bool ctrl = QApplication::keyboardModifiers() & Qt::ControlModifier;
    const bool forGood = ctrl || IsTrashView();
    // Ctrl is tested first, so with Ctrl held in the trash the question is
    // IDS_CONFIRM_DELETE_NO_RETURN, not the trash's own.
    const UINT question = ctrl            ? UINT(IDS_CONFIRM_DELETE_NO_RETURN)
                          : IsTrashView() ? UINT(IDS_CONFIRM_DELETE_FOR_GOOD)
                                          : IDS_CONFIRM_TO_TRASH;
    // The rights come before the question, so the user is not asked to confirm something that
    // would then be refused.
    if (!canDelete(ids) || !confirm(question))
        return;
    toTrash(ids, forGood);
}

void CDocListCtrl::OnRestore()
{
    if (extIsReadOnly() || !IsTrashView())
        return;
    // Restoring changes the books as deleting did: the same rights, refused in the program's
    // words before the book would refuse in its own.
    const std::vector<long> ids = SelectedIds();
    if (!canDelete(ids))
        return;
    std::vector<long> done;
    // Each document is restored separately; one the book does not give back keeps its row in the
    // trash list.
    for (long id : ids)
        if (DB_Operation_FromTrash(id)) {
            done.push_back(id);
            if (COperation* op = COperationHash::Find(id))
                COperationHash::Remove(op->m_id); // its state comes from the book again
        }
    removeRows(done);
    broadcastTrashChanged();
}

void CDocListCtrl::OnEmptyTrash()
{
    if (extIsReadOnly())
        return;
    // The book lets only its administrators empty the bin.
    if (!extIsAdminMode()) {
        AccessShowMessage(IDS_ACCESS_DENIED);
        return;
    }
    if (!confirm(IDS_CONFIRM_EMPTY_TRASH))
        return;
    if (!DB_TrashEmpty())
        return;
    // The list is filled again from the book instead of dropping rows, because the emptying was
    // not done by a list of ids.
    Reload();
    broadcastTrashChanged();
}

// ---- moving and filing -------------------------------------------------------------------------

bool CDocListCtrl::OnDropMove(long command, long element)
{
    const std::vector<long> ids = SelectedIds();
    if (ids.empty())
        return false;
    // The selection may come from several folders, as in a view that is not a folder. All of them
    // are asked before anything moves, so one refusal leaves every document in place.
    for (long id : ids)
        if (!folderGrants(COperationHash::GetOperation(id)->m_folderId, kRightMoveOut))
            return false;
    // The command names the kind of target. A drop on a folder moves without a question, one on
    // the trash is confirmed first.
    if (command == ID_VIEW_FOLDERS) {
        if (!moveToFolder(ids, element))
            return false;
        removeRows(ids);
        return true;
    }
    if (command == ID_VIEW_TRASH) {
        if (!confirm(IDS_CONFIRM_TO_TRASH))
            return false;
        toTrash(ids, false);
        return true;
    }
    return false;
}

bool CDocListCtrl::OnDropTrash()
{
    const std::vector<long> ids = SelectedIds();
    if (ids.empty() || !canDelete(ids) || !confirm(IDS_CONFIRM_TO_TRASH))
        return false;
    // A drop on the trash is never a deletion for good, whatever keys are held.
    toTrash(ids, false);
    return true;
}

bool CDocListCtrl::canDrag() const
{
    // Nothing is dragged out of the trash or the incomplete documents.
    return !extIsReadOnly() && m_view >= 0 && !IsTrashView() && m_view != ID_VIEW_INCOMPLETE && !SelectedIds().empty();
}

// The shown element counts only in the folders view. Elsewhere m_element is not a folder's id:
// with template 7 shown, folder 7 is still a valid target.
bool CDocListCtrl::CanDropOnElement(long kind, long element)
{
    // Documents go to a folder other than the one shown; the folders' root is a folder too.
    return kind == etFolder && canDrag() && !(m_view == ID_VIEW_FOLDERS && element == m_element);
}

bool CDocListCtrl::DropOnElement(long kind, long element, bool)
{
    // Documents are never copied by a drag: Ctrl changes nothing.
    return CanDropOnElement(kind, element) && OnDropMove(ID_VIEW_FOLDERS, element);
}

bool CDocListCtrl::CanDropOnTrash()
{
    return canDrag();
}

bool CDocListCtrl::OnDropOnBinderWindow(long binder)
{
    const std::vector<long> ids = SelectedIds();
    CNode* node = CElementRegistry::GetBinderNode(binder);
    // Filing needs a right on the binder only; the documents' folders are not asked, because the
    // documents do not leave them.
    if (ids.empty() || !node || !node->m_rights.IsEnabled(ACL_COMMON_FLAGS(kRightFile), true))
        return false;
    if (!DB_Operation_ToBinder(ids, binder))
        return false;
    CWorkArea* area = extGetWorkArea();
    for (long id : ids) {
        if (area)
            area->FireOnToBinder(id, binder);
        if (COperation* op = COperationHash::Find(id)) {
            // The flag is set on the cached document by hand and the row rebuilt from it, so the
            // list shows the change without a reload. The rows stay, since filing moves nothing.
            op->m_state |= kOpInBinder;
            RefreshDocument(id);
        }
    }
    return true;
}

void CDocListCtrl::OnAddToFavorites()
{
    const std::vector<long> ids = SelectedIds();
    if (ids.empty())
        return;
    CAddToFavoritesDocDialog dlg(0);
    if (dlg.DoModal() != IDOK)
        return;
    // One document at a time; a refusal is the folder's (gone, or not the user's to fill) and
    // would come again for every other document, so the first one, reported, ends the run.
    for (long id : ids)
        if (!FAVORITES_INFO::DB_AddTo(id, dlg.m_folder, 0))
            break;
}

void CDocListCtrl::OnPaste()
{
    if (!CanEditItems())
        return;
    // The range is built from two calls, so CutMarks must return a reference to one stored
    // container. The copy keeps the ids steady while the marks themselves may change.
    const std::vector<quint32> cut(CutMarks().begin(), CutMarks().end());
    if (!cut.empty()) {
        // Cut documents can be put only into a folder. Returning here, or on a refusal or Cancel
        // below, skips the clearing at the end, so the marks stay for another try.
        if (m_view != ID_VIEW_FOLDERS)
            return;
        std::vector<long> ids(cut.begin(), cut.end());
        // Taking documents out of their folders is those folders' right, as a drag asks it.
        for (long id : ids)
            if (!folderGrants(COperationHash::GetOperation(id)->m_folderId, kRightMoveOut))
                return;
        // Element 0 is the folders' root, which has no node; the question then names it with the
        // IDS_DOCUMENTS text.
        CNode* folder = m_element ? CElementRegistry::FindNode(etFolder, m_element) : nullptr;
        const QString text = CResources::LoadString(IDS_CONFIRM_MOVE)
                                 .arg(ids.size())
                                 .arg(folder ? folder->m_name : CResources::LoadString(IDS_DOCUMENTS));
        if (!confirm(text))
            return;
        {
            CWaitCursor wait;
            moveToFolder(ids, m_element);
        }
        // The moved documents now belong to the shown folder, so the list is filled again to bring
        // them in.
        Reload();
    } else if (!CopyMarks().empty()) {
        // Copy marks count only when nothing is cut. Unlike a move, copying is allowed in any
        // view.
        const std::vector<quint32> copies = CopyMarks();
        if (!confirm(CResources::LoadString(IDS_CONFIRM_COPY).arg(copies.size())))
            return;
        // The empty button text gives a progress window without a Cancel button.
        QProgressDialog meter(CResources::LoadString(IDS_COPYING), QString(), 0, int(copies.size()), this);
        meter.setWindowModality(Qt::WindowModal);
        try {
            for (size_t k = 0; k < copies.size(); ++k) {
                meter.setValue(int(k));
                // Loading may throw, which ends the whole run. Copies already saved stay, since
                // each is saved on its own before the next begins.
                COperation* source = COperationHash::GetLoadedOperation(long(copies[k]));
                if (source->m_missing)
                    continue;
                auto* copy = new COperation;
                source->CopyTo(*copy);
                // m_element is a folder only in the folders view, so the flag goes along with it.
                // The broadcast follows only a successful save.
                if (SaveOperationAsCopy(*copy, m_element, m_view == ID_VIEW_FOLDERS))
                    copy->BroadcastSaved(true);
                // Gives up the reference this method got with new, whether or not the copy was
                // saved.
                copy->ExternalRelease();
            }
        } catch (const COleDispatchException& e) {
            AfxMessageBox(e.m_strDescription, MB_OK | MB_ICONWARNING);
        }
        // Reaching the maximum closes the progress window, also after an exception has cut the
        // loop short.
        meter.setValue(int(copies.size()));
        Reload();
    }
    // The marks serve for one paste: they go after a finished run, even when some of its documents
    // failed.
    ClearCutMarks();
    ClearIdList();
}

// ---- new documents -----------------------------------------------------------------------------

void CDocListCtrl::OnUpdateCreate(CCmdUI* ui)
{
    ui->Enable(CanCreateDocument(this));
}

void CDocListCtrl::OnNewDocument()
{
    if (!CanCreateDocument(this) || !ownCompanyChosen() || m_view < 0)
        return;
    // Neither of these views is a place to put a new document.
    if (m_view == ID_VIEW_TRASH || m_view == ID_VIEW_INCOMPLETE)
        return;
    // The shown folder decides how the document starts: its template first, then its form, then
    // the wizard. A folder with TemplateID 5 and FormID 9 runs template 5. If the folder cannot be
    // loaded, the wizard still opens for it.
    if (m_view == ID_VIEW_FOLDERS && m_element) {
        FULL_FOLDER_INFO folder;
        folder.ID = m_element;
        if (folder.DB_Load() == LoadResultLoaded) {
            if (folder.TemplateID) {
                RunTemplateForNewDocument(m_element, folder.TemplateID);
                return;
            }
            if (folder.FormID) {
                OpenFormForNewDocument(m_element, folder.FormID);
                return;
            }
        }
        RunNewDocumentWizard(m_element);
        return;
    }
    // Here m_element is the shown template's id, so it goes in as the template, and the folder is
    // 0.
    if (m_view == ID_VIEW_TEMPLATES) {
        RunTemplateForNewDocument(0, m_element);
        return;
    }
    RunNewDocumentWizard(0);
}

void CDocListCtrl::OnNewWizard()
{
    // Unlike OnNewDocument, this goes straight to the wizard and ignores a template or form set on
    // the folder. Outside the folders view m_element means something else, so 0 is passed.
    if (CanCreateDocument(this) && ownCompanyChosen())
        RunNewDocumentWizard(m_view == ID_VIEW_FOLDERS ? m_element : 0);
}

void CDocListCtrl::OnNewOperation()
{
    if (CanCreateDocument(this) && ownCompanyChosen())
        EditNewOperation(m_view == ID_VIEW_FOLDERS ? m_element : 0, 0);
}

void CDocListCtrl::OnNewFromTemplate()
{
    if (!CanCreateDocument(this) || !ownCompanyChosen())
        return;
    SELECTOR_PARAMS request;
    // The selector can be accepted with nothing chosen; a SelectedID of 0 then starts nothing.
    if (SelectElement(request, etTemplate) && request.SelectedID)
        RunTemplateForNewDocument(m_view == ID_VIEW_FOLDERS ? m_element : 0, request.SelectedID);
}
