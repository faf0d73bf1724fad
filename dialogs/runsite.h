#pragma once
// What a running dialog window offers its document and items, whether it runs as a modal
// dialog or as a page of a property sheet: the dialog-unit mapping of its font, its window,
// tool tips and the way a run ends.

#include "dialogs/items/dialogitem.h"

#include <QFont>
#include <QRect>

#include <functional>

class QKeyEvent;

class CWnd;
struct DialogTemplate;

// What WM_HELP carries in lParam: help asked for an entry of a popup menu (the entry's command
// id) or for a window (its control id and the window).
constexpr int HELPINFO_WINDOW = 0x0001;
constexpr int HELPINFO_MENUITEM = 0x0002;
struct HELPINFO {
    UINT cbSize = sizeof(HELPINFO);
    int iContextType = HELPINFO_WINDOW;
    int iCtrlId = 0;
    HWND hItemHandle = nullptr;
    DWORD dwContextId = 0;
};

class CDialogRunSite {
public:
    virtual ~CDialogRunSite() = default;

    CDialogDoc* m_pDoc = nullptr; // the dialog that runs

    // Average character width and character height of the dialog font, in pixels.
    int m_nBaseUnitX = 6;
    int m_nBaseUnitY = 13;
    QFont m_font;

    // The base units of `font` (the average width of the Latin letters and the line height);
    // the font becomes the dialog's.
    void SetupUnitMapping(const QFont& font);
    QSize DialogUnitsToPixels(QSize dlu) const;
    QSize PixelsToDialogUnits(QSize px) const;
    QRect DialogToPixels(const DlgRect& rect) const;
    DlgRect PixelsToDialog(const QRect& rect) const;

    virtual CWnd* RunWindow() = 0;
    virtual bool IsPage() const = 0;
    // Ends the run with `result` (a page ends its whole sheet).
    virtual void CloseWithResult(int result) = 0;
    void UpdateItemToolTip(CDialogItem* item, const QString& text);
    // F1 in an open popup menu of this dialog: the menus close and WM_HELP asks for help on the
    // highlighted entry of the dialog's own menu, or on the item whose own menu it is. True when
    // the key was taken.
    bool HelpKeyInPopup(QWidget* target, QKeyEvent* event);
    // The window template of the document's size and font (the caller adds styles, or the id and
    // caption of a page).
    static DialogTemplate DocumentTemplate(const CDialogDoc& doc);

protected:
    // A function key pressed (code and modifier bits) waits here until its event is fired, after
    // the key's own handling.
    DWORD m_dwPendingFnKey = 0;
    // The state of the dialog's popup menu while it is open, else null.
    const void* m_pMenuState = nullptr;

    // The code and modifier bits of a function key (F1 112 ... F12 123, the modifiers in the high
    // word); 0 for any other key.
    static DWORD FnKeyOf(const QKeyEvent* event);
    // Lets `key` (FnKeyOf) wait and fires it once the key event is done.
    void PostFnKey(DWORD key);
    // The message-map handlers of every run window: the waiting function key, a popup-menu
    // command, an item's commit (WM_DLG_COMMIT_ITEM).
    void OnFireFnKey();
    void OnPopupCommand(UINT id);
    LRESULT OnCommitItem(WPARAM wParam, LPARAM lParam);
    // Command 33282: when the dialog's first item is a grid, the grid settles on its first cell
    // that can be edited and takes the focus (its cells have their types by now).
    void OnFocusFirstGrid();
    // Posts command 33282 when the document's first item is a grid.
    void PostFocusFirstGrid();
    // The document's first item when it is a grid, else null.
    CDialogItem* FirstGrid() const;
    // WM_HELP (lParam a HELPINFO): OnHelp with Mode 3 and the entry's number for an entry of the
    // dialog's popup menu, Mode 1 and the item's Name for a window; always answers TRUE, so no
    // other help is shown.
    LRESULT OnHelpInfo(WPARAM wParam, LPARAM lParam);
    // WM_BMENU_TRACKING: the dialog's popup menu opens (12, lParam its state) or closes.
    LRESULT OnMenuTracking(WPARAM wParam, LPARAM lParam);
    // The end of a run: the document lets go of its script engine, type information and windows.
    void ReleaseDocument();

    // Makes the windows of the document's items on `parent`, with ids from 100: font and tool
    // tip for each, after every tab strip was turned to its first page; returns the first window
    // that takes Tab (the one to focus) and reports the default button's id.
    QWidget* CreateItemWindows(CDialogDoc* doc, QWidget* parent, int& defaultId);
    // Commits the item whose window has the focus (before the dialog closes).
    void CommitFocusedItem(CDialogDoc* doc);
    // The item of a window that reports a command, and its notification; true when handled.
    static bool RouteItemCommand(WPARAM wParam, LPARAM lParam);
    // Fires CanClose; true when the script lets the dialog close.
    static bool AskCanClose(CDialogDoc* doc);
    // Runs the dialog's program and its first events (OnLoad; the caller adds OnResize).
    static bool StartScript(CDialogDoc* doc);
    // Fires OnFnKey for the key waiting in `pending` (code and modifier bits), once.
    static void FirePendingFnKey(CDialogDoc* doc, DWORD& pending);
    // A popup-menu command chosen: OnPopup with its number counted from 0.
    static void FirePopupCommand(CDialogDoc* doc, UINT id);
    // WM_DLG_COMMIT_ITEM: the item in lParam writes its value back (when it still belongs to the dialog).
    static void CommitItem(CDialogDoc* doc, LPARAM lParam);
    // The first item (walking the windows in creation order) with a design flag.
    static CDialogItem* FindFlaggedItem(CDialogDoc* doc, DWORD flag);
};

// An application-wide filter that hands every key press to `handler` before any control sees
// it (a true answer consumes the key), as a pre-translation of the dialog's messages would.
QObject* MakeDialogKeyFilter(std::function<bool(QWidget* target, QKeyEvent* event)> handler);

// The modifier bits of function-key events: 1 Shift, 2 Ctrl, 4 Alt, 8 Meta.
SHORT DialogKeyModifiers(Qt::KeyboardModifiers modifiers);
