#pragma once
// CPropertyList: the two-column list in which the designers show and edit the properties of one
// automation object: names on the left, values on the right, one CSingleProperty per row (the
// list owns them), sorted by name, with an in-place editor over the selected row's value, a
// button for colour, font, picture and custom rows and a drop-down list for the rows with choices.
//
// The list never writes a value to the object: each change the user makes is stored in the row
// and announced to the active view with WM_PROPERTY_CHANGED; the view writes it (extSetProperty).
// With no active view the change stays in the row.

#include "base/foundation/messages.h"
#include "base/properties/inplace.h"
#include "base/properties/singleproperty.h"
#include "platform/ui/logfont.h"
#include "platform/ui/wnd.h"

#include <functional>
#include <memory>
#include <vector>

class QLineEdit;
class QListWidget;
class CPropertyListView;

class CView;
// The view that the property pane and the list talk to: the active view of the active frame.
CView* extGetActivePropertyView();

// The dialogs behind the dots button (the common colour, font and file dialogs); each takes the
// initial value and gives the chosen one, false when cancelled. Tests put their own answers in place.
struct PropertyDialogs {
    std::function<bool(COLORREF& colour)> chooseColor;
    std::function<bool(LOGFONT& font)> chooseFont;
    std::function<bool(QString& fileName)> choosePictureFile;
};
PropertyDialogs& extPropertyDialogs();

class CPropertyList : public CWnd {
public:
    CPropertyList();
    ~CPropertyList() override;

    BOOL Create(QWidget* parent, UINT nID);

    // Rows: added in name order (the list takes the row), removed and destroyed all at once.
    int AddProperty(CSingleProperty* row);
    void ResetContent();
    int GetCount() const { return int(m_rows.size()); }
    CSingleProperty* GetProperty(int index) const;
    int GetCurSel() const { return m_nCurSel; }
    // Selects a row (-1: none) and places the editor on it, as a click would.
    void SetCurSel(int index);

    void CalcNamePartWidth();
    void UpdateEditor(int index, CSingleProperty* row);
    int NamePartWidth() const { return m_nNameWidth; }
    int RowHeight() const;

    // The in-place editor and the drop-down, once made (null before).
    QLineEdit* Editor() const { return m_editor; }
    QListWidget* DropDown() const { return m_dropDown; }
    // The action of the selected row's button (the dialog or the drop-down list).
    void OnButtonClick(int y);
    // The rectangle of the selected row's button, in the list's client coordinates.
    QRect ButtonRect() const;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    friend class CPropertyListView;
    void PlaceEditor();
    QRect EditorRect(int row) const;
    void TakeEditorText();
    void ClearRow();
    void ShowAgain();
    void ApplyChoice();
    void NotifyChanged(CSingleProperty* row);
    void ShowDropDown(CSingleProperty* row, int y);
    void ChooseColor(CSingleProperty* row);
    void ChooseFont(CSingleProperty* row);
    void ChoosePicture(CSingleProperty* row);
    void RefreshEditor(CSingleProperty* row);
    void Repaint();

    std::vector<std::unique_ptr<CSingleProperty>> m_rows;
    CPropertyListView* m_view = nullptr;
    QLineEdit* m_editor = nullptr;
    QListWidget* m_dropDown = nullptr;
    int m_nCurSel = -1;
    int m_nEditorRow = -1;
    int m_nAppliedRow = -1;
    int m_nNameWidth = 100;
    bool m_bPlacing = false;
    bool m_bButtonPressed = false;
};
