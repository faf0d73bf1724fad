#pragma once
// CPropertyPane: the small floating window with a combo box of objects over a property list. It
// shows the properties of the current object of whatever view is active, and knows nothing of
// those objects: on every idle pass (WM_IDLEUPDATECMDUI) it asks the active view to fill it
// (WM_PROPPANE_REFRESH), the combo asks for the objects to choose from (WM_PROPPANE_FILLOBJECTS)
// and tells the choice (WM_PROPPANE_SELECTOBJECT), and the list announces each change
// (WM_PROPERTY_CHANGED).
//
// Until the docking bar of the controls is on hand the pane is a floating QDockWidget.

#include "base/properties/propertylist.h"

class QComboBox;
class QDockWidget;

constexpr UINT IDC_PROPPANE_OBJECTS = 507;
constexpr UINT IDC_PROPPANE_LIST = 508;

class CPropertyPane : public CWnd {
public:
    // A new pane, not visible; each call makes another. Null when the window cannot be made.
    static CPropertyPane* StaticCreate(CWnd* pParent);
    ~CPropertyPane() override;

    // Shows the pane without activating it, or hides it.
    void ShowMe(bool show);

    QComboBox* Objects() const { return m_objects; }
    CPropertyList& List() { return m_list; }
    bool IsComboOpen() const { return m_bComboOpen; }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    friend class CPaneCombo;
    CPropertyPane() = default;
    BOOL Create(QWidget* parent);
    void Refresh();
    void Empty();
    void OnDropDown();
    void OnSelEndOk();
    void OnHelp();

    QComboBox* m_objects = nullptr;
    CPropertyList m_list;
    bool m_bComboOpen = false;
};
