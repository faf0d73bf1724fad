#pragma once
// The map of an operation's links: its parent, the operation itself and, below it, every
// operation linked to it, recursively. An operation met twice is marked and not followed again.
// From the map the user opens an operation in the editor, re-centres the map, links a chosen
// document under the selected one, or removes a link.

#include "base/ui/hcdialog.h"

#include <functional>
#include <memory>
#include <set>

class CButtonsCtrl;
class QTreeWidget;
class QTreeWidgetItem;

class CLinkMapDialog : public CHCDialog {
public:
    explicit CLinkMapDialog(long id);
    ~CLinkMapDialog() override;

    long m_id; // the operation in the centre
    std::set<long> m_repeated; // ids met more than once while building

    // The document selector's choice (in the context); unset, documents cannot be linked from
    // here.
    using DocumentChooser = std::function<bool(long& docId)>;
    static DocumentChooser& SelectDocumentHook();

    // Opens the map unless the work area's script keeps the links locked.
    static void ShowForOperation(long id);

    BOOL OnInitDialog() override;
    void OnAddSnapControls() override;
    void Rebuild();
    // The bar's buttons follow the selection.
    void UpdateBar();
    QTreeWidget* List() const;
    // The operation of the selected row (0 for none or the missing parent's row).
    long SelectedId() const;

    bool CanOpen() const { return SelectedId() != 0; }
    bool CanGo() const;
    bool CanLink() const { return SelectedId() != 0 && SelectDocumentHook() != nullptr; }
    bool CanUnlink() const;
    void OpenSelected();
    void GoToSelected();
    void LinkToSelected();
    void UnlinkSelected();

protected:
    DECLARE_MESSAGE_MAP()
    void OnOpen() { OpenSelected(); }
    void OnGo() { GoToSelected(); }
    void OnLink() { LinkToSelected(); }
    void OnUnlink() { UnlinkSelected(); }
    void OnRebuild() { Rebuild(); }
    void OnUpdateOpen(CCmdUI* cmdUI);
    void OnUpdateGo(CCmdUI* cmdUI);
    void OnUpdateLink(CCmdUI* cmdUI);
    void OnUpdateUnlink(CCmdUI* cmdUI);

private:
    QTreeWidgetItem* addRow(QTreeWidgetItem* parent, long id);
    void addChildren(QTreeWidgetItem* row, long id, int depth);
    void fillRow(QTreeWidgetItem* row, long id);
    void contextMenu(const QPoint& at);
    std::unique_ptr<CButtonsCtrl> m_bar;
    std::set<long> m_listed;
};
