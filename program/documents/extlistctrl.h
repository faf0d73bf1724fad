#pragma once
// The attached files of the element selected in the tree (the files tab of the work view): files
// on disk that the book refers to by name and path, bound to one element or shared by every
// element of its kind. The list adds, opens, renames, shares and removes them; removing never
// touches the file.

#include "data/documents/externals.h"
#include "platform/core/datetime.h"
#include "program/documents/elemlistctrl.h"
#include "program/workview/tabview.h"
#include "program/shell/ids.h"

#include <functional>

enum : UINT {
    IDS_NO_FILE_NAME = 28010,
    IDS_SHELL_FAILED = 28007, // "%1": the path
    IDS_CONFIRM_DELETE_FILES = 28221,
    IDS_CONFIRM_MOVE_FILES = 28059, // "%1": the number of attachments
    IDS_CONFIRM_COPY_FILES = 28067, // 28066 is the refused template application's
    // The attachment list's commands.
    ID_ATTACH_OPEN = 30972,
    ID_ATTACH_OPEN2 = 30980, // a second id of the same open
    ID_ATTACH_EDIT = 30981,
    ID_ATTACH_SHARE = 31063,
    IDR_ATTACH_LIST_MENU = 803,
};

// One attachment as the list shows it, with what the file on disk says of itself.
struct CExternalElem {
    long id = 0;
    QString name, path, memo;
    short kind = 0; // the owner's kind, 100 added when shared
    qint64 size = 0;
    QString sizeText, dateText;
    COleDateTime modified; // null when the file cannot be read
};

// Size, modified time and their texts from the file the path resolves to ("???" when it cannot
// be read; empty texts for an empty path).
void RefreshExternalFileInfo(CExternalElem& elem);
// "%.1f KB" up to 1,048,576 bytes, "%.1f MB" above.
QString ExternalSizeText(qint64 size);
// The full name of a stored path: a bare file name resolves through the name redirection of the
// data folder; empty when it does not resolve.
QString ResolveExternalPath(const QString& path);
// Opens an attachment by its path's ending: the program's own forms and dialogs, else the file
// with the desktop's application (only a file that exists).
void OpenExternalFile(const QString& path);
// The desktop's "open" of an existing file, kept in the context; replaceable for tests.
std::function<bool(const QString& fullPath)>& ShellOpenHook();

class CExtListCtrl : public CElemListCtrl {
public:
    explicit CExtListCtrl(QWidget* parent = nullptr);

    long m_marksKind = -1; // the element kind of the cut or copied attachments

    void Reload() override;
    const CExternalElem* Elem(long id) const;

    // Adds the files to the shown element: the name is the file name; the stored path is the
    // full path or, without fullPaths, only the file name (resolved by the redirection).
    void AddFiles(const QStringList& files, bool fullPaths, bool shared);
    void OnAdd();
    // ID_ATTACH_EDIT: a script module in the script editor, a dialog or a form in its designer.
    void OnEdit();
    void OnDelete();
    void OnShare();
    // Marks remember their element kind: an attachment goes only to an element of its own kind.
    void OnCut()
    {
        Cut();
        m_marksKind = Kind();
    }
    void OnCopy()
    {
        Copy();
        m_marksKind = Kind();
    }
    // ID_EDIT_PASTE: the cut attachments move to the shown element, or the copied ones are
    // copied to it.
    void OnPaste();
    void OnProperties();
    // The selected attachments dragged onto another element of the shown kind: moved (the shown
    // element must let them go, right 0x8000, as for documents), or copied with Ctrl; from the
    // first until the first failure, a moved one leaving the list.
    bool CanDropOnElement(long kind, long element) override;
    int GetDragKind() const override { return 3; } // attached files
    bool DropOnElement(long kind, long element, bool copy) override;
    // The sub-menu of the context menu: 0 nothing selected, 1 one attachment, 2 several, 3 one
    // that the program edits itself (a script module or a dialog).
    int GetContextMenuState() const;

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    DECLARE_MESSAGE_MAP()
    void OnSelect(const CUpdateHint& hint) override;
    void ClearElems() override { m_elems.clear(); }
    std::optional<int> CompareElems(quint32 a, quint32 b, int column, const QCollator& collator) const override;
    std::vector<std::pair<int, QString>> SearchedTexts(quint32 key) const override;
    void OpenItem(quint32 key) override;
    bool RenameItem(quint32 key, const QString& text) override;
    void OnUpdateOne(CCmdUI* ui);
    void OnUpdateEdit(CCmdUI* ui);
    void OnUpdatePaste(CCmdUI* ui);
    void OnUpdateSome(CCmdUI* ui);
    void OnUpdateShare(CCmdUI* ui);
    void OnUpdateAdd(CCmdUI* ui);

private:
    CListModel::Row makeRow(const CExternalElem& elem) const;
    // Whether the shown element lets its attachments go elsewhere; refused with the program's
    // message.
    bool mayMoveOut() const;
    std::vector<CExternalElem> m_elems;
};
