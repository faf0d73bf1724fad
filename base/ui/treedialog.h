#pragma once
// CTreeDialog: a tree of page captions beside one page at a time. Pages are dialogs of their own,
// made the first time they are chosen and kept, hidden, until the dialog ends; OK lets every made
// page save itself.

#include "base/ui/hcdialog.h"

#include <vector>

class QTreeWidget;
class QTreeWidgetItem;

constexpr int IDC_PAGE_TREE = 11002;
constexpr int IDC_PAGE_PLACE = 11049;

class CTreeDialog : public CHCDialog {
public:
    struct PageDescr {
        CHCDialog* page = nullptr;
        CHCDialog* parent = nullptr;
        QString caption;
        QTreeWidgetItem* item = nullptr;
    };

    CTreeDialog(UINT nIDTemplate, CWnd* pParentWnd = nullptr);

    QTreeWidget* m_tree = nullptr;
    std::vector<PageDescr> m_pages;
    CHCDialog* m_pCurrentPage = nullptr;
    DWORD m_bCommit = 0; // when set, Cancel saves as OK does

    // The caption comes from the string resource; a parent must be added before its children.
    void AddPage(CHCDialog* page, UINT nIDCaption, CHCDialog* parent = nullptr);
    void AddPage(CHCDialog* page, const QString& caption, CHCDialog* parent = nullptr);

    virtual void PageChanged();
    virtual void CreatePage(CHCDialog* page);

    BOOL OnInitDialog() override;
    void OnOK() override;
    // Runs the data exchange of every made page; on a failure that page is shown and false comes
    // back.
    bool ValidatePages();
    // Shows the page (making it when needed).
    void ShowPage(CHCDialog* page);
    void OnCancel() override;

protected:
    DECLARE_MESSAGE_MAP()
    void OnSelChanged() { PageChanged(); }
};
