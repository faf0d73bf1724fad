/*
 * Shows the attachments of the selected element as rows and carries out the commands on them.
 * Reload reads the records from the database into m_elems, adds what each file on disk says of
 * itself, and builds rows whose key is the attachment's id; sorting, searching, icons and commands
 * find their way back from that key through Elem. The commands write to the database first and
 * change m_elems and the rows once the write has succeeded, so the three stay in step. The free
 * functions turn a stored path into a full one, describe the file, and pick the opener by the
 * path's last three letters.
 */
#include "program/documents/extlistctrl.h"

#include "base/foundation/commandids.h"
#include "base/foundation/datetext.h"
#include "base/foundation/elementtype.h"
#include "base/script/scriptrunner.h"
#include "base/scripteditor/vbeditmanager.h"
#include "base/storage/redirect.h"
#include "base/controls/smallctrls.h"
#include "base/ui/appdata.h"
#include "base/ui/controls.h"
#include "base/web/htmlview.h"
#include "data/access/acl.h"
#include "data/access/accessmessages.h"
#include "dialogs/dialogmanager.h"
#include "outside/forms/formmanager.h"
#include "platform/core/context.h"
#include "platform/ui/modal.h"
#include "platform/ui/resources.h"
#include "program/documents/doclistload.h"
#include "program/documents/externalpage.h"
#include "program/shell/columns.h"
#include "program/shell/ids.h"
#include "program/shell/node.h"
#include "program/shell/workarea.h"
#include "program/workview/updatehint.h"
#include "sheets/sheetmanager.h"
#include "program/shell/repelems.h"

#include <QCollator>
#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QFileInfo>
#include <QTreeView>
#include <QUrl>

namespace {

// The icons of the attachments' files, large and small, for all the lists: 0 a file without an
// icon of its own, then the program's own kinds (a form, a user dialog, a sheet, a module) at the
// places the shell-icon look-up gives them, then the desktop's icons as kinds are met.
struct AttachmentIcons {
    CHashedImageList lists;
};

// Fills the two lists on first use, when the small one is still empty. Both get their pictures in
// the same order, so one index means the same picture in either size.
CHashedImageList& attachmentIcons()
{
    CHashedImageList& icons = zemState<AttachmentIcons>().lists;
    if (icons.second.GetImageCount() == 0) {
        icons.first.Create(32, 32);
        icons.second.Create(16, 16);
        CImageList& system = extGetAppData()->GetSys16ImageList();
        // The position in this sequence becomes the icon's index, 0 to 4, so picture 3 is added
        // twice on purpose: once at 0 for a document and once at 3 for a sheet. Dropping the
        // repeat would shift the module's icon from 4 to 3.
        for (int image : {3, 4, 3, 9, 5}) { // document, form, dialog, sheet, module
            const QPixmap small = system.GetImage(image);
            icons.first.Add(small.scaled(32, 32));
            icons.second.Add(small);
        }
    }
    return icons;
}

// The order is also that of the texts in makeRow, and SearchedTexts and CompareElems name columns
// by these values; a new column has to be placed in all of them.
enum Column { ColIcon, ColName, ColMemo, ColPath, ColSize, ColDate };
// Added to the element kind of a shared attachment: kind 7 is stored as 107 when shared. The
// comparisons with it elsewhere rely on plain kinds staying below 100.
constexpr long kShared = 100;
constexpr DWORD kRightAdd = 0x10, kRightEdit = 0x2;

// Takes the last three characters, not the part after the dot: "Plan.ZFM" gives "zfm", but
// "page.html" gives "tml" and so does not match "htm".
QString ending(const QString& path)
{
    return path.right(3).toLower();
}

// The default opener hands the file to the desktop as a local-file URL, so characters in the name
// are not read as part of a web address. Its false result leads to the "no application" message.
struct AttachmentShellOpener {
    std::function<bool(const QString& fullPath)> open = [](const QString& fullPath) {
        return QDesktopServices::openUrl(QUrl::fromLocalFile(fullPath));
    };
};

} // namespace

// Returns a reference to the stored function, so assigning to the result replaces the opener for
// later calls in the same context.
std::function<bool(const QString& fullPath)>& ShellOpenHook()
{
    return zemState<AttachmentShellOpener>().open;
}

// The limit itself still counts as KB: 1536 bytes give "1.5 KB", 1048576 give "1024.0 KB", and
// 1048577 give "1.0 MB".
QString ExternalSizeText(qint64 size)
{
    if (size <= 1048576)
        return QString::asprintf("%.1f KB", double(size) / 1024.0);
    return QString::asprintf("%.1f MB", double(size) / 1048576.0);
}

// Asks the redirection first and falls back to the path itself when that is absolute. A relative
// name that is not found gives an empty string. The fallback does not look at the disk, so a
// non-empty result may still name a missing file and callers have to test for it.
QString ResolveExternalPath(const QString& path)
{
    if (path.isEmpty())
        return QString();
    CRedirect redirect;
    QString full;
    if (redirect.GetFullName(path, full, false) && !full.isEmpty())
        return full;
    return QFileInfo(path).isAbsolute() ? path : QString();
}

void RefreshExternalFileInfo(CExternalElem& elem)
{
    // Everything is reset first, so an element refreshed after its path has changed keeps nothing
    // of the former file on the early returns below.
    elem.size = 0;
    elem.modified = COleDateTime();
    elem.modified.SetStatus(COleDateTime::null);
    elem.sizeText.clear();
    elem.dateText.clear();
    if (elem.path.isEmpty())
        return;
    elem.sizeText = elem.dateText = QStringLiteral("???");
    const QFileInfo info(ResolveExternalPath(elem.path));
    if (info.filePath().isEmpty() || !info.isFile() || !info.isReadable())
        return;
    elem.size = info.size();
    elem.sizeText = ExternalSizeText(elem.size);
    // The date is taken apart in local time because COleDateTime holds plain calendar fields
    // without a time zone; fractions of a second are dropped.
    const QDateTime when = info.lastModified().toLocalTime();
    elem.modified = COleDateTime(when.date().year(), when.date().month(), when.date().day(), when.time().hour(),
                                 when.time().minute(), when.time().second());
    elem.dateText = extFormatDateTime(elem.modified);
}

// The program's own endings are tried first and receive the path as stored; only the desktop
// branch at the end resolves it here and checks that the file exists.
void OpenExternalFile(const QString& path)
{
    if (path.isEmpty()) {
        AfxMessageBox(IDS_NO_FILE_NAME, MB_OK | MB_ICONWARNING);
        return;
    }
    const QString end = ending(path);
    if (end == QLatin1String("zfm") || end == QLatin1String("zfc")) {
        extGetFormManager()->OpenForm(path, false, true);
        return;
    }
    if (end == QLatin1String("zdg") || end == QLatin1String("zdc")) {
        extGetDialogManager()->RunDialog(path);
        return;
    }
    // Sheets, script modules and pages are the program's own: its managers open them.
    if (end == QLatin1String("zsh") || end == QLatin1String("zsc")) {
        extGetSheetManager()->OpenSheet(path, 0, 1);
        return;
    }
    if (end == QLatin1String("zvb") || end == QLatin1String("zvc")) {
        extRunScriptFile(path);
        return;
    }
    if (end == QLatin1String("htm")) {
        extGetHtmlManager()->Navigate(path, TRUE);
        return;
    }
    // Everything else goes to the desktop, and only as a file that exists: the stored text never
    // reaches a shell or a command line.
    const QString full = ResolveExternalPath(path);
    // The isFile test also turns away folders and absolute paths whose file is gone, which
    // ResolveExternalPath lets through.
    if (full.isEmpty() || !QFileInfo(full).isFile()) {
        AfxMessageBox(CResources::LoadString(IDS_SHELL_NOT_FOUND).arg(path), MB_OK | MB_ICONERROR, IDS_SHELL_NOT_FOUND);
        return;
    }
    if (!ShellOpenHook()(QFileInfo(full).absoluteFilePath()))
        AfxMessageBox(CResources::LoadString(IDS_SHELL_NO_APPLICATION).arg(end), MB_OK | MB_ICONERROR,
                      IDS_SHELL_NO_APPLICATION);
}

// ---- the list ----------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CExtListCtrl, CElemListCtrl)
ON_COMMAND(ID_ATTACH_ADD, OnAdd)
ON_COMMAND(ID_ATTACH_OPEN, OnOpen)
ON_COMMAND(ID_ATTACH_OPEN2, OnOpen)
ON_COMMAND(ID_ATTACH_EDIT, OnEdit)
ON_COMMAND(ID_ATTACH_DELETE, OnDelete)
ON_COMMAND(ID_EDIT_CLEAR, OnDelete)
ON_COMMAND(ID_ATTACH_SHARE, OnShare)
ON_COMMAND(ID_EDIT_CUT, OnCut)
ON_COMMAND(ID_EDIT_COPY, OnCopy)
ON_COMMAND(ID_EDIT_PASTE, OnPaste)
ON_COMMAND(ID_REFRESH, OnReload)
ON_COMMAND(ID_PROPERTIES, OnProperties)
ON_UPDATE_COMMAND_UI(ID_PROPERTIES, OnUpdateOne)
ON_UPDATE_COMMAND_UI(ID_ATTACH_ADD, OnUpdateAdd)
ON_UPDATE_COMMAND_UI(ID_ATTACH_OPEN, OnUpdateOne)
ON_UPDATE_COMMAND_UI(ID_ATTACH_OPEN2, OnUpdateOne)
ON_UPDATE_COMMAND_UI(ID_ATTACH_EDIT, OnUpdateEdit)
ON_UPDATE_COMMAND_UI(ID_ATTACH_DELETE, OnUpdateSome)
ON_UPDATE_COMMAND_UI(ID_EDIT_CLEAR, OnUpdateSome)
ON_UPDATE_COMMAND_UI(ID_ATTACH_SHARE, OnUpdateShare)
ON_UPDATE_COMMAND_UI(ID_EDIT_CUT, OnUpdateSome)
ON_UPDATE_COMMAND_UI(ID_EDIT_COPY, OnUpdateSome)
ON_UPDATE_COMMAND_UI(ID_EDIT_PASTE, OnUpdatePaste)
END_MESSAGE_MAP()

CExtListCtrl::CExtListCtrl(QWidget* parent)
    : CElemListCtrl(parent,
                    {AttachedFilesColumns(), QStringLiteral("ExtColWidths"), QStringLiteral("ExtListOrder"),
                     QColor(240, 255, 240)},
                    -1)
{
    // Attachments are dragged onto other elements of the tree.
    Model()->dragMime = QStringLiteral("application/x-zemvik-attachments");
    ReportView()->setDragEnabled(true);
    ReportView()->setDragDropMode(QAbstractItemView::DragOnly);
    // Looks the element up at drawing time, because the row holds an image index but not whether
    // the attachment is shared. A row whose element is no longer in m_elems gets the plain icon.
    Model()->decorationOf = [this](const CListModel::Row& row) {
        const CExternalElem* elem = Elem(long(row.key));
        const QIcon icon = attachmentIcons().second.ExtractIcon(row.image);
        // Shared by the whole kind: the shortcut's mark over the file's picture.
        return elem && elem->kind >= kShared ? WithSharedMark(icon) : icon;
    };
}

// Searches m_elems from the start and returns a pointer into it, or null for an unknown id. The
// pointer does not outlive a change to the vector, so it must not be kept across an add, a delete
// or a Reload.
const CExternalElem* CExtListCtrl::Elem(long id) const
{
    for (const CExternalElem& e : m_elems)
        if (e.id == id)
            return &e;
    return nullptr;
}

// Builds the whole row from the element, so changes to an element are shown by making its row
// anew. It does not read the disk for size and date; those texts must have been refreshed before.
CListModel::Row CExtListCtrl::makeRow(const CExternalElem& elem) const
{
    CListModel::Row row;
    row.key = quint32(elem.id);
    // The file's icon: the program's own kinds have theirs, other kinds the desktop's.
    const QString full = ResolveExternalPath(elem.path);
    // An unresolved path is passed on as stored, so the look-up still has the name to choose an
    // icon by.
    row.image = extAddShellIcon(full.isEmpty() ? elem.path : full, attachmentIcons());
    // One text per column in the order of Column; the first is empty because that column shows the
    // icon.
    row.texts = {QString(), elem.name, elem.memo, elem.path, elem.sizeText, elem.dateText};
    return row;
}

// With the accounts view open and no element selected, the list takes the default account plan as
// its owner, so that attachments have an element to belong to.
void CExtListCtrl::OnSelect(const CUpdateHint&)
{
    if (m_view == ID_VIEW_ACCOUNTS && m_element == 0)
        m_element = extGetDefaultAccountPlan();
}

// Empties the list before checking whether anything can be loaded, so a closed database or a kind
// outside 0 to etUntemplated leaves it empty rather than showing the former element's files.
void CExtListCtrl::Reload()
{
    m_elems.clear();
    Model()->SetRows({});
    CWorkArea* area = extGetWorkArea();
    const long kind = Kind();
    if (!area || !area->IsDatabaseOpen() || kind < 0 || kind >= etUntemplated)
        return;
    CWaitCursor wait;
    CGArray<SHORT_EXTERNAL_INFO> records;
    DB_External_Load(ElementType(kind), m_element, records);
    std::vector<CListModel::Row> rows;
    for (const SHORT_EXTERNAL_INFO& r : records) {
        CExternalElem elem;
        elem.id = r.ID;
        elem.kind = r.Type;
        elem.name = r.Name.toQString();
        elem.path = r.FileName.toQString();
        elem.memo = r.Memo.toQString();
        RefreshExternalFileInfo(elem);
        m_elems.push_back(elem);
    }
    // Rows are made after m_elems is complete, and handed over after that, since sorting and
    // drawing look the elements up by id.
    for (const CExternalElem& elem : m_elems)
        rows.push_back(makeRow(elem));
    Model()->SetRows(std::move(rows));
    SortItems();
}

// Compares the elements' values rather than the shown texts: as text "10.0 KB" would come before
// "9.0 KB". Without both elements it gives no result. Columns without a case of their own, the
// icon's among them, sort by name.
std::optional<int> CExtListCtrl::CompareElems(quint32 x, quint32 y, int column, const QCollator& collator) const
{
    const CExternalElem* a = Elem(long(x));
    const CExternalElem* b = Elem(long(y));
    if (!a || !b)
        return std::nullopt;
    switch (column) {
    case ColMemo: return collator.compare(a->memo, b->memo);
    case ColPath: return collator.compare(a->path, b->path);
    // Written as comparisons, not as a difference, because a qint64 difference could overflow the
    // int result.
    case ColSize: return a->size < b->size ? -1 : b->size < a->size ? 1 : 0;
    case ColDate: {
        // A file that cannot be read counts as the earliest.
        const double da = DateSortKey(a->modified);
        const double db = DateSortKey(b->modified);
        return da < db ? -1 : db < da ? 1 : 0;
    }
    default: return collator.compare(a->name, b->name);
    }
}

// Creates one record per file and appends the rows without reading the list again. A file whose
// record cannot be created is skipped and the others still go in.
void CExtListCtrl::AddFiles(const QStringList& files, bool fullPaths, bool shared)
{
    const long kind = Kind();
    if (kind < 0 || kind >= etUntemplated)
        return;
    std::vector<CListModel::Row> rows;
    for (const QString& file : StorableFiles(files, fullPaths)) {
        const QFileInfo info(file);
        SHORT_EXTERNAL_INFO record;
        record.Name = info.fileName().left(255);
        // StorableFiles has already left out paths too long to keep.
        record.FileName = (fullPaths ? info.absoluteFilePath() : info.fileName()).left(255);
        // The shared mark travels in the type: kind 7 becomes 107 when the files are offered to
        // the whole kind.
        const short type = short(kind + (shared ? kShared : 0));
        if (!DB_External_CreateNew(type, m_element, record) || !record.ID)
            continue;
        CExternalElem elem;
        elem.id = record.ID;
        elem.kind = type;
        // Name and path are read back from the record, not from the chosen file, so the row shows
        // what was stored.
        elem.name = record.Name.toQString();
        elem.path = record.FileName.toQString();
        RefreshExternalFileInfo(elem);
        // A bare name that the redirection does not find still shows what the chosen file is.
        if (elem.sizeText == QLatin1String("???") && info.isFile()) {
            elem.size = info.size();
            elem.sizeText = ExternalSizeText(elem.size);
        }
        m_elems.push_back(elem);
        rows.push_back(makeRow(elem));
    }
    Model()->AppendRows(std::move(rows));
}

// Checks the right itself as well as in OnUpdateAdd, so the command is refused even when it
// arrives without the menu having been updated.
void CExtListCtrl::OnAdd()
{
    if (!extAclIsItemFlagSimple(etDatabase, 4, ACL_COMMON_FLAGS(kRightAdd)) || m_view < 0)
        return;
    // The two options of the dialog: keep full paths, share with every element of the kind.
    FileChoice choice;
    if (ChooseFiles(this, IDS_FILES_FILTER, true, true, choice))
        AddFiles(choice.files, choice.fullPaths, choice.forAll);
}

void CExtListCtrl::OpenItem(quint32 key)
{
    if (const CExternalElem* elem = Elem(long(key)))
        OpenExternalFile(elem->path);
}

// Works on exactly one selected attachment and chooses the editor by ending. Endings without a
// branch here do nothing.
void CExtListCtrl::OnEdit()
{
    const std::vector<long> ids = SelectedIds();
    const CExternalElem* elem = ids.size() == 1 ? Elem(ids[0]) : nullptr;
    if (!elem)
        return;
    if (!extAclIsItemFlagSimple(etDatabase, 4, ACL_COMMON_FLAGS(kRightEdit))) {
        AccessShowMessage(IDS_ACCESS_DENIED);
        return;
    }
    const QString end = ending(elem->path);
    if (end == QLatin1String("zvb")) {
        CDocument* editor = nullptr;
        extGetScriptEditManager()->OpenEditor(elem->path, editor, nullptr, nullptr, 1, nullptr);
    } else if (end == QLatin1String("zvc")) {
        // A "zvc" module is compiled and has no text to edit, so the user is told instead of
        // getting an editor.
        AfxMessageBox(IDS_COMPILED_ITEM_READ_ONLY, MB_OK | MB_ICONINFORMATION);
    } else if (end == QLatin1String("zdg")) {
        extGetDialogManager()->OpenDialog(elem->path, 1);
    } else if (end == QLatin1String("zfm")) {
        extGetFormManager()->OpenForm(elem->path, true, true);
    }
}

// Deletes from the first selected attachment to the first failure. The ids are copied beforehand
// because removing rows changes the selection.
void CExtListCtrl::OnDelete()
{
    const std::vector<long> ids = SelectedIds();
    if (ids.empty() || AfxMessageBox(IDS_CONFIRM_DELETE_FILES, MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
        return;
    for (long id : ids) {
        // The record goes first; the row and the element follow only when that succeeded, so a
        // refused delete leaves the attachment visible.
        if (!DB_External_Delete(id))
            return; // the attachments not yet handled keep their rows
        DeleteItemByData(quint32(id));
        std::erase_if(m_elems, [id](const CExternalElem& e) { return e.id == id; });
    }
}

// Cut marks take precedence: copied attachments are pasted only when nothing is cut. Kind() must
// equal the kind remembered at the cut or copy, so marks set on one kind of element are not pasted
// onto another.
void CExtListCtrl::OnPaste()
{
    const bool cut = !CutMarks().empty();
    // Copied into a vector, so the loop does not depend on the mark sets, which are cleared
    // further down.
    const std::vector<long> ids = cut ? std::vector<long>(CutMarks().begin(), CutMarks().end())
                                      : std::vector<long>(CopyMarks().begin(), CopyMarks().end());
    if (ids.empty() || m_view < 0 || !m_element || Kind() != m_marksKind)
        return;
    const QString question =
        CResources::LoadString(cut ? IDS_CONFIRM_MOVE_FILES : IDS_CONFIRM_COPY_FILES).arg(ids.size());
    if (AfxMessageBox(question, MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
        return;
    {
        CWaitCursor wait;
        // One attachment at a time, by its id: the element-wide moves would take every attachment
        // of an element whose id happens to equal the attachment's.
        for (long id : ids)
            if (!(cut ? DB_External_Move(id, m_element) : DB_External_Copy(id, m_element)))
                break; // those not yet handled stay where they are
    }
    if (cut)
        ClearCutMarks();
    else
        ClearIdList();
    // Pasted attachments belong to the shown element but have no rows here yet; reading the list
    // again brings them in, also after a loop that stopped halfway.
    Reload();
}

// Kinds that the registry caches are judged by the rights of the element's node, and a missing
// node counts as a refusal. Other kinds are asked of the access rules by element id.
bool CExtListCtrl::mayMoveOut() const
{
    const long kind = Kind();
    if (CElementRegistry::CacheIndex(kind) >= 0) {
        CNode* node = CElementRegistry::GetNode(m_element, kind);
        return node && node->m_rights.IsEnabled(acl8000, true);
    }
    if (extAclIsItemFlagSimple(ElementType(kind), m_element, acl8000))
        return true;
    AccessShowMessage(IDS_ACCESS_DENIED);
    return false;
}

// Refuses a drop on the element that already owns the attachments, on another kind, in a read-only
// book, or with nothing selected. DropOnElement repeats this check before it writes.
bool CExtListCtrl::CanDropOnElement(long kind, long element)
{
    return !extIsReadOnly() && m_view >= 0 && m_element && kind == Kind() && element && element != m_element
           && !SelectedIds().empty();
}

// The right to let attachments go is asked only for a move, since a copy leaves the originals in
// place. False after a failure does not mean nothing happened: with three selected and the second
// failing, the first has already been moved or copied.
bool CExtListCtrl::DropOnElement(long kind, long element, bool copy)
{
    if (!CanDropOnElement(kind, element) || (!copy && !mayMoveOut()))
        return false;
    CWaitCursor wait;
    for (long id : SelectedIds()) {
        if (copy) {
            if (!DB_External_Copy(id, element))
                return false;
            // A copy belongs to the other element, so this list stays as it is.
            continue;
        }
        if (!DB_External_Move(id, element))
            return false; // those not yet handled stay where they are
        DeleteItemByData(quint32(id));
        std::erase_if(m_elems, [id](const CExternalElem& e) { return e.id == id; });
    }
    return true;
}

void CExtListCtrl::OnShare()
{
    const std::vector<long> ids = SelectedIds();
    if (ids.size() != 1)
        return;
    // The kind is tested before the database call, so an attachment already shared is not marked
    // again. After the write, 7 becomes 107 here too, and the new row makes the list draw the
    // shared mark.
    for (CExternalElem& elem : m_elems)
        if (elem.id == ids[0] && elem.kind < kShared && SHORT_EXTERNAL_INFO::DB_MultForAll(elem.id)) {
            elem.kind = short(elem.kind + kShared);
            const int row = FindRow(quint32(elem.id));
            Model()->UpdateRow(row, makeRow(elem));
        }
}

// The result picks the sub-menu in contextMenuEvent, so its numbers must follow the order of the
// sub-menus in the resource.
int CExtListCtrl::GetContextMenuState() const
{
    const std::vector<long> ids = SelectedIds();
    if (ids.empty())
        return 0;
    if (ids.size() > 1)
        return 2;
    const CExternalElem* elem = Elem(ids[0]);
    const QString end = elem ? ending(elem->path) : QString();
    return end == u"zvb" || end == u"zvc" || end == u"zdg" ? 3 : 1;
}

void CExtListCtrl::contextMenuEvent(QContextMenuEvent* event)
{
    RunContextMenu(this, IDR_ATTACH_LIST_MENU, GetContextMenuState(), event->globalPos());
}

void CExtListCtrl::OnProperties()
{
    const std::vector<long> ids = SelectedIds();
    if (ids.size() != 1)
        return;
    // The sheet changes the element in place; the row is rebuilt only when it reports that the
    // changes were written.
    for (CExternalElem& elem : m_elems)
        if (elem.id == ids[0] && ShowExternalProperties(elem))
            Model()->UpdateRow(FindRow(quint32(elem.id)), makeRow(elem));
}

// Renames the attachment in the book, not the file: the stored path stays as it is. The element
// must take the new name as well, because sorting and searching read it from m_elems.
bool CExtListCtrl::RenameItem(quint32 key, const QString& text)
{
    if (!DB_External_Rename(long(key), text))
        return false;
    for (CExternalElem& elem : m_elems)
        if (elem.id == long(key))
            elem.name = text;
    return true;
}

// Pairs each text with its column; size and date are left out of the search.
std::vector<std::pair<int, QString>> CExtListCtrl::SearchedTexts(quint32 key) const
{
    const CExternalElem* elem = Elem(long(key));
    if (!elem)
        return {};
    return {{ColName, elem->name}, {ColMemo, elem->memo}, {ColPath, elem->path}};
}

void CExtListCtrl::OnUpdateAdd(CCmdUI* ui)
{
    ui->Enable(m_view >= 0 && extAclIsItemFlagSimple(etDatabase, 4, ACL_COMMON_FLAGS(kRightAdd)));
}

void CExtListCtrl::OnUpdateOne(CCmdUI* ui)
{
    ui->Enable(SelectedIds().size() == 1);
}

void CExtListCtrl::OnUpdateEdit(CCmdUI* ui)
{
    ui->Enable(SelectedIds().size() == 1 && extAclIsItemFlagSimple(etDatabase, 4, ACL_COMMON_FLAGS(kRightEdit)));
}

// Repeats the conditions of OnPaste, so the command is not offered where the paste would return at
// once; a change to one belongs in the other.
void CExtListCtrl::OnUpdatePaste(CCmdUI* ui)
{
    ui->Enable(m_view >= 0 && m_element && Kind() == m_marksKind && (!CutMarks().empty() || !CopyMarks().empty()));
}

void CExtListCtrl::OnUpdateSome(CCmdUI* ui)
{
    ui->Enable(!SelectedIds().empty());
}

// Offered for a single attachment that is not yet shared, matching the test in OnShare.
void CExtListCtrl::OnUpdateShare(CCmdUI* ui)
{
    const std::vector<long> ids = SelectedIds();
    const CExternalElem* elem = ids.size() == 1 ? Elem(ids[0]) : nullptr;
    ui->Enable(elem && elem->kind < kShared);
}
