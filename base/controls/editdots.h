#pragma once
// Reference fields: an edit with a dots button that opens a selection (CEditWithDots), the same
// with the element's small image at its left (CEditWithDotsImage), and the search field of find
// boxes (CEditFinder). Each turns typing, leaving the field and the button into notifications to
// its parent: WM_COMMAND with code 0 (the button), 4 (clear the value) or 5 (take the edited
// text).

#include "platform/ui/wnd.h"

#include <QColor>

class QAction;
class QLineEdit;

constexpr int EN_DOTS_BUTTON = 0;
constexpr int EN_DOTS_CLEAR = 4;
constexpr int EN_DOTS_TAKE = 5;

// The keyboard and focus rules that the dots field and the search field share.
class CEditNotifier : public CWnd {
public:
    bool m_bNotifying = false;

    QLineEdit* edit() const;
    BOOL Create(QWidget* parent, const QRect& rect, int id);
    BOOL SubclassDlgItem(int id, CWnd* dialog);
    // Empties the text, clears the modified flag and takes the focus.
    void ClearFind();

protected:
    bool PreQtEvent(QEvent* event) override;
    virtual void OnAttached() {}
    // The key when the field handles it; false for the default effect.
    virtual bool OnKey(int key, Qt::KeyboardModifiers modifiers);
    bool Modified() const;
    // Code 5 (or 0) sent at once with the notifying flag up.
    void SendWithFlag(int code, bool keepFlag = false);
    // The nearest window that is a dialog but not a page, or a property sheet; else the parent.
    CWnd* NearestDialog() const;
};

class CEditWithDots : public CEditNotifier {
public:
    static constexpr int kDotsWhenReadOnly = 1; // the button works in a read-only field
    static constexpr int kDotsHidden = 2;

    int m_nFlags = 0;
    int m_nExtra = 0; // kept for the owner
    QColor m_crBack; // invalid: the system's colours
    QColor m_crText;

    void EnableDot();
    void DisableDot();
    bool IsDotShown() const { return !(m_nFlags & kDotsHidden); }
    void SetColors(const QColor& back, const QColor& text);
    // Presses the button as a click does.
    void OnDotsButton();
    QAction* DotsAction() const { return m_dots; }

protected:
    void OnAttached() override;
    bool OnKey(int key, Qt::KeyboardModifiers modifiers) override;
    bool PreQtEvent(QEvent* event) override;
    void SendOrPost(int code);

    QAction* m_dots = nullptr;
};

class CEditWithDotsImage : public CEditWithDots {
public:
    int m_nImage = -1;
    // An image of the shared 16-pixel list, -1 for none.
    void SetImage(int image);
    QAction* ImageAction() const { return m_image; }

protected:
    void OnAttached() override;

    QAction* m_image = nullptr;
};

class CEditFinder : public CEditNotifier {};
