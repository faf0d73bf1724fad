/*
 * Answers a request to open a document by its id: the operation is taken from the operation cache,
 * its view right is tested, and then either the operation editor or the form bound to it is run. A
 * document in the trash first gets a modal page filled from its trash record, and opening goes on
 * once that page is closed. The caller receives the operation's dispatch interface whichever
 * window was shown, or null when the document is missing or may not be viewed.
 */
#include "program/documents/opendocument.h"

#include "base/foundation/datetext.h"
#include "base/foundation/elementtype.h"
#include "base/ui/appdata.h"
#include "data/access/rights.h"
#include "data/operations/store.h"
#include "dialogs/dialogmanager.h"
#include "outside/forms/formmanager.h"
#include "platform/ui/modal.h"
#include "platform/ui/resources.h"
#include "program/opedit/operationeditor.h"
#include "program/operations/operation.h"
#include "program/operations/operationcache.h"
#include "program/shell/node.h"
#include "program/templates/formitem.h"

namespace {

QString dateText(const COleVariant& v)
{
    // A variant of another type, such as an unset one, gives an empty text, so the date stays
    // blank on the page.
    if (v.vt != VT_DATE)
        return QString();
    return extFormatDateTime(COleDateTime(v));
}

} // namespace

BOOL CDocTrashDialog::OnInitDialog()
{
    CHCDialog::OnInitDialog();
    SetWindowText(FormatIdMessage(m_id, IDS_DOC_TRASH_CAPTION));
    OPERATION_TRASH_INFO info;
    info.ID = m_id;
    if (info.DB_Load() == LoadResultLoaded) {
        SetDlgItemText(IDC_BOLD_CAPTION, info.Name.toQString());
        SetDlgItemText(IDC_DOC_TRASH_DELETED, dateText(info.DeleteTime));
        SetDlgItemText(IDC_DOC_TRASH_DATE, dateText(info.Date));
        SetDlgItemText(IDC_DOC_TRASH_USER, info.UserName.toQString());
        SetDlgItemText(IDC_DOC_TRASH_TAG, info.Tag.toQString());
        if (info.FolderID)
            if (CNode* folder = CElementRegistry::GetFolderNode(info.FolderID))
                SetDlgItemText(IDC_DOC_TRASH_FOLDER, folder->m_name);
    }
    if (extIsReadOnly())
        AfxDisableControls(this);
    return TRUE;
}

bool ShowDocTrashProperties(long id)
{
    OPERATION_TRASH_INFO info;
    info.ID = id;
    // Loaded here just to learn whether a record exists; the dialog gets the id and loads its own
    // copy in OnInitDialog.
    if (info.DB_Load() != LoadResultLoaded)
        return false;
    CDocTrashDialog dlg(id);
    dlg.DoModal();
    return false;
}

IDispatch* OpenDocument(long id)
{
    COperation* op = COperationHash::GetLoadedOperation(id);
    if (op->m_missing) {
        COperationHash::Remove(id);
        return nullptr;
    }
    if (op->InTrash())
        ShowDocTrashProperties(id);
    if (!extIsStateFlagSet(op->m_stateId, 1)) {
        AfxMessageBox(IDS_VIEW_DOCUMENT_DENIED, MB_OK | MB_ICONERROR);
        return nullptr;
    }
    // A document without a form is opened in the operation editor, which saves what the user
    // confirms.
    if (!op->m_formId)
        EditOperationProperties(id, 0, 0, false);
    else if (CFormItem* item = GetFormItem(op->m_formId)) {
        FORM_PARAMS_INFO params;
        params.DocumentID = id;
        // Types 0 and 1 run something. With another type, or when GetFormItem finds no item, no
        // window opens, yet the interface is still returned below.
        if (item->m_type == 0) {
            params.FormItemID = item->m_id;
            extGetFormManager()->RunFormWithParams(item->m_fileName, params);
        } else if (item->m_type == 1) {
            // A user dialog runs modally: the document is answered once the user has closed it.
            extGetDialogManager()->RunDialogWithParams(item->m_fileName, params);
        }
    }
    return op->GetIDispatch(true);
}
