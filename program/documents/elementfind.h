#pragma once
// The find dialog of elements of one kind (the tree's Find, the element selector and
// ElementFinder.Browse): up to three conditions on the kind's texts, the elements found with one
// column per text, and a go-to that selects the found element in the window that opened it.

#include "base/ui/hcdialog.h"
#include "data/templates/elementfinder.h"

class QComboBox;
class QTreeWidget;

enum : UINT { IDD_FIND_ELEMENTS = 9486, IDS_FIND_TITLES = 23121 }; // 23121-23127 by kind

class CFindDialog : public CHCDialog {
public:
    // `owner`: the window that gets the go-to (message WM_ZEM_SELECTPATH), null for none.
    CFindDialog(long kind, CWnd* owner = nullptr, long analyticNo = 0);

    BOOL OnInitDialog() override;
    void OnMoreRows();
    void OnOneRow();
    void OnFind();
    void OnNewSearch();
    void OnGoTo();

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

private:
    void showRows(int extra);
    void showResults(bool on);
    // Lists the finder's results and shows them, with their count.
    void listResults();
    void updateButtons();
    int imageOf(const CElementFinder::FindResult& r) const;

    CWnd* m_owner = nullptr;
    int m_extraRows = 0;
    bool m_results = false;
};

// ElementFinder.Browse: a dialog of its own, without an owner, that starts from the finder's
// state and gives its own back.
void BrowseElements(CElementFinder& finder);
