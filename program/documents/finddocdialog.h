#pragma once
// The find dialog of documents (command 30930): up to three conditions on a document's header
// and transactions, the documents found listed with their date, number, sum, name and memo, and
// a go-to that shows the found document in the folder tree and the document list.

#include "base/controls/editdots.h"
#include "base/ui/hcdialog.h"
#include "program/items/likefound.h"
#include "base/foundation/commandids.h"
#include "program/shell/ids.h"

#include <QtCore/qnamespace.h>

#include <array>
#include <memory>

class CButtonsCtrl;
class CCmdUI;
class QComboBox;
class QTreeWidget;
struct SHORT_OPERATION_INFO;

enum : UINT {
    IDD_FIND_DOCUMENTS = 486,
    ID_FIND_DOCUMENTS = 30930,
    IDC_FIND_MORE = 1023,
    IDC_FIND_FEWER = 1024,
    IDC_FIND_RUN = 1008,
    IDC_FIND_NEW = 1010,
    IDC_FIND_GOTO = 1011,
    IDC_FIND_LIST = 11000,
    IDC_FIND_STATUS = 11001,
    // The three condition rows (this dialog's and the element find dialog's): each a label, the
    // field, the comparison and the value.
    IDC_FIND_LABEL_1 = 1025,
    IDC_FIND_FIELD_1 = 1021,
    IDC_FIND_OPERATOR_1 = 1022,
    IDC_FIND_VALUE_1 = 11004,
    IDC_FIND_LABEL_2 = 1029,
    IDC_FIND_FIELD_2 = 1027,
    IDC_FIND_OPERATOR_2 = 1028,
    IDC_FIND_VALUE_2 = 11005,
    IDC_FIND_LABEL_3 = 1033,
    IDC_FIND_FIELD_3 = 1031,
    IDC_FIND_OPERATOR_3 = 1032,
    IDC_FIND_VALUE_3 = 11006,
    IDS_CHOOSE_ELEMENT = 28110,
    IDS_ENTER_TEXT = 28111,
    IDS_CANNOT_GO_TO_DOCUMENT = 28112,
    IDS_NO_CONDITIONS = 28501,
    IDS_NOTHING_FOUND = 28502,
    // The captions of the found documents' columns.
    IDS_FIND_COLUMN_NUMBER = 23146,
    IDS_FIND_COLUMN_MEMO = 23157,
    IDS_TOO_MANY_FOUND = 28504,
    // The results bar's count: more than "%1" found, "%1" found (both finds share them).
    IDS_FIND_FOUND_MORE = 49451,
    IDS_FIND_FOUND = 49452,
    IDR_FIND_DOCUMENTS_BAR = 17102,
};

// The controls of the three condition rows, by row.
inline constexpr int kFindFieldIds[3] = {IDC_FIND_FIELD_1, IDC_FIND_FIELD_2, IDC_FIND_FIELD_3};
inline constexpr int kFindOperatorIds[3] = {IDC_FIND_OPERATOR_1, IDC_FIND_OPERATOR_2, IDC_FIND_OPERATOR_3};
inline constexpr int kFindLabelIds[3] = {IDC_FIND_LABEL_1, IDC_FIND_LABEL_2, IDC_FIND_LABEL_3};
inline constexpr int kFindValueIds[3] = {IDC_FIND_VALUE_1, IDC_FIND_VALUE_2, IDC_FIND_VALUE_3};

// Both find dialogs fit their height to what they show (the condition rows or the results) and
// move their button row along; `dlu` and `buttonsAt` in dialog units.
void SetFindDialogHeight(CHCDialog& dialog, int dlu, int buttonsAt);

class CFindDocDialog : public CHCDialog {
public:
    // `source`: the window it was opened from (the document selection dialog), whose tree and
    // list the go-to shows the document in; null for the main window's.
    explicit CFindDocDialog(CWnd* source = nullptr);
    ~CFindDocDialog() override;

    BOOL OnInitDialog() override;

    // The commands, callable by tests as the buttons are.
    void OnMoreRows();
    void OnOneRow();
    void OnFind();
    void OnNewSearch();
    void OnGoTo();
    // The results bar: the report view and the selected document's properties.
    void OnReportView();
    void OnProperties();
    CButtonsCtrl& Bar() { return *m_bar; }
    QString Status() const;
    // The images of a found row: its kind (1 with a form, 3 without) and state (0 none).
    static constexpr int kImageRole = Qt::UserRole + 1;
    static constexpr int kStateRole = Qt::UserRole + 2;

    int ShownRows() const { return 1 + m_extraRows; }
    bool InResults() const { return m_results; }
    QTreeWidget* list() const;
    QComboBox* fieldCombo(int row) const;
    QComboBox* operatorCombo(int row) const;
    long ElementOf(int row) const { return m_elements[size_t(row)]; }
    // The element chosen for a row's value, with its text.
    void SetElement(int row, long id);

    // Appends one found document (the finder's row).
    void AddRow(const SHORT_OPERATION_INFO& row);

protected:
    DECLARE_MESSAGE_MAP()
    void OnAddSnapControls() override;
    void OnField1() { onFieldChanged(0); }
    void OnField2() { onFieldChanged(1); }
    void OnField3() { onFieldChanged(2); }
    void OnDots1() { onDots(0); }
    void OnDots2() { onDots(1); }
    void OnDots3() { onDots(2); }
    void OnTake1() { onTyped(0); }
    void OnTake2() { onTyped(1); }
    void OnTake3() { onTyped(2); }
    void OnUpdateReportView(CCmdUI* ui);
    void OnUpdateProperties(CCmdUI* ui);

private:
    int fieldOf(int row) const; // -1 for no condition
    void onFieldChanged(int row);
    void onDots(int row);
    void onTyped(int row);
    void showRows(int extra);
    void showResults(bool on);
    void refuse(int row, UINT message);
    void updateButtons();
    long selectedDocument() const;
    void goToInSource(long id);

    CWnd* m_source = nullptr;
    std::unique_ptr<CButtonsCtrl> m_bar;
    std::array<CEditWithDots, 3> m_values;
    std::array<long, 3> m_elements{};
    int m_extraRows = 0;
    bool m_results = false;
};

// Command 30930 of the main window (no source) and of the document selection dialog.
void ShowFindDocuments(CWnd* source = nullptr);
