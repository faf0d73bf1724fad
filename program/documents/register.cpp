/*
 * Plugs the document area into the shell: it adds Finder, Browse and OpenDocument to the work
 * area's automation members, fills the hooks and factories through which other areas reach its
 * dialogs and lists, and registers three shell commands. Most of the code sits in lambdas that run
 * later, when a script, a tab or a menu calls them, so they look up the frame, view and page
 * afresh and cope with their absence. Browse turns a numeric kind and a set of flag bits into a
 * selector request and answers with the chosen id.
 */
#include "program/documents/register.h"

#include "base/foundation/elementtype.h"
#include "base/foundation/messages.h"
#include "platform/core/context.h"
#include "platform/core/variant.h"
#include "platform/ui/cmdtarget.h"
#include "base/ui/appdata.h"
#include "program/documents/binderwindow.h"
#include "program/documents/bindersheet.h"
#include "program/documents/docbinders.h"
#include "program/documents/docprops.h"
#include "program/documents/docselect.h"
#include "program/documents/doclistctrl.h"
#include "program/documents/doclistload.h"
#include "program/documents/elementfind.h"
#include "program/documents/extlistctrl.h"
#include "program/shell/elementfinderdisp.h"
#include "program/documents/finddocdialog.h"
#include "program/documents/finder.h"
#include "program/documents/foldersheet.h"
#include "program/documents/formitemprops.h"
#include "program/documents/opendocument.h"
#include "program/documents/replistctrl.h"
#include "program/documents/selector.h"
#include "program/opedit/linkmap.h"
#include "program/opedit/operationsheet.h"
#include "program/operations/operation.h"
#include "program/operations/windowhooks.h"
#include "program/shell/automationerrors.h"
#include "program/shell/commandhooks.h"
#include "program/shell/ids.h"
#include "program/shell/objecthooks.h"
#include "program/shell/workareamembers.h"
#include "program/operations/operation.h"
#include "program/operations/windowhooks.h"
#include "program/shell/defaultview.h"
#include "program/shell/mainframe.h"
#include "program/shell/node.h"
#include "program/shell/workarea.h"
#include "program/templates/formitem.h"
#include "program/templates/formselect.h"
#include "program/templates/templateselect.h"
#include "program/workview/comtreeview.h"
#include "program/workview/tabview.h"
#include "program/workview/workpage.h"
#include "program/shell/elementkinds.h"

namespace {

// Reads an automation argument that the script may have left out. A position past the end,
// VT_ERROR (how COM passes an omitted optional argument) and VT_EMPTY all read as 0. Other values
// are converted on a copy, so the caller's argument keeps its type; the text "12" gives 12.
long optionalLong(const std::vector<COleVariant>& args, size_t i)
{
    if (i >= args.size())
        return 0;
    COleVariant v(args[i]);
    if (v.vt == VT_ERROR || v.vt == VT_EMPTY)
        return 0;
    v.ChangeType(VT_I4);
    return v.lVal;
}

// The same rules as optionalLong, with an empty string standing for an omitted argument; a number
// is turned into its text.
QString optionalText(const std::vector<COleVariant>& args, size_t i)
{
    if (i >= args.size() || args[i].vt == VT_ERROR || args[i].vt == VT_EMPTY)
        return QString();
    COleVariant v(args[i]);
    v.ChangeType(VT_BSTR);
    return BstrToQString(v.bstrVal);
}

// Workarea.Browse(Kind, ID1, ID2, Flags, Caption): the chosen id, or 0 when the user cancelled.
long browse(const std::vector<COleVariant>& args)
{
    const long kind = optionalLong(args, 0);
    const long flags = optionalLong(args, 3);
    SELECTOR_PARAMS request;
    request.SelectedID = optionalLong(args, 1);
    request.Caption = optionalText(args, 4);
    // ID2 counts as a root just when flag 1 is set and the id is not 0. The request's flag and its
    // RootID are set together, so the selector does not get one without the other.
    if (const long root = optionalLong(args, 2); root && (flags & 0x1)) {
        request.Flags |= 1;
        request.RootID = root;
    }
    if (flags & 0x4)
        request.Flags |= 2;
    // Flag 8 includes the effect of flag 4: both 0x8 and 0xC end up as request flags 2 and 8.
    if (flags & 0x8)
        request.Flags |= 2 | 8;
    if (flags & 0x80)
        request.Flags |= 16;
    long mode = -1;
    switch (kind) {
    case 1:
    case 3:
    // These kinds lie one above the element type they ask for, so kind 3 gives type 2. The other
    // kinds are mapped by name.
    case 4: mode = kind - 1; break;
    // Misc elements have a selector of their own, which takes the same request, so the common call
    // at the end is bypassed.
    case 5: return SelectMiscElement(request) ? request.SelectedID : 0;
    case 2:
        // Accounts get request flag 2 even when the caller did not pass flag 4.
        request.Flags |= 2;
        mode = etAccount;
        break;
    case 6: mode = etBinder; break;
    case 7: {
        // The templates of a form (ID2 the form), or those linked to or from a template (ID2).
        long id = request.SelectedID;
        const long other = optionalLong(args, 2);
        // Tested first, so flag 2 wins over 0x10 and 0x20. With none of the three set, the common
        // selector opens on templates.
        if (flags & 0x2)
            return SelectTemplateForm(id, other, request.Caption) ? id : 0;
        // The last argument is true for 0x10 alone and false as soon as 0x20 is set, so 0x30 acts
        // like 0x20.
        if (flags & 0x30)
            return SelectTemplateFormEx(id, other, request.Caption, !(flags & 0x20)) ? id : 0;
        mode = etTemplate;
        break;
    }
    case 15: {
        long id = request.SelectedID;
        return SelectFormItem(request.Caption, id, flags & 0x40) ? id : 0;
    }
    // The Browse method lets through 1 to 7 and 15, and each of these has a case above, so its
    // calls do not end here.
    default: ThrowInvalidArgument();
    }
    return SelectElement(request, mode) ? request.SelectedID : 0;
}

CWorkViewPage* workPage()
{
    // Null when there is no frame, when the active view is of another class or when its page is
    // not a work view page; callers must test for it.
    CMainFrame* frame = extGetMainFrame();
    auto* view = frame ? dynamic_cast<CDefaultView*>(frame->GetActiveView()) : nullptr;
    return view ? dynamic_cast<CWorkViewPage*>(view->WorkPage()) : nullptr;
}

// The binder selected in the binders tree, 0 when the tree shows something else.
long selectedBinder()
{
    CWorkViewPage* page = workPage();
    if (!page)
        return 0;
    const CUpdateHint& here = page->Tree()->LastAnnounced();
    // The value is an id whose meaning depends on the command, so it is taken for a binder's id
    // just when the binders view announced it.
    if (here.command != ID_VIEW_BINDERS || !here.value)
        return 0;
    CNode* node = CElementRegistry::GetBinderNode(here.value);
    // A node that is missing from the registry, or whose type is not 1, counts as no binder and
    // gives 0.
    return node && node->m_type == 1 ? here.value : 0;
}

void showBinders(COperation* op)
{
    const bool inBinder = RunDocBindersDialog(op->m_id);
    // The dialog's answer is compared with the cached bit; when they agree there is nothing to
    // announce and no broadcast goes out.
    if (inBinder == bool(op->m_state & kOpInBinder))
        return;
    // The cached state is changed before the broadcast, so a window that reads the operation while
    // handling the message finds the new bit.
    op->m_state = inBinder ? (op->m_state | kOpInBinder) : (op->m_state & ~kOpInBinder);
    extGetAppData()->BroadcastMessage(WM_ZEM_SETTINGCHANGE, SETTING_DOCUMENT, op->m_id);
}

// The tree, element and period the user last chose in the link map stay for the next choice.
struct LastDocumentChoice {
    DOC_SELECT_PARAMS request;
};

} // namespace

void RegisterDocumentObjects()
{
    // A repeated call ends here, before members, hooks and commands could be registered a second
    // time.
    if (!FirstRegistration(&RegisterDocumentObjects))
        return;
    extWorkAreaMembers()
        .readOnly(u"Finder", 30, [] { return CreateDocumentFinder(); })
        .method(u"Browse", 39,
                [](SHORT kind, const COleVariant& id1, const COleVariant& id2, const COleVariant& flags,
                   const COleVariant& caption) {
                    // Kinds 8 to 14 are refused along with those outside 1 to 15. The arguments
                    // then go on by position, and browse reads them by the same indexes: 0 kind, 1
                    // and 2 the ids, 3 flags, 4 caption.
                    if ((kind < 1 || kind > 7) && kind != 15)
                        ThrowAutomationError(AUTO_E_BADARG);
                    return LONG(browse({COleVariant(kind), id1, id2, flags, caption}));
                },
                {u"Kind", u"ID1", u"ID2", u"Flags", u"Caption"})
        .optional(4)
        .method(u"OpenDocument", 78, [](LONG id) { return OpenDocument(id); }, {u"ID"});
    CDocumentFactories& hooks = extRegisterArea<CDocumentFactories>();
    hooks.selectElement = SelectElement;
    hooks.findElements = [](long kind, long analyticNo, CFindDialog::GoTo goTo) {
        CFindDialog dlg(kind, std::move(goTo), analyticNo);
        dlg.DoModal();
    };
    extRegisterElementKind(etFolder).properties = ShowFolderProperties;
    extRegisterElementKind(etBinder).properties = ShowBinderProperties;
    COperationPPGeneric::SelectFormItemHook() = [](long& formId) { return SelectFormItem(QString(), formId, false); };
    // Operation.ShowProps: a document in the trash shows its trash page, any other its sheet.
    extOperationWindows().showProps = [](COperation* op) {
        if (op->InTrash())
            ShowDocTrashProperties(op->m_id);
        else
            ShowDocumentProperties(op->m_id);
    };
    hooks.selectedDocuments = [] {
        // Only the list the user sees: with another tab shown (the journal) nothing is selected.
        CWorkViewPage* page = workPage();
        if (!page || page->Tabs()->ShownTab() != CTabView74::TabDocuments)
            return std::vector<long>{};
        // A list of another class gives null here and is answered as an empty selection.
        auto* list = dynamic_cast<CDocListCtrl*>(page->Tabs()->DocumentList());
        return list ? list->SelectedIds() : std::vector<long>{};
    };
    extTabListFactories().documents = [](QWidget* parent) -> CComListCtrl* { return new CDocListCtrl(parent); };
    ElementBrowseHook() = BrowseElements;
    extTabListFactories().files = [](QWidget* parent) -> CComListCtrl* { return new CExtListCtrl(parent); };
    CFormItem::ShowPropsHook() = ShowFormItemProps;
    extTabListFactories().reports = [](QWidget* parent) -> CComListCtrl* { return new CRepListCtrl(parent); };
    extOperationWindows().showBinders = showBinders;
    CLinkMapDialog::SelectDocumentHook() = [](long& docId) {
        // Taken by reference, so what SelectDocument writes into the request is still there at the
        // next call. The caller's docId is written after a confirmed choice and keeps its value on
        // a cancel.
        DOC_SELECT_PARAMS& request = zemState<LastDocumentChoice>().request;
        if (!SelectDocument(request))
            return false;
        docId = request.DocumentID;
        return true;
    };
    // The frame's new chart of accounts: the account tree shows it at once when it is open.
    extRegisterShellCommand(ID_NEW_ACCOUNT_PLAN,
                            {[] {
                                 CWorkViewPage* page = workPage();
                                 if (page && page->Tree()->KindType() == etAccount) {
                                     // With no current item the root is made current first, so
                                     // that the command starts from a definite place in the tree.
                                     if (!page->Tree()->currentItem())
                                         page->Tree()->setCurrentItem(page->Tree()->Root());
                                     page->Tree()->RunAreaCommand(ID_NEW_ACCOUNT_PLAN);
                                     return;
                                 }
                                 long id = 0;
                                 // Without an open account tree the area's command is called
                                 // directly, and the id it may fill in is not used. An empty
                                 // function means the area has no such command, the same case in
                                 // which the update handler below disables it.
                                 if (const auto newChart = AreaTreeCommand(etAccount, ID_NEW_ACCOUNT_PLAN))
                                     newChart(id);
                             },
                             [](CCmdUI* ui) {
                                 CWorkArea* area = extGetWorkArea();
                                 ui->Enable(area && area->IsDatabaseOpen() && !extIsReadOnly()
                                            && AreaTreeCommand(etAccount, ID_NEW_ACCOUNT_PLAN));
                             }});
    extRegisterShellCommand(ID_BINDER_WINDOW_OPEN, {[] {
                                                        // Read again when the command runs, so it does not
                                                        // rely on the menu having been updated for the
                                                        // present selection.
                                                        const long binder = selectedBinder();
                                                        if (!binder)
                                                            return;
                                                        CBinderWindow* window = CBinderWindow::CreateWindowFrame();
                                                        window->show();
                                                        window->ShowBinder(binder);
                                                    },
                                                    [](CCmdUI* ui) { ui->Enable(selectedBinder() != 0); }});
    extRegisterShellCommand(ID_FIND_DOCUMENTS, {[] { ShowFindDocuments(); },
                                                [](CCmdUI* ui) {
                                                    CWorkArea* area = extGetWorkArea();
                                                    ui->Enable(area && area->IsDatabaseOpen());
                                                }});
}
