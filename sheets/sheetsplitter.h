#pragma once
// The book's pages as the tabs of a tab splitter: the pages dialog of the tab row lists, adds,
// renames, deletes, reorders, shows and hides them through this source.

#include "base/controls/tabsplitter.h"

#include <vector>

class CSheetDoc;

class CSheetSplitter : public CTabSplitter {
public:
    explicit CSheetSplitter(CSheetDoc* doc);

    int GetActiveTab() override;
    void SetActiveTab(int tab) override;
    bool IsTabVisible(int tab) override;
    void SetTabVisible(int tab, bool visible) override;
    int GetTabCount() override;
    QString GetTabText(int tab) override;
    bool SetTabText(int tab, const QString& text) override;
    QRect GetTabRect(int tab) override;
    void SetTabRect(int tab, int left, int right) override;
    bool DeleteTab(int tab) override;
    void AddTab(const QString& name, bool flag) override;
    // Pages are only appended.
    void InsertTab(int before, const QString& name, bool flag) override {}
    bool MoveTab(int tab, int to, bool down) override;
    void OnTabChanged() override;
    QString GetTabPrefix() override;

private:
    CSheetDoc* m_pDoc;
    std::vector<std::pair<int, int>> m_extents; // left and right of each page's tab
};
