#pragma once
// The find dialog of elements of one kind (the tree's Find, the element selector and
// ElementFinder.Browse): up to three conditions on the kind's texts, the elements found with one
// column per text, and a go-to that selects the found element in the window that opened it.

#include "base/ui/hcdialog.h"
#include "program/items/likefound.h"
#include "data/templates/elementfinder.h"

#include <functional>
#include <memory>

class CButtonsCtrl;
class CCmdUI;
class CTreePath;
class QComboBox;
class QTreeWidget;

enum : UINT {
    IDD_FIND_ELEMENTS = 9486,
    IDS_FIND_TITLES = 23121, // 23121-23127 by kind
    IDR_FIND_ELEMENTS_BAR = 17114,
};

class CFindDialog : public CHCDialog {
public:
    // Where the go-to takes the found element's tree path (its own id first); none: no go-to.
    using GoTo = std::function<void(const CTreePath& path)>;
    CFindDialog(long kind, GoTo goTo = {}, long analyticNo = 0);
    ~CFindDialog() override;
    // The go-to of a window that selects a path on message WM_ZEM_SELECTPATH.
    static GoTo ToWindow(CWnd* owner);

    BOOL OnInitDialog() override;
    void OnMoreRows();
    void OnOneRow();
    void OnFind();
    void OnNewSearch();
    void OnGoTo();
    // The results bar: list or report view, the selected element's properties.
    void OnListView();
    void OnReportView();
    void OnProperties();
    bool ReportView() const { return m_report; }
    // Sorts the results by the column's text; the same column again reverses the order. The
    // order is kept for the next results.
    void SortBy(int column);
    CButtonsCtrl& Bar() { return *m_bar; }

    // The kind's searchable fields, by their captions.
    static QStringList FieldCaptions(long kind);
    QTreeWidget* list() const;
    QComboBox* fieldCombo(int row) const;
    QComboBox* operatorCombo(int row) const;
    void SetCondition(int row, int field, int comparison, const QString& value);
    int ShownRows() const { return 1 + m_extraRows; }
    bool InResults() const { return m_results; }
    QString Status() const;
    // The id of the selected result, 0 when none.
    long SelectedId() const;

    CElementFinder m_finder;

protected:
    DECLARE_MESSAGE_MAP()
    void OnUpdateListView(CCmdUI* ui);
    void OnUpdateReportView(CCmdUI* ui);
    void OnUpdateProperties(CCmdUI* ui);

private:
    void setReport(bool report);
    void showRows(int extra);
    void showResults(bool on);
    // Lists the finder's results and shows them, with their count.
    void listResults();
    void sortResults(int column, bool descending);
    void updateButtons();
    int imageOf(const CElementFinder::FindResult& r) const;

    GoTo m_goTo;
    std::unique_ptr<CButtonsCtrl> m_bar;
    int m_extraRows = 0;
    bool m_results = false;
    bool m_report = true;
};

// ElementFinder.Browse: a dialog of its own, without an owner, that starts from the finder's
// state and gives its own back.
void BrowseElements(CElementFinder& finder);
