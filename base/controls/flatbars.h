#pragma once
// The flat bars that frames and dialogs are built from: a tool bar loaded from a tool-bar
// resource (with colour strips under the fill, text and border colour buttons), a status bar of
// fixed height with flat panes, a splitter with thin flat bars, and a caption-plus-buttons strip
// that a dialog lays over a static control.

#include "base/foundation/commandids.h"
#include "platform/ui/wnd.h"

#include <QIcon>
#include <QString>

#include <vector>

class QAction;
class QLabel;
class QSplitter;
class QStatusBar;
class QToolBar;
class QToolButton;

// The buttons that show the current fill, text and border colours in a strip under their image.
constexpr UINT ID_FILL_COLOUR = 33114;
constexpr UINT ID_TEXT_COLOUR = 33115;
constexpr UINT ID_BORDER_COLOUR = 33116;

class CFlatToolBar : public CWnd {
public:
    CFlatToolBar() = default;
    ~CFlatToolBar() override;

    // Makes the bar as a child of the parent (a frame's window adds it with addToolBar).
    BOOL Create(QWidget* parent, UINT id = 0xE800);
    QToolBar* bar() const;
    // The window its commands go to (null: the nearest parent window).
    CWnd* m_pOwner = nullptr;
    // Loads the buttons of the tool-bar resource and their images (from the resource itself or
    // from the given bitmap); false when the resource is missing.
    BOOL LoadToolBar2(UINT id);
    BOOL LoadToolBar3(UINT id, UINT bitmapId);
    int GetButtonCountNoSep() const;
    QAction* FindAction(UINT cmd) const;
    QToolButton* FindButton(UINT cmd) const;
    // Redraws the colour strips from the application's current fill, text and border colours
    // (a colour of -1 shows none; a disabled button shows a shadow-coloured strip).
    void UpdateColourStrips();
    // Enables and checks the buttons through the target's update handlers (disabling buttons
    // without a handler).
    void OnUpdateCommandUI(CCmdTarget* target);

private:
    BOOL Load(UINT id, UINT bitmapId);
    std::vector<std::pair<UINT, QIcon>> m_plainIcons;
};

// Gives one button the drop-down arrow or takes it away; true when its style changed.
bool extToolbarSetDropDownByID(CFlatToolBar& bar, UINT cmd, bool on);

class CFlatStatusBar : public CWnd {
public:
    static constexpr UINT kIdleMessage = 57345;

    BOOL Create(QWidget* parent);
    QStatusBar* statusBar() const;
    // Panes after the message pane, one per command id (the id's string as its text).
    virtual BOOL SetIndicators(const UINT* ids, int count);
    // The message pane's text; null restores the idle message. Repaints at once.
    void SetStatusText2(const QString* text);
    QString GetStatusText() const;
    QLabel* Pane(UINT id) const;
    // The fixed height: the text font plays no part.
    int FixedHeight() const;

protected:
    std::vector<std::pair<UINT, QLabel*>> m_panes;
};

enum : UINT {
    IDI_INDICATOR_POSITION = 7205, // the icon of pane ID_INDICATOR_DESIGN_POS
    IDI_INDICATOR_SIZE = 7204, // the icon of pane ID_INDICATOR_DESIGN_SIZE
};

// The status bar with icons on the two designer's indicator panes (commandids.h).
class CStatusBarEx : public CFlatStatusBar {
public:
    BOOL SetIndicators(const UINT* ids, int count) override;
};

// A splitter with thin flat bars: the base of the program's fixed and wheel splitters.
class CFlatSplitterWnd : public CWnd {
public:
    BOOL Create(QWidget* parent, Qt::Orientation orientation);
    QSplitter* splitter() const;
};

// A caption at the left and a row of flat buttons at the right, over a dialog's static control.
// Commands go to the dialog.
class CButtonsCtrl : public CWnd {
public:
    explicit CButtonsCtrl(UINT toolBarId) : m_nToolBarId(toolBarId) {}
    ~CButtonsCtrl() override;

    // Takes the place of the static (its text becomes the caption).
    BOOL SubclassDlgItem(int id, CWnd* dialog);
    void SetWindowText2(const QString& caption);
    QString Caption() const { return m_strCaption; }
    // The button's rectangle in screen coordinates (to place a drop-down menu under it).
    QRect GetItemRect(UINT cmd) const;
    void HideAll();
    void SetDropDownByID(UINT cmd);
    void OnUpdateCommandUI(CCmdTarget* target);
    CFlatToolBar& ToolBar() { return m_toolBar; }

private:
    UINT m_nToolBarId;
    CFlatToolBar m_toolBar;
    QLabel* m_caption = nullptr;
    QString m_strCaption;
};
