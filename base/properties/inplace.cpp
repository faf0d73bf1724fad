/*
 * Turns the Qt events of an editor and a drop-down laid over a property list's rows into
 * WM_COMMAND messages for that list. An event filter on each widget picks out keys, clicks and
 * focus changes; wParam carries the widget's id and a notification code, lParam the widget
 * pointer. The drop-down shares a dynamic property with its filter, so that hiding it does not
 * report the same choice again. One pop-up can be refilled for every opening.
 */
#include "base/properties/inplace.h"

#include "platform/ui/dlgtemplate.h"
#include "platform/ui/wintypes.h"
#include "platform/ui/wnd.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QScreen>

#include <algorithm>

namespace {

// Set once the pop-up has reported or dropped its choice; cleared each time it opens.
constexpr char kReported[] = "zemReported";

// Keys and focus of the in-place editor, told to the list as control notifications.
class EditorFilter : public QObject {
public:
    EditorFilter(CWnd* list, QLineEdit* editor) : QObject(editor), m_list(list), m_editor(editor) {}

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::FocusOut) {
            notify(EN_KILLFOCUS);
        } else if (e->type() == QEvent::KeyPress) {
            switch (static_cast<QKeyEvent*>(e)->key()) {
            case Qt::Key_Backspace:
                // An editable field handles Backspace itself; in a read-only one it becomes the
                // request to clear the value.
                if (!m_editor->isReadOnly())
                    return false;
                notify(EN_PROP_CLEAR);
                return true;
            case Qt::Key_Return:
            case Qt::Key_Enter:
                // Moving the focus may already deliver FocusOut and with it one EN_KILLFOCUS, so
                // the owner must bear two of them before EN_PROP_ENTER.
                m_list->widget()->setFocus();
                notify(EN_KILLFOCUS); // focus moves may be deferred; the text is taken once
                notify(EN_PROP_ENTER);
                return true;
            case Qt::Key_Escape:
                // Cleared before the focus moves, because the move raises EN_KILLFOCUS and its
                // handler can then see from the flag that there is no edit to take over.
                m_editor->setModified(false);
                m_list->widget()->setFocus();
                return true;
            default: return false;
            }
        }
        return false;
    }

private:
    void notify(WORD code)
    {
        m_list->SendMessage(WM_COMMAND, MAKEWPARAM(WORD(IDC_PROP_EDITOR), code), LPARAM(m_editor));
    }
    CWnd* m_list;
    QLineEdit* m_editor;
};

// The drop-down reports its choice on a click, Enter and when it loses the focus; Escape closes
// it without a report.
class DropDownFilter : public QObject {
public:
    DropDownFilter(CWnd* list, QListWidget* box) : QObject(box), m_list(list), m_box(box) {}

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        switch (e->type()) {
        case QEvent::KeyPress: {
            const int key = static_cast<QKeyEvent*>(e)->key();
            if (key == Qt::Key_Escape) {
                // Set before hide(), or the Hide event below would report the choice.
                m_box->setProperty(kReported, true);
                m_box->hide();
                return true;
            }
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                report();
                return true;
            }
            return false;
        }
        case QEvent::MouseButtonRelease:
            if (o == m_box->viewport()) {
                const QPoint pos = static_cast<QMouseEvent*>(e)->position().toPoint();
                if (QListWidgetItem* item = m_box->itemAt(pos))
                    m_box->setCurrentItem(item);
                // A click beside the entries leaves the current row alone, yet still closes the
                // pop-up and reports that row.
                report();
                return true;
            }
            return false;
        case QEvent::Hide:
            if (o == m_box && !m_box->property(kReported).toBool())
                report();
            return false;
        default: return false;
        }
    }

private:
    void report()
    {
        // The flag comes first, as on Escape; the message goes last, so the owner finds the pop-up
        // already hidden.
        m_box->setProperty(kReported, true);
        m_box->hide();
        m_list->SendMessage(WM_COMMAND, MAKEWPARAM(WORD(IDC_PROP_DROPDOWN), LBN_SELCHANGE), LPARAM(m_box));
    }
    CWnd* m_list;
    QListWidget* m_box;
};

} // namespace

QLineEdit* CreatePropEditor(CWnd* owner, QWidget* parent)
{
    auto* editor = new QLineEdit(parent);
    editor->setFrame(false);
    editor->setTextMargins(1, 0, 1, 0);
    AfxInstallEventFilter(editor, new EditorFilter(owner, editor));
    editor->hide();
    return editor;
}

QListWidget* CreateFloatListBox(CWnd* owner, const QFont& font)
{
    auto* box = new QListWidget;
    box->setWindowFlags(Qt::Popup);
    box->setFrameShape(QFrame::Box);
    box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    box->setFont(font);
    auto* filter = new DropDownFilter(owner, box);
    AfxInstallEventFilter(box, filter);
    AfxInstallEventFilter(box->viewport(), filter);
    return box;
}

void ShowFloatListBox(QListWidget* box, const QStringList& entries, int selected, QRect r)
{
    box->setProperty(kReported, false);
    box->clear();
    box->addItems(entries);
    box->setCurrentRow(selected >= 0 && selected < box->count() ? selected : -1);
    // sizeHintForRow gives -1 for an empty list, hence the lower bounds. With a hint of 16 an
    // entry takes 17 pixels: 5 entries make a height of 87, while 20 are capped at 200 and make
    // 202.
    const int entry = std::max(1, box->sizeHintForRow(0)) + 1;
    r.setHeight(std::min(200, entry * std::max(1, box->count())) + 2);
    // Moved in from the sides, and above the row when it would fall off the bottom.
    if (QScreen* screen = QGuiApplication::screenAt(r.topLeft())) {
        const QRect work = screen->availableGeometry();
        if (r.left() < work.left())
            r.moveLeft(work.left() + 1);
        if (r.right() > work.right())
            r.moveRight(work.right() - 1);
        // The bottom goes one entry and a pixel above the old top, to leave room for the row: top
        // 1000 and entry 17 give 982.
        if (r.bottom() > work.bottom())
            r.moveBottom(r.top() - entry - 1);
    }
    box->setGeometry(r);
    box->show();
    box->setFocus();
}
