/*
 * Holds a dialog, its items, properties and script, both while it is designed and while it runs.
 * The order of m_items is both the stacking order, with the last item in front, and the tab order,
 * so code that reorders the list must renumber it. Property setters in the designer generally
 * record undo, change the value and update the views; with a runner attached, they may act on the
 * live window or refuse. RunModal attaches a runner for the length of a run. Scripts reach the
 * dialog through the dispatch map, and calls they defer wait in a queue for the event loop.
 */
#include "dialogs/dialogdoc.h"

#include "base/controls/bmenu.h"
#include "base/foundation/messages.h"
#include "base/script/codefile.h"
#include "base/storage/summinfo.h"
#include "base/ui/appdata.h"
#include "platform/core/archive.h"
#include "dialogs/designer/designerids.h"
#include "dialogs/dialoglib.h"
#include "dialogs/dialogrunner.h"
#include "dialogs/dialogids.h"
#include "dialogs/items/buttonitems.h"
#include "dialogs/items/dateitem.h"
#include "dialogs/items/edititem.h"
#include "dialogs/items/listitems.h"
#include "dialogs/items/activexitem.h"
#include "dialogs/items/griditem.h"
#include "dialogs/items/listviewitem.h"
#include "dialogs/items/pictureitem.h"
#include "dialogs/items/selectoritem.h"
#include "dialogs/items/tabitem.h"
#include "dialogs/items/treeitem.h"
#include "dialogs/items/meteritem.h"
#include "dialogs/items/staticitems.h"
#include "dialogs/propsheetrunner.h"
#include "outside/cmlib/cmlib.h"
#include "platform/com/dispatchdriver.h"
#include "platform/com/errorinfo.h"
#include "platform/ui/docview.h"
#include "platform/ui/wintypes.h"
#include "platform/ui/wnd.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMenu>
#include <QFileInfo>
#include <QFontMetrics>
#include <QTimer>
#include <QWidget>

#include <algorithm>

IMPLEMENT_SERIAL(CDialogDoc, CAutomationObject, 6)

namespace {

// Written into the summary information of a new document as the name of the program that made it.
const QString kAppName = QStringLiteral("Земвик 7.4");

bool isMissing(const VARIANT& v)
{
    // Automation passes an omitted optional argument as an error variant with this code, which
    // differs from an empty value.
    return v.vt == VT_ERROR && v.scode == DISP_E_PARAMNOTFOUND;
}

} // namespace

QString DefaultDialogScript()
{
    // The procedure names must match the button names set in OnNewDocument, cmdOk and cmdCancel,
    // or the two buttons would have no handlers.
    return QStringLiteral("Option Explicit\r\n\r\nSub cmdOk_OnClick\r\n  Unload vbOk\r\nEnd Sub\r\n\r\n"
                          "Sub cmdCancel_OnClick\r\n  Unload vbCancel\r\nEnd Sub\r\n");
}

CDialogDoc::CDialogDoc()
{
    m_strCaption = DialogString(IDS_DLG_NEW_CAPTION);
    EnableAutomation();
    AddConnectionPoint(IID_IDialogEvents);
    // The document owns this reference until its destructor releases it. Code that uses the map
    // allows for null.
    m_pMap = mcmCreateMapObject();
}

// The alive flag is cleared first, so a DeferExec timer still waiting finds that the document is
// gone.
CDialogDoc::~CDialogDoc()
{
    *m_alive = false;
    DetachScriptEditor();
    for (CDialogItem* item : m_items) {
        // Something else may still hold a reference to the item, so its pointers to the document
        // and its window are cleared before the document gives up its own reference.
        item->m_pDoc = nullptr;
        item->m_hWnd = nullptr;
        item->ExternalRelease();
    }
    m_items.clear();
    if (m_pMap)
        m_pMap->Release();
}

void CDialogDoc::DeleteContents()
{
    // The history goes before the items, since its records describe items that are about to be
    // released.
    m_undo.ClearUndo();
    m_undo.ClearRedo();
    for (CDialogItem* item : m_items) {
        item->m_pDoc = nullptr;
        item->ExternalRelease();
    }
    m_items.clear();
    m_pItems = &m_items;
}

void CDialogDoc::GetGUID(GuidType kind, GUID& guid)
{
    switch (kind) {
    case guidDispatch: guid = IID_IDialog; break;
    case guidClass: guid = CLSID_Dialog; break;
    case guidEvents: guid = IID_IDialogEvents; break;
    default: break;
    }
}

HRESULT CDialogDoc::GetTypeLib(LCID, ITypeLib** lib)
{
    return GetDialogTypeLib(lib);
}

DispatchMap CDialogDoc::eventsMap()
{
    const auto p = [](const char16_t* name, VARTYPE vt) { return DispParam{QString::fromUtf16(name), vt, {}}; };
    // Arguments of this type are passed by reference, so the script can write an answer such as
    // Cancel or RetVal back to the code that fires the event.
    const VARTYPE ref = VT_VARIANT | VT_BYREF;
    DispatchMap m(QStringLiteral("IDialogEvents"), IID_IDialogEvents);
    m.addEvent(QStringLiteral("OnLoad"), dlgOnLoad);
    m.addEvent(QStringLiteral("OnPopup"), dlgOnPopup, {p(u"Command", VT_I4)});
    m.addEvent(QStringLiteral("AfterRecalc"), dlgAfterRecalc);
    m.addEvent(QStringLiteral("BeforeRecalc"), dlgBeforeRecalc, {p(u"Cancel", ref)});
    m.addEvent(QStringLiteral("OnResize"), dlgOnResize, {p(u"Width", VT_I4), p(u"Height", VT_I4)});
    m.addEvent(QStringLiteral("CanClose"), dlgCanClose, {p(u"Cancel", ref)});
    m.addEvent(QStringLiteral("OnHelp"), dlgOnHelp, {p(u"Mode", VT_I2), p(u"Command", VT_I4), p(u"Control", VT_BSTR)});
    m.addEvent(QStringLiteral("OnUser"), dlgOnUser, {p(u"Kind", VT_VARIANT), p(u"Param", VT_VARIANT)});
    m.addEvent(QStringLiteral("OnFnKey"), dlgOnFnKey, {p(u"Code", VT_I2), p(u"Shift", VT_I2)});
    m.addEvent(QStringLiteral("OnWizardNext"), dlgOnWizardNext, {p(u"RetVal", ref)});
    m.addEvent(QStringLiteral("OnWizardBack"), dlgOnWizardBack, {p(u"RetVal", ref)});
    m.addEvent(QStringLiteral("OnSetActive"), dlgOnSetActive);
    m.addEvent(QStringLiteral("OnApply"), dlgOnApply);
    m.addEvent(QStringLiteral("OnKillActive"), dlgOnKillActive, {p(u"Cancel", ref)});
    m.addEvent(QStringLiteral("OnWizardFinish"), dlgOnWizardFinish);
    return m;
}

const DispatchMap& CDialogDoc::dispatchMap()
{
    // Built on the first call and shared from then on; C++ runs the initialisation of a local
    // static once, even with several threads.
    static const DispatchMap map = [] {
        DispatchMap m(QStringLiteral("IDialog"), IID_IDialog);
        m.setDocumentation(DialogString(IDS_DLG_NEW_CAPTION));
        using D = CDialogDoc;
        // The numbers are dispatch ids. A client that has bound to one calls by number, so
        // existing ids must not be reused or renumbered. Arguments marked optional arrive as
        // missing variants, which isMissing recognises.
        DispatchMapBuilder<D>(m)
            .readOnly(u"Application", 1, &D::GetApplication)
            .property(u"Width", 2, &D::GetWidth, &D::SetWidth)
            .property(u"Height", 3, &D::GetHeight, &D::SetHeight)
            .property(u"FontName", 4, &D::GetFontName, &D::SetFontName)
            .property(u"FontSize", 5, &D::GetFontSize, &D::SetFontSize)
            .readOnly(u"Map", 6, &D::GetMap)
            .readOnly(u"TypeName", 7, &D::GetTypeName)
            .property(u"LockRecalc", 8, &D::GetLockRecalc, &D::SetLockRecalc)
            .readOnly(u"CurrentOperation", 9, &D::GetCurrentOperation)
            .property(u"Resizable", 10, &D::GetResizable, &D::SetResizable)
            .property(u"SnapName", 11, &D::GetSnapName, &D::SetSnapName)
            .readOnly(u"PathName", 12, &D::GetPathNameMember)
            .readOnly(u"FileName", 13, &D::GetFileName)
            .property(u"Enabled", 14, &D::GetEnabled, &D::SetEnabled)
            .method(u"DoModal", 15, &D::DoModal)
            .method(u"Unload", 16, &D::Unload, {u"Return"})
            .method(u"ShowPopup", 17, &D::ShowPopup, {u"Menu", u"x", u"y"})
            .optional(2)
            .method(u"Recalc", 18, &D::Recalc)
            .method(u"ResetFocus", 19, &D::ResetFocus)
            .method(u"FireUserEvent", 20, &D::FireUserEvent, {u"Kind", u"Param"})
            .readOnly(u"Control", 21, &D::Control, {u"Name"})
            .property(u"Caption", DISPID(-518), &D::GetCaption, &D::SetCaption)
            .readOnly(u"Parent", 22, &D::GetParent)
            .method(u"SetModified", 23, &D::SetModifiedMember, {u"Modify"})
            .method(u"DeferExec", 24, &D::DeferExec, {u"Command", u"Param"})
            .optional(1);
        return m;
    }();
    return map;
}

// ---- document life ----

BOOL CDialogDoc::OnNewDocument()
{
    if (!CScriptDocument::OnNewDocument())
        return FALSE;
    m_pSummInfo = std::make_unique<CSummInfo>();
    m_pSummInfo->SetAppname(kAppName);
    m_pSummInfo->StartEditTimeCount();
    m_pSummInfo->RecordCreateDate();
    // The base class and the summary information are set up first, then any old items are removed
    // so that the two default buttons start an empty list.
    DeleteContents();
    auto* ok = new CDlgButton;
    ok->m_strCaption = QStringLiteral("OK");
    ok->m_strName = QStringLiteral("cmdOk");
    // In dialog units: both buttons are 50 by 14, with 3 units between this one's bottom at 21 and
    // the next one's top at 24.
    ok->m_rect = {130, 7, 180, 21};
    ok->m_nTabIndex = 0;
    ok->m_nKind = kindButton;
    ok->m_dwStyle |= BS_DEFPUSHBUTTON_;
    auto* cancel = new CDlgButton;
    cancel->m_strCaption = DialogString(IDS_BTN_CANCEL);
    cancel->m_strName = QStringLiteral("cmdCancel");
    cancel->m_rect = {130, 24, 180, 38};
    cancel->m_nTabIndex = 1;
    cancel->m_nKind = kindButton;
    cancel->m_bFlag = true;
    for (CDialogItem* item : {static_cast<CDialogItem*>(ok), static_cast<CDialogItem*>(cancel)}) {
        item->m_pDoc = this;
        // The list order has to agree with the tab indexes 0 and 1 set above.
        m_items.push_back(item);
    }
    m_strScript = DefaultDialogScript();
    return TRUE;
}

BOOL CDialogDoc::OnOpenDocument(const QString& path)
{
    m_pSummInfo = std::make_unique<CSummInfo>();
    m_pSummInfo->StartEditTimeCount();
    m_bPackedCode = false;
    // A path may name a dialog inside a storage file: "forms.dat#Order" opens the dialog "Order"
    // in "forms.dat". The first # is the divider, so the file's own path cannot contain one.
    const qsizetype hash = path.indexOf(u'#');
    if (hash >= 0)
        return OpenStorageFile(path.left(hash), path.mid(hash + 1));
    return CScriptDocument::OnOpenDocument(path);
}

BOOL CDialogDoc::OnSaveDocument(const QString& path)
{
    // The summary is brought up to date before the base class writes the file. The elapsed editing
    // time is added before the count restarts; the other order would lose it.
    if (m_pSummInfo) {
        m_pSummInfo->SetTitle(m_strCaption);
        m_pSummInfo->RecordSaveDate();
        m_pSummInfo->IncrRevNum();
        m_pSummInfo->SetLastAuthor(m_pSummInfo->GetAuthor());
        m_pSummInfo->AddCountToEditTime();
        m_pSummInfo->StartEditTimeCount();
    }
    return CScriptDocument::OnSaveDocument(path);
}

bool CDialogDoc::SaveCopy(const QString& path, bool compiled)
{
    // The copy goes to its own storage; the document keeps its file and its modified state.
    ComPtr<IStorage> own = m_rootStorage;
    const QString ownPath = GetPathName();
    const bool modified = IsModified();
    const bool readOnly = m_bReadOnlyStorage;
    m_bReadOnlyStorage = false;
    // The local pointer keeps the document's storage open while the member is empty. With the
    // member empty and the read-only mark off, the save is not directed at the document's own
    // storage.
    m_rootStorage.reset();
    m_bSaveCompiled = compiled;
    const bool ok = CScriptDocument::OnSaveDocument(path);
    m_bSaveCompiled = false;
    // The document's state is put back whether or not the save succeeded, including the modified
    // mark, which the save may have changed.
    m_rootStorage = own;
    m_bReadOnlyStorage = readOnly;
    SetModifiedFlag(modified);
    (void)ownPath;
    return ok;
}

bool CDialogDoc::SaveCompiledToStorage(IStorage* parent, const QString& name)
{
    // The flag is on only for this one save, so ordinary saves that follow are not compiled.
    m_bSaveCompiled = true;
    const bool ok = SaveStorageFile(parent, name);
    m_bSaveCompiled = false;
    return ok;
}

void CDialogDoc::SetModified(bool modified)
{
    // Changes a script makes during a run do not mark the design as needing a save.
    if (IsRunning())
        return;
    SetModifiedFlag(modified);
}

CDialogRunSite* CDialogDoc::RunSite() const
{
    // A modal run takes precedence over a property sheet page. Null means the dialog is not
    // running, and callers test for it.
    if (m_pRunner)
        return m_pRunner;
    return m_pPageRunner;
}

// ---- the script host's view of the items ----

void* CDialogDoc::GetStartItemPosition(int)
{
    // A position is the item's index plus one stored as a pointer, so that null can mean the end.
    // Three items give the positions 1, 2, 3 and then null.
    return m_items.empty() ? nullptr : reinterpret_cast<void*>(std::uintptr_t(1));
}

HRESULT CDialogDoc::GetNextItemAttr(int, void*& position, ITypeInfo** typeInfo, QString& name, LONG dispIndex)
{
    if (!position)
        return E_INVALIDARG;
    const auto i = reinterpret_cast<std::uintptr_t>(position) - 1;
    // The position moves on before the name is checked, so a caller that gets S_FALSE for an
    // unnamed item can simply continue.
    position = i + 1 < m_items.size() ? reinterpret_cast<void*>(i + 2) : nullptr;
    CDialogItem* item = m_items[i];
    if (item->m_strName.isEmpty())
        return S_FALSE;
    // The index is kept on the item, because FindItemDispID and GetItemDispatch later match
    // against it. They give useful answers only after this walk.
    item->m_nDispIndex = dispIndex;
    name = item->m_strName;
    return item->GetClassTypeInfo(typeInfo);
}

HRESULT CDialogDoc::GetNextItemDispID(int, void*& position, LONG& dispIndex)
{
    if (!position)
        return E_INVALIDARG;
    const auto i = reinterpret_cast<std::uintptr_t>(position) - 1;
    position = i + 1 < m_items.size() ? reinterpret_cast<void*>(i + 2) : nullptr;
    if (m_items[i]->m_strName.isEmpty())
        return S_FALSE;
    dispIndex = m_items[i]->m_nDispIndex;
    return S_OK;
}

BOOL CDialogDoc::FindItemDispID(const QString& name, LONG& dispIndex)
{
    // Names are compared without regard to case, as VBScript does, and unnamed items never match.
    for (CDialogItem* item : m_items)
        if (!item->m_strName.isEmpty() && item->m_strName.compare(name, Qt::CaseInsensitive) == 0) {
            dispIndex = item->m_nDispIndex;
            return TRUE;
        }
    return FALSE;
}

IDispatch* CDialogDoc::GetItemDispatch(LONG dispIndex)
{
    for (CDialogItem* item : m_items)
        if (!item->m_strName.isEmpty() && item->m_nDispIndex == dispIndex)
            return item->GetItemDispatch();
    return nullptr;
}

void CDialogDoc::OnStopScriptError()
{
    // The flag is set before the run is told to close. A modal dialog ends as cancelled; on a page
    // the whole sheet is cancelled.
    m_bScriptStopped = true;
    if (m_pRunner)
        m_pRunner->CloseWithResult(IDCANCEL);
    else if (m_pPageRunner)
        m_pPageRunner->CancelSheet();
}

void CDialogDoc::OnGotoScriptError(const QString&, QPoint point)
{
    // Read before the stop, because stopping ends the run and RunModal then clears m_pRunner.
    const bool modal = m_pRunner != nullptr;
    m_ptError = point;
    OnStopScriptError();
    // Once the run has ended, the program opens at the error.
    if (CFrameWnd* frame = modal ? GetParentFrame() : nullptr)
        frame->PostMessage(WM_COMMAND, ID_DESIGN_GOTO_ERROR, 0);
}

// ---- items ----

CDialogItem* CDialogDoc::CreateItemOfKind(int kind)
{
    // The caller owns the new item. An unknown kind gives null, which InsertItem passes on without
    // touching the list.
    switch (kind) {
    case kindLabel: return new CDlgStatic;
    case kindEdit: return new CDlgEdit;
    case kindButton: return new CDlgButton;
    case kindCheck: return new CDlgCheck;
    case kindRadio: return new CDlgRadio;
    case kindGroupBox: return new CDlgGroupBox;
    case kindListBox: return new CDlgListBox;
    case kindComboBox: return new CDlgComboBox;
    case kindFrame: return new CDlgFrame;
    case kindDate: return new CDlgDate;
    case kindMeter: return new CDlgMeter;
    case kindPicture: return new CDlgPicture;
    case kindListView: return new CDlgList;
    case kindTree: return new CDlgTree;
    case kindGrid: return new CDlgGrid;
    case kindSelector: return new CDlgSelector;
    case kindTab: return new CDlgTab;
    case kindActiveX: return new CDlgActiveX;
    default: return nullptr;
    }
}

CDialogItem* CDialogDoc::InsertItem(int kind, const DlgRect& rect)
{
    GUID control{};
    // A hosted control is chosen first; cancelling inserts nothing.
    if (kind == kindActiveX && !ChooseInsertedControl(control))
        return nullptr;
    CDialogItem* item = CreateItemOfKind(kind);
    if (!item)
        return nullptr;
    // Provisional: the item goes to the start of the list below, and renumbering then gives it
    // index 0.
    item->m_nTabIndex = int(m_items.size());
    item->m_nKind = kind;
    item->m_pDoc = this;
    item->m_rect = rect;
    // A rectangle dragged up or to the left has its edges swapped, so it is put in order before
    // the size limits are applied.
    item->m_rect.normalize();
    item->ApplySizeConstraints();
    if (kind == kindActiveX && !item->SetControlClass(control)) {
        // The item has not entered the list yet, so undoing the creation means only cutting its
        // link to the document and releasing it.
        item->m_pDoc = nullptr;
        item->ExternalRelease();
        return nullptr;
    }
    // Looked up before the item joins the list; otherwise a new tab strip could be found as its
    // own container.
    const QString key = GetPageKeyAt(item->m_rect);
    if (!key.isEmpty())
        item->m_strParentTab = key;
    // A new item sits at the back, under the items already there, and so first in the tab order:
    // the numbers follow the list.
    m_items.insert(m_items.begin(), item);
    RenumberTabOrder();
    m_undo.RecordItem(CDialogUndo::Insert, item);
    SetModified(true);
    NotifyViews(HintSelect, item);
    return item;
}

QString CDialogDoc::GetPageKeyAt(const DlgRect& rect) const
{
    // The rectangle must lie wholly inside the container. The search runs from back to front, so
    // with nested containers the rearmost one decides.
    for (CDialogItem* item : m_items)
        if ((item->GetDesignFlags() & DF_CONTAINER) && item->m_rect.contains(rect))
            return item->GetPageKey();
    return QString();
}

void CDialogDoc::NotifyViews(LPARAM hint, CDialogItem* item)
{
    // The item travels to the views through a member, since the update call carries only the hint.
    // The old value is restored afterwards, so a notification sent from within another does not
    // disturb the outer one.
    CDialogItem* previous = m_pHintItem;
    m_pHintItem = item;
    UpdateAllViews(nullptr, hint);
    m_pHintItem = previous;
}

CDialogItem* CDialogDoc::RestoreItem(const CDialogItem& snapshot)
{
    // Items are matched by their GUID, so a snapshot finds its item after moves and renaming. The
    // result is a copy of the state before the restore, which passes to the caller, or null if the
    // item is no longer in the document.
    CDialogItem* item = FindItemById(snapshot.m_guid);
    if (!item)
        return nullptr;
    CDialogItem* before = item->Clone();
    item->CopyFrom(snapshot);
    // The snapshot may come from another document (a clone keeps its owner).
    item->m_pDoc = this;
    item->OnRectChanged();
    return before;
}

void CDialogDoc::RenumberTabOrder()
{
    // Restores the rule that an item's tab index equals its position in the list, on which
    // SetTabPosition and the designer's front and back commands rely.
    for (size_t i = 0; i < m_items.size(); ++i)
        m_items[i]->m_nTabIndex = int(i);
}

void CDialogDoc::SetTabPosition(CDialogItem* item, int n)
{
    if (m_items.empty())
        return;
    // A position past the end means the last place.
    n = std::min(n, int(m_items.size()) - 1);
    if (n == item->m_nTabIndex)
        return;
    auto it = std::find(m_items.begin(), m_items.end(), item);
    if (it == m_items.end())
        return;
    m_items.erase(it);
    // The others are numbered in list order, skipping n; the item goes before the first above n.
    int number = 0;
    // Moving A to position 2 in A B C D leaves B C D. B takes 0, C takes 1, number 2 is skipped,
    // and D would get 3, so A goes before D: B C A D. If no number passes n, the item goes to the
    // end.
    auto place = m_items.end();
    for (auto i = m_items.begin(); i != m_items.end(); ++i) {
        if (number == n)
            ++number;
        if (number > n) {
            place = i;
            break;
        }
        ++number;
    }
    m_items.insert(place, item);
    RenumberTabOrder();
    SetModified(true);
}

CDialogItem* CDialogDoc::FindItemById(const GUID& guid) const
{
    for (CDialogItem* item : m_items)
        if (item->m_guid == guid)
            return item;
    return nullptr;
}

CDialogItem* CDialogDoc::FindItemByRect(const DlgRect& rect) const
{
    for (CDialogItem* item : m_items)
        if (item->m_rect == rect)
            return item;
    return nullptr;
}

CDialogItem* CDialogDoc::FindItemByName(const QString& name) const
{
    // Without this test an empty name would match the first unnamed item.
    if (name.isEmpty())
        return nullptr;
    for (CDialogItem* item : m_items)
        if (item->m_strName.compare(name, Qt::CaseInsensitive) == 0)
            return item;
    return nullptr;
}

CDialogItem* CDialogDoc::ItemAt(QPoint p) const
{
    const auto inside = [&](const DlgRect& r) {
        return p.x() >= r.left && p.x() < r.right && p.y() >= r.top && p.y() < r.bottom;
    };
    // Searched from the end, because the last item is in front and should take the click. Items on
    // a hidden tab page are passed over.
    for (auto it = m_items.rbegin(); it != m_items.rend(); ++it) {
        CDialogItem* item = *it;
        if (item->m_dwItemFlags & IF_PAGE_HIDDEN)
            continue;
        const DWORD flags = item->GetDesignFlags();
        const DlgRect& r = item->m_rect;
        if (!inside(r))
            continue;
        // Such an item is hit only within 5 units of its edge. With edges at 10 and 110, x = 12
        // hits it, while x = 50 falls through to whatever lies behind, provided y is away from the
        // border too.
        if (flags & DF_BORDER_ONLY) {
            const DlgRect in{r.left + 5, r.top + 5, r.right - 5, r.bottom - 5};
            if (!inside(in))
                return item;
        } else if (!(flags & DF_CONTAINER)) {
            return item;
        } else {
            // A container is hit only in its border band, whose sides can differ in width. A point
            // in its interior goes on to the items behind it.
            const QMargins band = item->GetBorderBand();
            const DlgRect in{r.left + band.left(), r.top + band.top(), r.right - band.right(), r.bottom - band.bottom()};
            if (!inside(in))
                return item;
        }
    }
    return nullptr;
}

void CDialogDoc::DetachItem(CDialogItem* item)
{
    // Only takes the pointer out of the list: the reference is not released and the others are not
    // renumbered. Both are left to the caller.
    m_items.erase(std::remove(m_items.begin(), m_items.end(), item), m_items.end());
    SetModified(true);
}

void CDialogDoc::AttachItem(CDialogItem* item)
{
    // The item joins at the front of the stacking order. Its tab index is not set here, so the
    // caller has to renumber.
    m_items.push_back(item);
    item->m_pDoc = this;
    SetModified(true);
}

void CDialogDoc::BringToFront(CDialogItem* item)
{
    // Detaching does not release the item, so the same pointer can go straight back in at its new
    // place.
    DetachItem(item);
    m_items.push_back(item);
    RenumberTabOrder();
}

void CDialogDoc::SendToBack(CDialogItem* item)
{
    DetachItem(item);
    m_items.insert(m_items.begin(), item);
    RenumberTabOrder();
}

DlgRect CDialogDoc::GetItemsBounds() const
{
    // With no items there is no first rectangle to start from, so an empty one is returned.
    if (m_items.empty())
        return {};
    DlgRect b = m_items.front()->m_rect;
    for (CDialogItem* item : m_items) {
        b.left = std::min(b.left, item->m_rect.left);
        b.top = std::min(b.top, item->m_rect.top);
        b.right = std::max(b.right, item->m_rect.right);
        b.bottom = std::max(b.bottom, item->m_rect.bottom);
    }
    return b;
}

bool CDialogDoc::OffsetItems(int dx, int dy)
{
    // The result tells the caller whether anything moved. No undo is recorded here; AutoSize does
    // that before it calls.
    if (dx == 0 && dy == 0)
        return false;
    for (CDialogItem* item : m_items) {
        item->m_rect.offset(dx, dy);
        item->OnRectChanged();
    }
    SetModified(true);
    return true;
}

void CDialogDoc::AutoSize()
{
    if (m_items.empty() || (m_nFlags & DOC_LOCKED))
        return;
    const DlgRect b = GetItemsBounds();
    // The items are moved to leave a margin of 5 on each side. Bounds of 12 to 112 across and 20
    // to 80 down give dx = -7, dy = -15 and a dialog of 110 by 70.
    const int dx = 5 - b.left, dy = 5 - b.top;
    // Recorded before the size or any item changes, and dropped again below if neither did.
    m_undo.RecordAutoSize(dx, dy, this);
    const QSize size(b.width() + 10, b.height() + 10);
    bool changed = false;
    if (size != m_size) {
        m_size = size;
        SetModified(true);
        changed = true;
    }
    // The call stands to the left of || on purpose: after a size change, the other order would
    // skip it and leave the items unmoved.
    changed = OffsetItems(dx, dy) || changed;
    if (!changed)
        m_undo.DiscardLast();
    UpdateAllViews(nullptr, HintSize);
}

void CDialogDoc::UncheckGroupRadios(CDialogItem* radio)
{
    const DlgRect& r = radio->m_rect;
    CDialogItem* box = nullptr;
    // A group is the set of radios inside one border-only item. The first such item in the list
    // that wholly contains the radio is used.
    for (CDialogItem* item : m_items)
        if ((item->GetDesignFlags() & DF_BORDER_ONLY) && item->m_rect.contains(r)) {
            box = item;
            break;
        }
    // A radio outside every group box belongs to no group.
    if (!box)
        return;
    for (CDialogItem* item : m_items) {
        if (item == radio || !item->IsKindOf(RUNTIME_CLASS(CDlgRadio)) || !box->m_rect.contains(item->m_rect))
            continue;
        // The cast gives null for an item that has no window, so only live buttons are changed.
        if (auto* b = qobject_cast<QAbstractButton*>(item->m_hWnd))
            b->setChecked(false);
    }
}

void CDialogDoc::ClearParentTab(const QString* key)
{
    // A null key clears every item. The hidden mark goes along with the key; otherwise an item
    // that belongs to no page would stay out of reach for ItemAt.
    for (CDialogItem* item : m_items)
        if (!key || item->m_strParentTab == *key) {
            item->m_strParentTab.clear();
            item->m_dwItemFlags &= ~IF_PAGE_HIDDEN;
        }
}

void CDialogDoc::ShowTabPage(const QString& key, bool shown)
{
    for (CDialogItem* item : m_items)
        if (item->m_strParentTab == key)
            item->SetShownOnPage(shown);
}

void CDialogDoc::InitTabPages()
{
    for (CDialogItem* item : m_items)
        item->ApplyInitialPages();
}

bool CDialogDoc::HasActiveXItem() const
{
    return std::any_of(m_items.begin(), m_items.end(),
                       [](CDialogItem* item) { return item->GetDesignFlags() & DF_ACTIVEX; });
}

void CDialogDoc::ClearExclusiveFlags(int which)
{
    for (CDialogItem* item : m_items)
        item->ClearExclusiveFlag(which);
}

void CDialogDoc::SetParams(const FORM_PARAMS_INFO& params)
{
    m_params = params;
    if (!m_pMap)
        return;
    // Scripts read the caller's values as Map(1) ... Map(5).
    const LONG values[5] = {LONG(params.DocumentID), LONG(params.FolderID), LONG(params.TemplateID),
                            LONG(params.ElemType), LONG(params.ElemRef)};
    // The second argument stops the driver from releasing the map, whose reference belongs to the
    // document.
    COleDispatchDriver map(m_pMap, false);
    static const BYTE types[] = VTS_BSTR VTS_I4;
    // The key is the number as text, matching the string and long argument types above. The
    // temporary string lives until the call has returned, so the pointer from utf16() stays good
    // for its duration.
    for (int i = 0; i < 5; ++i)
        map.InvokeHelper(1, DISPATCH_METHOD, VT_EMPTY, nullptr, types, QString::number(i + 1).utf16(), values[i]);
}

QFont CDialogDoc::GetFont() const
{
    DialogTemplate t;
    // A Windows face name holds at most 31 characters plus the terminator.
    t.fontFace = m_strFontName.left(31);
    t.pointSize = m_nFontSize;
    return AfxDialogFont(t);
}

QRect CDialogDoc::DialogToPixels(const DlgRect& rect) const
{
    if (CDialogRunSite* site = RunSite())
        return site->DialogToPixels(rect);
    // Outside a run one dialog unit counts as one pixel and the numbers pass through unchanged.
    return QRect(rect.left, rect.top, rect.width(), rect.height());
}

DlgRect CDialogDoc::PixelsToDialog(const QRect& rect) const
{
    if (CDialogRunSite* site = RunSite())
        return site->PixelsToDialog(rect);
    // Right and bottom are built from the size, since QRect::right() is one less than the
    // exclusive edge. A rectangle from 10 to 30 thus comes back as 10 to 30, not 10 to 29.
    return {rect.left(), rect.top(), rect.left() + rect.width(), rect.top() + rect.height()};
}

void CDialogDoc::SetRunToolTip(CDialogItem* item, const QString& text)
{
    if (CDialogRunSite* site = RunSite())
        site->UpdateItemToolTip(item, text);
}

int CDialogDoc::RunModal()
{
    CDialogRunner runner;
    runner.m_pDoc = this;
    // The runner lives on the stack and the pointer is set only while it runs. It must be cleared
    // before returning, because much of this class takes a non-null m_pRunner as the sign of a
    // live dialog.
    m_pRunner = &runner;
    const int result = runner.DoModal();
    m_pRunner = nullptr;
    return result;
}

void CDialogDoc::OnDetachWindows()
{
    for (CDialogItem* item : m_items) {
        // The window pointer is emptied first, so the item's own handler cannot reach a window
        // that is going away.
        item->m_hWnd = nullptr;
        item->OnDetachWindow();
    }
}

void CDialogDoc::DoRecalc()
{
    if (m_nFlags & DOC_LOCK_RECALC)
        return;
    // The script gets this variant by reference and may leave any type in it, so it is converted
    // back to a Boolean. A value that cannot be converted does not cancel.
    COleVariant cancel;
    cancel.vt = VT_BOOL;
    cancel.boolVal = VARIANT_FALSE;
    FireEvent(dlgBeforeRecalc, {DispRef(&cancel)});
    if (SUCCEEDED(VariantChangeType(&cancel, &cancel, 0, VT_BOOL)) && cancel.boolVal != VARIANT_FALSE)
        return;
    // The first item that reports failure ends the recalculation, and AfterRecalc is then not
    // fired.
    for (CDialogItem* item : m_items)
        if (!item->Recalc())
            return;
    FireEvent(dlgAfterRecalc);
}

void CDialogDoc::RunDeferred()
{
    // Calls queued by these procedures join the same pass.
    for (size_t i = 0; i < m_deferred.size(); ++i) {
        // Both values are copied out, because the procedure may call DeferExec, and a growing
        // queue can move its elements.
        const QString command = m_deferred[i].first;
        COleVariant param = m_deferred[i].second;
        if (isMissing(param))
            InvokeMethod(command, nullptr, 0);
        else
            InvokeMethod(command, &param, 1);
    }
    // Cleared only at the end: while the queue is not empty, DeferExec starts no second timer.
    m_deferred.clear();
}

// ---- the automation interface ----

IDispatch* CDialogDoc::GetApplication()
{
    // The program's application object (CreateDialog, Workarea ...), not the scripts' global one.
    CWinApp* app = AfxGetApp();
    // The reference added here passes to the caller, who releases it.
    return app && app->IsAutomationEnabled() ? app->GetIDispatch(true) : nullptr;
}

LONG CDialogDoc::GetWidth()
{
    // During a modal run the live window is measured, so a user's resizing shows in the result. In
    // the designer and on a sheet page the designed size is returned.
    if (m_pRunner && m_pRunner->m_hWnd)
        return m_pRunner->PixelsToDialogUnits(m_pRunner->m_hWnd->size()).width();
    return m_size.width();
}

LONG CDialogDoc::GetHeight()
{
    if (m_pRunner && m_pRunner->m_hWnd)
        return m_pRunner->PixelsToDialogUnits(m_pRunner->m_hWnd->size()).height();
    return m_size.height();
}

void CDialogDoc::SetWidth(LONG value)
{
    if (m_pRunner && m_pRunner->m_hWnd) {
        // Only the width matters in this conversion, so the height is given as 0; the window keeps
        // its current height. The designed size is left alone and no undo is recorded.
        const int width = m_pRunner->DialogUnitsToPixels(QSize(int(value), 0)).width();
        m_pRunner->ResizeClient(QSize(width, m_pRunner->m_hWnd->height()));
        return;
    }
    // A page cannot choose its own size within a sheet, so the call ends with an error.
    if (m_pPageRunner)
        ThrowDialogError(DLG_E_PAGE_MODE);
    if (value == m_size.width())
        return;
    // An unchanged value has already returned, so each record stands for a real change, and it is
    // taken while the old size is still in place.
    m_undo.RecordDialog(CDialogUndo::Size, this);
    m_size.setWidth(int(value));
    UpdateAllViews(nullptr, HintSize);
    SetModified(true);
}

void CDialogDoc::SetHeight(LONG value)
{
    if (m_pRunner && m_pRunner->m_hWnd) {
        const int height = m_pRunner->DialogUnitsToPixels(QSize(0, int(value))).height();
        m_pRunner->ResizeClient(QSize(m_pRunner->m_hWnd->width(), height));
        return;
    }
    if (m_pPageRunner)
        ThrowDialogError(DLG_E_PAGE_MODE);
    if (value == m_size.height())
        return;
    m_undo.RecordDialog(CDialogUndo::Size, this);
    m_size.setHeight(int(value));
    UpdateAllViews(nullptr, HintSize);
    SetModified(true);
}

void CDialogDoc::SetFontName(const QString& name)
{
    // The font can be set only in the designer; a running dialog refuses it with an error.
    if (IsRunning())
        ThrowDialogError(DLG_E_RUNTIME_SET);
    if (name == m_strFontName)
        return;
    m_undo.RecordDialog(CDialogUndo::Font, this);
    m_strFontName = name;
    UpdateAllViews(nullptr, HintFont);
    SetModified(true);
}

void CDialogDoc::SetFontSize(LONG size)
{
    if (IsRunning())
        ThrowDialogError(DLG_E_RUNTIME_SET);
    if (size == m_nFontSize)
        return;
    m_undo.RecordDialog(CDialogUndo::Font, this);
    m_nFontSize = int(size);
    UpdateAllViews(nullptr, HintFont);
    SetModified(true);
}

IDispatch* CDialogDoc::GetMap()
{
    // The caller of an automation property releases what it receives, so a reference is added to
    // keep the document's own intact.
    if (m_pMap)
        m_pMap->AddRef();
    return m_pMap;
}

void CDialogDoc::SetLockRecalc(bool on)
{
    if (on == GetLockRecalc())
        return;
    // The exclusive or flips the bit, which gives the wanted state only because equal values have
    // returned above. SetResizable works the same way.
    m_nFlags ^= DOC_LOCK_RECALC;
    SetModified(true);
}

IDispatch* CDialogDoc::GetCurrentOperation()
{
    CWnd* main = AfxGetMainWnd();
    if (!main)
        return nullptr;
    // The main window answers with the object itself, carried in the message result. The message
    // is sent, not posted, so the pointer to m_params is used while it is valid and the answer is
    // at hand.
    return reinterpret_cast<IDispatch*>(
        main->SendMessage(WM_ZEM_CURRENTOPERATION, 0, reinterpret_cast<LPARAM>(&m_params)));
}

void CDialogDoc::SetResizable(bool on)
{
    if (IsRunning())
        ThrowDialogError(DLG_E_RUNTIME_SET);
    if (on == GetResizable())
        return;
    m_nFlags ^= DOC_RESIZABLE;
    SetModified(true);
}

void CDialogDoc::SetSnapName(const QString& name)
{
    if (name == m_strSnapName)
        return;
    m_strSnapName = name;
    SetModified(true);
}

QString CDialogDoc::GetFileName()
{
    return QFileInfo(GetPathName()).fileName();
}

void CDialogDoc::SetEnabled(bool on)
{
    // In a run, the windows that exist are switched at once. The flag is kept in either case, and
    // the document is not marked as modified.
    if (IsRunning())
        for (CDialogItem* item : m_items)
            if (item->m_hWnd)
                item->m_hWnd->setEnabled(on);
    if (on)
        m_nFlags &= ~DOC_DISABLED;
    else
        m_nFlags |= DOC_DISABLED;
}

LONG CDialogDoc::DoModal()
{
    // RunModal keeps a single runner pointer, so a second run inside the first would overwrite it
    // and clear it too early.
    if (IsRunning())
        ThrowDialogError(DLG_E_ALREADY_RUNNING);
    return RunModal();
}

LONG CDialogDoc::Unload(LONG result)
{
    if (m_pRunner) {
        // A modal run accepts only these two results, while a sheet is given any value. When
        // nothing is running the call has no effect.
        if (result != IDOK && result != IDCANCEL)
            ThrowDialogError(DLG_E_BAD_ARGUMENT);
        m_pRunner->CloseWithResult(int(result));
    } else if (m_pPageRunner) {
        m_pPageRunner->EndSheetAfterPending(int(result));
    }
    return 0;
}

void CDialogDoc::ShowPopup(const QString& menu, const COleVariant& xArg, const COleVariant& yArg)
{
    CDialogRunSite* site = RunSite();
    if (!site)
        return;
    const auto coordinate = [](const COleVariant& v) -> int {
        // An omitted coordinate becomes -1, so a script that passes -1 gets the same result.
        if (isMissing(v))
            return -1;
        COleVariant n;
        if (FAILED(VariantChangeType(&n, const_cast<COleVariant*>(&v), 0, VT_I4)))
            ThrowDialogError(DLG_E_BAD_ARGUMENT);
        return int(n.lVal);
    };
    int x = coordinate(xArg), y = coordinate(yArg);
    CWnd* window = site->RunWindow();
    if ((x != -1 || y != -1) && window && window->m_hWnd) {
        // A point is converted as a rectangle of no size. If one coordinate is given, both are
        // converted, but an omitted one goes back to -1: x = 10 without y gives a screen x and y =
        // -1.
        const QRect r = site->DialogToPixels({x, y, x, y});
        const QPoint global = window->m_hWnd->mapToGlobal(r.topLeft());
        x = x == -1 ? -1 : global.x();
        y = y == -1 ? -1 : global.y();
    }
    CBMenu popup(menu, ID_DLG_POPUP_FIRST);
    try {
        popup.Create();
        popup.Track(window, QPoint(x, y));
    } catch (const CBMenu::Error& e) {
        // The menu's C++ exception is turned into a dialog error for the calling script, with code
        // 3 kept apart from the other failures.
        ThrowDialogError(e.code == 3 ? DLG_E_MENU_VALUE : DLG_E_MENU_CREATE);
    }
}

void CDialogDoc::ResetFocus()
{
    if (!IsRunning())
        return;
    if (QWidget* focus = QApplication::focusWidget())
        focus->clearFocus();
}

void CDialogDoc::FireUserEvent(const COleVariant& kind, const COleVariant& param)
{
    FireEvent(dlgOnUser, {kind, param});
}

IDispatch* CDialogDoc::Control(const QString& name)
{
    // An unknown or empty name gives null, not an error.
    CDialogItem* item = FindItemByName(name);
    return item ? item->GetItemDispatch() : nullptr;
}

QString CDialogDoc::GetCaption()
{
    if (m_pRunner && m_pRunner->m_hWnd)
        return m_pRunner->GetWindowText();
    return m_strCaption;
}

void CDialogDoc::SetCaption(const QString& caption)
{
    // In a run only the window's title changes and the designed caption keeps its value. On a
    // sheet page the call is ignored.
    if (m_pRunner && m_pRunner->m_hWnd) {
        m_pRunner->SetWindowText(caption);
        return;
    }
    if (m_pPageRunner)
        return;
    m_undo.RecordDialog(CDialogUndo::Caption, this);
    if (caption == m_strCaption)
        return;
    m_strCaption = caption;
    SetModified(true);
    UpdateAllViews(nullptr, HintRedraw);
}

IDispatch* CDialogDoc::GetParent()
{
    return m_pParent ? m_pParent->GetIDispatch(true) : nullptr;
}

void CDialogDoc::SetModifiedMember(bool modified)
{
    // Unlike SetModified, this concerns only the state of a page in a running sheet; the
    // document's own modified mark is not touched.
    if (m_pPageRunner)
        m_pPageRunner->SetModified(modified);
}

void CDialogDoc::DeferExec(const QString& command, const VARIANT& param)
{
    COleVariant value;
    // A script variable can arrive as a reference to a variant. Its value is copied now, since the
    // variable may have changed or gone by the time the call runs.
    if (param.vt == (VT_BYREF | VT_VARIANT) && param.pvarVal)
        value = COleVariant(*param.pvarVal);
    else
        value = COleVariant(param);
    m_deferred.emplace_back(command, value);
    if (m_deferred.size() > 1)
        return; // a pass is already on its way
    // The calls run once the current event has returned, on the user-interface thread.
    std::weak_ptr<bool> alive = m_alive;
    // The timer is tied to the application, not the document, so it can fire after the document
    // has been destroyed. The weak pointer and the flag are checked before the document is
    // touched.
    QTimer::singleShot(0, qApp, [this, alive] {
        if (auto a = alive.lock(); a && *a)
            RunDeferred();
    });
}
