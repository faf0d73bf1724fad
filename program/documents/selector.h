#pragma once
// The element selector: a modal tree of one kind of element (folders, accounts, counterparties,
// items, misc analytics, binders, templates) in which the user picks one. The tree reads each
// level from the book when it is first opened and takes texts and images from the element
// objects, so it shows what the main tree shows.

#include "base/foundation/messages.h"
#include "base/ui/hcdialog.h"
#include "data/session/conventions.h"
#include "program/shell/objecthooks.h"

#include <memory>

class CElementTreeItems;
class CNode;
class QTreeWidget;
class QTreeWidgetItem;

enum : UINT {
    IDD_SELECTOR = 546,
    IDC_SELECTOR_BAR = 11001,
    IDC_SELECTOR_TREE = 11002,
    IDS_SELECT_TITLE_FIRST = 23121, // the kinds' titles, 23121-23127
    IDS_SELECT_TOP_FIRST = 22200, // the top items' captions
};
// WM_ZEM_SELECTPATH selects the element of the tree path in lParam when wParam carries this mark.
inline constexpr WPARAM kSelectPathMark = 26031999;

class CSelectorDialog : public CHCDialog {
public:
    CSelectorDialog(long kind, const SELECTOR_PARAMS& request);
    ~CSelectorDialog() override;

    SELECTOR_PARAMS m_request; // the chosen id goes into SelectedID on OK

    BOOL OnInitDialog() override;
    // Ends with OK only on an element that may be chosen (see CanChoose).
    void OnOK() override;

    QTreeWidget* tree() const;
    // Whether the selected item may be chosen, and the id it gives.
    bool CanChoose(long* id = nullptr) const;
    // Opens the tree down to the element of `path` (its own id first, then its ancestors' up to
    // the top) and selects it; false when a level does not hold the next id.
    bool SelectPath(const CTreePath& path);

protected:
    DECLARE_MESSAGE_MAP()
    void OnAddSnapControls() override;
    LRESULT OnSelectPathMessage(WPARAM wParam, LPARAM lParam);

private:
    void updateOk();
    // Whether the element only groups others of its kind and is not chosen without flag 2.
    bool IsGroup(const CNode& node) const;

    long m_kind;
    std::unique_ptr<CElementTreeItems> m_items;
    QTreeWidgetItem* m_top = nullptr;
    CTreePath m_rootPath; // the root's path when the tree starts below it, else empty
};

// Runs the selector of ElementType `kind` on the request; true on OK with the chosen id in it.
bool SelectElement(SELECTOR_PARAMS& request, long kind);
// The selector for a misc analytic's value: when the request is restricted (flag 1) to an
// analytic whose values are counterparties or items, their selector, below the analytic's own
// folder when it names one; otherwise the misc selector. True on OK with the chosen id.
bool SelectMiscElement(SELECTOR_PARAMS& request);
