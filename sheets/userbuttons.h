#pragma once
// The book's user button bar: the buttons a book's designer puts on its window for the script
// (each sends command 4000 + n, which the script hears as OnBarClick n), with an optional
// drop-down part that opens a menu or asks the script. The bar is stored in the book's file and
// edited in the designer's button design mode; every edit there is one undo step of the book.
// A running script may change how a button shows (its caption, tip, tag, whether it is enabled
// or seen) and hide the bar: those run values lie over the designed buttons until the script runs
// again or the designer opens, and are never stored nor undone, so that a script's state does
// not creep into the book's design.

#include "platform/core/types.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

class CArchive;
class CSheetDoc;

struct CUserButton {
    DWORD id = 0; // unique in its bar; identifies the button for undo
    UINT command = 0; // 4000 + n
    QString caption;
    QString toolTip;
    QString menu; // the drop-down menu's text (empty: the script is asked)
    QString tag;
    bool dropDown = false; // has a drop-down part
    // Run values only (a designed button is always enabled and seen; neither is stored).
    bool enabled = true;
    bool visible = true;

    bool operator==(const CUserButton&) const = default;
};

constexpr UINT kUserButtonFirst = 4000;
constexpr UINT kUserButtonLast = 4999;

class CUserButtonBar {
public:
    explicit CUserButtonBar(CSheetDoc* book) : m_pBook(book) {}

    const std::vector<CUserButton>& Buttons() const { return m_buttons; }
    bool IsEmpty() const { return m_buttons.empty(); }
    const CUserButton* FindByCommand(UINT command) const;
    const CUserButton* FindById(DWORD id) const;
    QString GetButtonTag(UINT command) const;

    // Design mode: a button can be selected, added, changed and removed.
    bool IsDesignMode() const { return m_bDesign; }
    void SetDesignMode(bool on);
    const CUserButton* GetSelectedButton() const { return FindById(m_nSelected); }
    void Select(DWORD id) { m_nSelected = id; }

    // Edits of the designer; each tells the book (an undo step in edit mode).
    const CUserButton& AddButton(const QString& caption);
    bool ChangeButton(const CUserButton& values);
    bool RemoveButton(DWORD id);

    // Undo: puts the saved button's values back and hands back the button as it was; removes a
    // button; inserts one again after the button `after` (0: first); the button before one.
    std::unique_ptr<CUserButton> UnChangeButton(const CUserButton& saved);
    void RemoveButtonUndo(DWORD id);
    void InsertButtonUndo(const CUserButton& button, DWORD after);
    DWORD FindPreviousId(DWORD id) const;

    // The button as it shows now: its run values when a script changed it, else as designed.
    const CUserButton& Shown(const CUserButton& button) const;
    // A script's change of a button (matched by id); false for a button that is not there.
    bool SetRunValues(const CUserButton& values);
    // The script's wish to hide the whole bar (it still shows only when it has buttons).
    bool IsRunHidden() const { return m_bRunHidden; }
    void SetRunHidden(bool hidden);
    // Back to the design: a new run of the script or the designer starts from it.
    void ClearRunValues();

    void Clear();
    // The bar's record in the book's file: a count (0 for a bar without buttons, which older
    // books have), then the buttons.
    void Serialize(CArchive& ar);

    // The frame's bar shows the buttons again after a change.
    std::function<void()> changed;

private:
    void Changed() const;
    int IndexOf(DWORD id) const;
    UINT FreeCommand() const;

    CSheetDoc* m_pBook;
    std::vector<CUserButton> m_buttons;
    std::vector<CUserButton> m_run; // run values of the buttons a script changed
    bool m_bRunHidden = false;
    DWORD m_nNextId = 1;
    DWORD m_nSelected = 0;
    bool m_bDesign = false;
};
