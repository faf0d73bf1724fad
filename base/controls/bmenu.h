#pragma once
// CBMenu: a popup menu built from a one-line description and tracked at a point.
//
// The description is a list of lines separated by "|"; each line is "level:caption:number".
// Level 1 is the top menu, level n + 1 a sub-menu of the preceding level-n item. In the caption
// "^" starts the right-aligned accelerator text, a leading "~" disables the item and "-" makes a
// separator. The item's command id is the base id plus its number.

#include "base/foundation/messages.h"
#include "platform/ui/wintypes.h"

#include <QString>

#include <map>
#include <memory>

class QMenu;
class CWnd;
class QPoint;

class CBMenu {
public:
    struct Error {
        int code; // 0 no menu, 1 no description or an empty menu, 2 bad level, 3 number out of range
    };
    using IdMap = std::map<long, int>;

    CBMenu(const QString& text, UINT baseId) : m_nBaseId(baseId), m_strText(text) {}
    virtual ~CBMenu();
    CBMenu(const CBMenu&) = delete;
    CBMenu& operator=(const CBMenu&) = delete;

    void SetText(const QString& text);
    // Builds the menu; throws Error.
    void Create();
    // Shows the menu at the point (a coordinate of -1 takes the cursor's) with the owner
    // receiving the chosen command; throws Error{1} for an empty menu.
    void Track(CWnd* owner, QPoint point);

    QMenu* menu() const { return m_menu.get(); }
    const IdMap& DisabledIds() const { return m_disabled; }

    UINT m_nMinItem = 0;
    UINT m_nMaxItem = 999;

    // Reads the next line into the current-line members; false at the end of the description.
    bool NextLine();
    // Adds the current line and those after it at `depth` to `menu`; false when the description
    // ended, true when a line of a lower level is left for the caller. Throws Error.
    bool FillMenu(QMenu* menu, int depth);

protected:
    IdMap m_disabled;
    IdMap m_second;
    std::unique_ptr<QMenu> m_menu;
    UINT m_nBaseId;
    QString m_strText;
    QString m_strItem;
    int m_nItem = 0;
    int m_nLine = 0;
    int m_nLevel = 1;
    bool m_bDisabled = false;
};
