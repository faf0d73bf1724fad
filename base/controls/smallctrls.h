#pragma once
// Small controls that lists and dialogs share: a list without a horizontal scroll bar, the
// command state and lookup of lists whose item data are element ids, a hyperlink-like label and a
// tool-tip-like popup with free text.

#include "base/controls/customctrl.h"

#include <QColor>
#include <QFont>
#include <QString>

#include "platform/ui/imagelist.h"

class CCmdUI;
class QLabel;
class QTreeWidget;

// A single-column report list that never shows a horizontal scroll bar.
class CSingleColumnList : public CWnd {
public:
    BOOL Create(QWidget* parent, const QRect& rect, int id);
    QTreeWidget* list() const;
};

// Item data of a list row: the element id is kept under Qt::UserRole of column 0.
void _update_list_selection_id(CCmdUI* pCmdUI, QTreeWidget* list);
long _get_list_selection_id(QTreeWidget* list);

// A label that underlines itself and turns orange under the mouse and sends WM_COMMAND with its
// id to the target (else its parent) when clicked while hot.
class CHLinkWindow : public CCustomCtrl {
public:
    CHLinkWindow();
    void SetText(const QString& text);
    void SetTarget(CWnd* target) { m_pTarget = target; }
    const QString& Text() const { return m_strText; }
    bool IsHot() const { return m_bHot; }

    void OnPaint(QPainter& dc) override;
    void OnMouseMove(QPoint point, Qt::MouseButtons buttons) override;
    void OnLButtonDown(QPoint point) override;
    void OnHide() override { SetHot(false); }
    QSize SizeHint() const override { return {150, 20}; }

private:
    void SetHot(bool hot);
    QString m_strText;
    bool m_bHot = false;
    class QTimer* m_timer = nullptr;
    CWnd* m_pTarget = nullptr;
};

// A popup with free text whose bottom-left corner sits at a point; it never takes the focus or
// the clicks.
class CPopupTip {
public:
    CPopupTip() = default;
    ~CPopupTip() { DestroyPopupTip(); }
    CPopupTip(const CPopupTip&) = delete;
    CPopupTip& operator=(const CPopupTip&) = delete;

    QColor m_crText; // invalid: the system's

    bool CreatePopupTip(QWidget* parent, const QString& text, QPoint point);
    void SetText(const QString& text);
    void Move(QPoint point);
    void DestroyPopupTip();
    QWidget* widget() const;
    QSize Size() const { return m_size; }
    virtual QFont GetFont() const;

private:
    void Measure();
    QString m_strText;
    QSize m_size;
    QLabel* m_label = nullptr;
};

// A pair of image lists (large and small icons, for example) that file icons are added to.
struct CHashedImageList {
    CImageList first;
    CImageList second;
};

// The image index of a file's icon in both lists, added on first need and then kept per
// three-character extension (case-sensitively; "EXE" and "ICO" files are looked at each time).
// The program's own document kinds have fixed images 1 to 4. 0 for none: a file the desktop has
// no icon of its own for, or lists that disagree.
int extAddShellIcon(const QString& path, CHashedImageList& lists);
