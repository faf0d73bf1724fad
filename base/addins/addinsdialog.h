#pragma once
// The add-ins dialog: the add-ins listed in the manager's order, with buttons to add a library
// and to remove the selected add-in.

#include "base/ui/controls.h"
#include "base/ui/hcdialog.h"

class QTreeWidget;

constexpr int IDC_ADDINS_LIST = 11069;
constexpr int IDC_ADDINS_ADD = 11070;
constexpr int IDC_ADDINS_REMOVE = 11071;
constexpr int IDC_ADDINS_PROPERTIES = 11072;

constexpr UINT IDS_ADDINS_FILTER = 22998;
constexpr UINT IDS_ADDINS_COLUMNS = 23000;
constexpr UINT IDS_ADDIN_CANNOT_LOAD = 45010;
constexpr UINT IDS_ADDIN_CANNOT_REGISTER = 45011;
constexpr UINT IDS_ADDIN_ALREADY_REGISTERED = 45012;
constexpr UINT IDS_ADDIN_ASK_REMOVE = 45013;
constexpr UINT IDS_ADDIN_WRONG_FLAGS = 45014;
constexpr UINT IDS_ADDIN_REMOVE_FAILED = 45015;
constexpr UINT IDS_ADDIN_SERVER_FAILED = 45016;

class CAddInsDialog : public CHCDialog {
public:
    explicit CAddInsDialog(CWnd* pParent = nullptr) : CHCDialog(5508, pParent) {}

    CListCtrlWithArrows m_list;

    BOOL OnInitDialog() override;
    QTreeWidget* List() const { return m_list.list(); }
    // Lists the add-ins again and selects the first row, or the last one after an addition.
    void FillList(bool selectLast);
    // Remove and the third button are enabled exactly while a row is selected.
    void UpdateButtons();

protected:
    DECLARE_MESSAGE_MAP()
    void OnSelectionChanged() { UpdateButtons(); }
    void OnAdd();
    void OnRemove();
    void OnProperties();
    // Registers the chosen library and reports the outcome.
    void AddLibrary(const QString& path);
};
