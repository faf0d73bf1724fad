#pragma once
// CDlgSplitCtrl: a vertical bar between two side-by-side controls of a dialog that the user drags
// to share the width between them; the owner keeps the position. And the data exchange of a check
// box bound to a bool, an amount that may be empty and a combo entry chosen by exact text.

#include "base/controls/customctrl.h"
#include "platform/core/currency.h"

class CDataExchange;
class QRubberBand;

constexpr int kDlgSplitId = 53235;

class CDlgSplitCtrl : public CCustomCtrl {
public:
    static constexpr int kWidth = 5;

    ~CDlgSplitCtrl() override;
    // Places the bar right of *position, the x of the left control's right edge in the dialog's
    // coordinates (-1 takes the left control's current edge).
    BOOL Create(int leftId, int rightId, CWnd* dialog, int* position);
    void SetMinWidth(int left, int right);
    void AddStatic(int leftLabel, int rightLabel);
    // Lays the controls out for the position; false (with a beep, nothing moved) when either
    // control would be narrower than 10 pixels.
    bool Layout(int position);
    // Where a drag to x stops, given the minimum widths.
    int ClampX(int x) const;

    void OnLButtonDown(QPoint point) override;
    void OnMouseMove(QPoint point, Qt::MouseButtons buttons) override;
    void OnLButtonUp(QPoint point) override;
    void OnRButtonDown(QPoint point) override;
    bool OnKeyDown(int key, Qt::KeyboardModifiers modifiers) override;
    void OnHide() override;

private:
    void EndDrag();
    QWidget* Item(int id) const;

    int* m_pPosition = nullptr;
    CWnd* m_pDialog = nullptr;
    int m_nLeft = 0, m_nRight = 0;
    int m_nLeftLabel = 0, m_nRightLabel = 0;
    int m_nTop = 0, m_nBottom = 0;
    int m_nMinLeft = 32767, m_nMinRight = 32767;
    bool m_bDragging = false;
    int m_nPressX = 0, m_nDragX = 0;
    QRubberBand* m_line = nullptr;
};

void DDX_CheckBool(CDataExchange* pDX, int nIDC, bool& value);
void DDX_TextOrNull(CDataExchange* pDX, int nIDC, COleCurrency& value);
void DDX_CBStringCase(CDataExchange* pDX, int nIDC, QString& value);
