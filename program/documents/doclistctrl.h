#pragma once
// CDocListCtrl: the report list of documents (the documents tab of the work view, and the binder
// window through CBinderListCtrl). Rows hold a document id; every text and image is the cached
// operation's. The list follows the element tree's view, the document broadcasts
// (WM_ZEM_DOCSCHANGED, WM_ZEM_SETTINGCHANGE, WM_ZEM_ELEMCHANGED) and carries the document
// commands: open, properties, rename, delete to the trash and restore, binders, favorites, paste
// of cut or copied documents and the new-document roads.

#include "platform/ui/wnd.h"
#include "program/workview/complistctrl.h"
#include "program/workview/tabview.h"
#include "program/shell/ids.h"

class COperation;

// The document list's commands.
enum : UINT {
    ID_DOC_OPEN = 30958,
    ID_DOC_NEW_WIZARD = 30987,
    ID_DOC_NEW_OPERATION = 30988,
    ID_DOC_NEW_FROM_TEMPLATE = 30989,
    ID_DOC_SHOW_OPERATIONS = 30992,
    ID_DOC_LINK_MAP = 30997,
    ID_DOC_EMPTY_TRASH = 31044,
    ID_DOC_BINDERS = 31058,
    ID_DOC_TO_FAVORITES = 33350,
};

// The questions of the document lists, the journal's among them.
enum : UINT {
    IDS_CONFIRM_FROM_FAVORITES = 22802,
    IDS_CONFIRM_EMPTY_TRASH = 28011,
    IDS_CONFIRM_DELETE_FOR_GOOD = 28030,
    // The caption of the meter while documents or reports are copied.
    IDS_COPYING = 22987,
};

class CDocListCtrl : public CComListCtrl, public CWnd {
public:
    explicit CDocListCtrl(QWidget* parent = nullptr);
    ~CDocListCtrl() override;

    // The profile value that keeps the show-operations switch.
    static bool ReadShowOperations();

    bool m_showOperations = false;
    long m_view = -1; // the element tree's view command (30811-30822), -1 before the first
    long m_element = 0; // the element shown; 0 for the document views

    void OnViewNotify(long code, const CUpdateHint* hint) override;
    // The row of a cached document as the list shows it.
    static CListModel::Row MakeRow(COperation* op);
    void AppendDocuments(std::vector<CListModel::Row> rows) { Model()->AppendRows(std::move(rows)); }
    void Clear() { Model()->SetRows({}); }
    // Reloads the shown view (command 33117).
    virtual void Reload();
    // Recomputes a listed document's row from its cached operation.
    void RefreshDocument(long id);
    // Sorts by the current sort column (nothing while unsorted).
    void SortItems() override;
    // Where the dragged documents of this list go.
    bool OnDropOnBinderWindow(long binder);
    // Documents dropped on the folders tree: moved into a folder, or to the trash.
    bool OnDropMove(long command, long element);
    bool OnDropTrash();
    bool CanDropOnElement(long kind, long element) override;
    int GetDragKind() const override { return 1; } // documents
    bool CanDragCopy() const override { return false; }
    bool DropOnElement(long kind, long element, bool copy) override;
    bool CanDropOnTrash() override;
    bool DropOnTrash() override { return OnDropTrash(); }

    // Commands.
    void OnDelete();
    void OnRestore();
    void OnEmptyTrash();
    void OnBinders();
    void OnToggleShowOperations();
    void OnAddToFavorites();
    void OnPaste();
    void OnEdit();
    void OnLinkMap();
    void OnNewDocument();
    void OnNewWizard();
    void OnNewOperation();
    void OnNewFromTemplate();
    void OnReload() { Reload(); }
    void OnOpen();
    void OnProperties();
    void OnRename() { RenameSelected(); }

    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    // Whether the database grants editing of documents in lists (cut, paste).
    static bool CanEditItems();
    bool IsTrashView() const { return m_view == ID_VIEW_TRASH; }

protected:
    // Documents are cut and copied where the book lets them be edited in lists.
    bool CanCopyItems() override { return CanEditItems(); }
    // Insert makes a new document, as the command does.
    void OnInsertKey() override { PostMessage(WM_COMMAND, ID_DOC_NEW); }
    void OpenItem(quint32 key) override;
    bool RenameItem(quint32 key, const QString& text) override;
    int GetFirstColumnWidth() override { return 40; }
    bool CanFindBySum() override { return true; }
    int FindItemByText(int row, const QString& text) override;
    int FindItemBySum(int row, const COleCurrency& sum) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

    DECLARE_MESSAGE_MAP()

private:
    void onDocuments(WPARAM wParam, LPARAM lParam);
    bool belongsToView(COperation* op);
    // A document added or changed takes its place: by the sort column the user chose, else in
    // the book's order (date, then id).
    void placeInOrder();
    // Tests every document for a deletion: lock date on both dates, folder right, state.
    bool canDelete(const std::vector<long>& ids);
    void toTrash(const std::vector<long>& ids, bool forGood);
    void removeRows(const std::vector<long>& ids);
    // Whether the selected rows may be dragged onto the tree.
    bool canDrag() const;
    void applyDocTitles();

    void OnUpdateOneSelected(CCmdUI* ui);
    void OnUpdateOpen(CCmdUI* ui);
    void OnUpdateSomeSelected(CCmdUI* ui);
    void OnUpdateCreate(CCmdUI* ui);
    void OnUpdateShowOperations(CCmdUI* ui);
    void OnUpdateRestore(CCmdUI* ui);
    void OnUpdatePaste(CCmdUI* ui);
    void OnUpdateAlways(CCmdUI* ui);
};
