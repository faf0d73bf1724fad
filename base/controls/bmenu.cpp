/*
 * Turns a one-line menu description into a QMenu tree and reports the user's choice to an owner
 * window. NextLine parses one line at a time into the current-line members, and FillMenu reads
 * them and recurses for deeper levels. SetText rewinds the reading position but Create does not,
 * so building again needs SetText first. Track needs a menu that Create has filled.
 */
#include "base/controls/bmenu.h"

#include "platform/ui/wnd.h"
#include "platform/ui/userwait.h"

#include <QAction>
#include <QCursor>
#include <QMenu>
#include <QStringList>

// Defined here, where QMenu is a complete type: the header only forward-declares it, and
// unique_ptr must see the whole class to delete it.
CBMenu::~CBMenu() = default;

void CBMenu::SetText(const QString& text)
{
    m_strText = text;
    m_nLine = 0;
    m_nItem = 0;
    m_nLevel = 1;
}

void CBMenu::Create()
{
    m_disabled.clear();
    m_second.clear();
    if (m_strText.isEmpty())
        throw Error{1};
    m_menu = std::make_unique<QMenu>();
    if (NextLine())
        FillMenu(m_menu.get(), 1);
}

bool CBMenu::NextLine()
{
    // The lines up to the first empty one; a trailing "|" ends the description like its end.
    const QStringList lines = m_strText.split(QLatin1Char('|'));
    if (m_nLine >= lines.size() || lines[m_nLine].isEmpty())
        return false;
    // value() gives an empty string for a missing field and toInt gives 0 for text that is no
    // number, so short lines parse without an error.
    const QStringList fields = lines[m_nLine++].split(QLatin1Char(':'));
    m_nLevel = fields.value(0).trimmed().toInt();
    QString caption = fields.value(1).trimmed();
    caption.replace(QLatin1Char('^'), QLatin1Char('\t'));
    m_bDisabled = caption.startsWith(QLatin1Char('~'));
    if (m_bDisabled)
        caption.remove(0, 1);
    m_strItem = caption;
    m_nItem = fields.value(2).trimmed().toInt();
    // The key is the full command id, base plus number, which is also what FillMenu stores in the
    // action.
    if (m_bDisabled)
        m_disabled[long(m_nBaseId + UINT(m_nItem))] = 0;
    return true;
}

bool CBMenu::FillMenu(QMenu* menu, int depth)
{
    for (;;) {
        if (m_nLevel < depth)
            return true;
        if (m_nLevel == depth) {
            // Compared unsigned: a negative number is out of range.
            if (UINT(m_nItem) < m_nMinItem || UINT(m_nItem) > m_nMaxItem)
                throw Error{3};
            if (m_strItem == QLatin1String("-")) {
                menu->addSeparator();
            } else {
                // Qt shows the text after a tab in the shortcut column.
                QAction* a = menu->addAction(m_strItem.isEmpty() ? QStringLiteral(" ") : m_strItem);
                a->setData(m_nBaseId + UINT(m_nItem));
                a->setEnabled(!m_bDisabled);
            }
            if (!NextLine())
                return false;
        } else if (m_nLevel == depth + 1) {
            // For "1:A:1|2:B:2|1:C:3", A is added at depth 1, B's level 2 opens a sub-menu on A,
            // and C's level 1 makes the inner call return true, so this loop adds C.
            const QList<QAction*> items = menu->actions();
            if (items.isEmpty())
                throw Error{2};
            // Parented to the menu above it, so the whole tree goes when m_menu is reset.
            auto* sub = new QMenu(menu);
            items.last()->setMenu(sub);
            if (!FillMenu(sub, depth + 1))
                return false;
        } else {
            throw Error{2};
        }
    }
}

void CBMenu::Track(CWnd* owner, QPoint point)
{
    if (!m_menu || m_menu->actions().isEmpty())
        throw Error{1};
    const QPoint cursor = QCursor::pos();
    if (point.x() == -1)
        point.setX(cursor.x());
    if (point.y() == -1)
        point.setY(cursor.y());
    // The owner gets the map itself by address, before the menu opens; code 14 follows once the
    // menu has closed.
    if (owner)
        owner->SendMessage(WM_BMENU_TRACKING, 12, reinterpret_cast<LPARAM>(&m_disabled));
    QAction* chosen = AfxExecPopupMenu(*m_menu, point);
    if (owner) {
        owner->SendMessage(WM_BMENU_TRACKING, 14, 0);
        if (chosen && chosen->data().isValid())
            owner->PostMessage(WM_COMMAND, WPARAM(chosen->data().toUInt()), 0);
    }
}
