#pragma once
// The dialog in which the user lists, adds, renames, deletes, reorders, shows and hides the tabs
// of a tab splitter. Every change goes to the splitter at once; "Close" only closes.

#include "base/controls/flatbars.h"
#include "base/ui/hcdialog.h"

class CTabSplitter;
class QTreeWidget;
class QTreeWidgetItem;

constexpr UINT ID_TAB_ADD = 33233;
constexpr UINT ID_TAB_RENAME = 33234;
constexpr UINT ID_TAB_DELETE = 33235;

enum : UINT {
    IDD_TAB_PAGES = 5505,
    IDC_TAB_PAGES_LIST = 11000,
    IDC_TAB_PAGES_BUTTONS = 11001, // the caption over the list that carries the buttons
};

class CTabPagesDialog : public CHCDialog {
public:
    explicit CTabPagesDialog(CTabSplitter* splitter);

    BOOL OnInitDialog() override;
    QTreeWidget* list() const;
    // Refills the list with the item selected (-1 none).
    void Fill(int selected);
    int Selected() const;
    void UpdateButtons();

    void OnAdd();
    void OnRename();
    void OnDelete();
    void OnUp() { Move(false); }
    void OnDown() { Move(true); }

protected:
    DECLARE_MESSAGE_MAP()
    void OnUpdateSelected(CCmdUI* pCmdUI);
    void OnUpdateDelete(CCmdUI* pCmdUI);
    void OnUpdateUp(CCmdUI* pCmdUI);
    void OnUpdateDown(CCmdUI* pCmdUI);
    void Move(bool down);
    void OnItemChanged(QTreeWidgetItem* item);

    CTabSplitter* m_pSplitter;
    bool m_bSheetWording;
    CButtonsCtrl m_buttons{7000};
    bool m_bRefilling = false;
};
