/*
 * Runs one text field placed over a designer item, either a QLineEdit or a QPlainTextEdit, behind
 * a single set of calls. The current field is held in m_widget, and the text and clipboard methods
 * find out by qobject_cast which kind it is. Show loads and focuses the field; its events then
 * pass through eventFilter, which turns Enter, Escape and loss of focus into the onCommit,
 * onCancel and onFocusLost callbacks. No handler here calls Hide, so closing the field is up to
 * those callbacks.
 */
#include "dialogs/designer/captionedit.h"

#include "dialogs/designer/designerids.h"
#include "platform/ui/wnd.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>

CCaptionEdit::CCaptionEdit(QWidget* parent) : m_parent(parent)
{
    m_widget = makeWidget(false);
}

CCaptionEdit::~CCaptionEdit()
{
    // m_widget is a QPointer, so it is already null here if the parent window deleted the field
    // first.
    if (m_widget)
        AfxRemoveEventFilter(m_widget, this);
}

QWidget* CCaptionEdit::makeWidget(bool multiLine)
{
    QWidget* w = nullptr;
    if (multiLine) {
        auto* plain = new QPlainTextEdit(m_parent);
        plain->setLineWrapMode(QPlainTextEdit::WidgetWidth);
        plain->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        w = plain;
    } else {
        w = new QLineEdit(m_parent);
    }
    w->setProperty("zemCtrlId", int(IDC_CAPTION_EDIT));
    w->setContentsMargins(2, 0, 2, 0);
    // The field stays hidden until Show, or until SetMultiLine puts it in the place of a visible
    // one.
    w->hide();
    AfxInstallEventFilter(w, this);
    return w;
}

bool CCaptionEdit::SetMultiLine(bool multiLine)
{
    if (multiLine == m_multiLine && m_widget)
        return true;
    QWidget* next = makeWidget(multiLine);
    if (!next)
        return false;
    // The state is read from the old field before m_widget changes, because Text and SetText work
    // on whatever m_widget points to.
    const QString text = Text();
    const bool visible = m_widget->isVisible();
    const bool focused = m_widget->hasFocus();
    next->setGeometry(m_widget->geometry());
    next->setFont(m_widget->font());
    QWidget* old = m_widget;
    // With its filter gone, the old field can lose focus when hidden below without onFocusLost
    // being called.
    AfxRemoveEventFilter(old, this);
    m_widget = next;
    m_multiLine = multiLine;
    SetText(text);
    if (visible) {
        next->show();
        next->raise();
    }
    old->hide();
    // Deletion waits for the event loop, so this call may come from inside one of the old field's
    // own events.
    old->deleteLater();
    if (focused)
        next->setFocus();
    return true;
}

void CCaptionEdit::Show(const QRect& rect, const QString& text, const QFont& font, const QColor& back)
{
    m_widget->setFont(font);
    QPalette palette = m_widget->palette();
    palette.setColor(QPalette::Base, back);
    m_widget->setPalette(palette);
    m_widget->setGeometry(rect);
    SetText(text);
    if (auto* line = qobject_cast<QLineEdit*>(m_widget)) {
        line->setTextMargins(2, 0, 2, 0);
        line->selectAll();
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(m_widget)) {
        plain->selectAll();
    }
    // Filling the field is not an edit: the flag is cleared after SetText so that IsModified
    // reports only later changes.
    SetModified(false);
    m_widget->raise();
    m_widget->show();
    m_widget->setFocus();
}

void CCaptionEdit::Hide()
{
    if (!m_widget)
        return;
    // Hiding a focused field sends it FocusOut; m_ending keeps eventFilter from reporting that as
    // the user leaving the field.
    m_ending = true;
    m_widget->hide();
    m_ending = false;
}

bool CCaptionEdit::IsVisible() const
{
    // isHidden looks at the field's own state, so a field that was shown counts as visible even
    // while its parent window is not.
    return m_widget && !m_widget->isHidden();
}

QString CCaptionEdit::Text() const
{
    // A null m_widget fails both casts, so the result is then an empty string.
    if (auto* line = qobject_cast<QLineEdit*>(m_widget))
        return line->text();
    if (auto* plain = qobject_cast<QPlainTextEdit*>(m_widget))
        return plain->toPlainText();
    return {};
}

void CCaptionEdit::SetText(const QString& text)
{
    if (auto* line = qobject_cast<QLineEdit*>(m_widget))
        line->setText(text);
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(m_widget))
        plain->setPlainText(text);
}

bool CCaptionEdit::IsModified() const
{
    if (auto* line = qobject_cast<QLineEdit*>(m_widget))
        return line->isModified();
    if (auto* plain = qobject_cast<QPlainTextEdit*>(m_widget))
        return plain->document()->isModified();
    return false;
}

void CCaptionEdit::SetModified(bool modified)
{
    if (auto* line = qobject_cast<QLineEdit*>(m_widget))
        line->setModified(modified);
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(m_widget))
        plain->document()->setModified(modified);
}

bool CCaptionEdit::HasSelection() const
{
    if (auto* line = qobject_cast<QLineEdit*>(m_widget))
        return line->hasSelectedText();
    if (auto* plain = qobject_cast<QPlainTextEdit*>(m_widget))
        return plain->textCursor().hasSelection();
    return false;
}

bool CCaptionEdit::CanUndo() const
{
    if (auto* line = qobject_cast<QLineEdit*>(m_widget))
        return line->isUndoAvailable();
    if (auto* plain = qobject_cast<QPlainTextEdit*>(m_widget))
        return plain->document()->isUndoAvailable();
    return false;
}

void CCaptionEdit::Cut()
{
    if (auto* line = qobject_cast<QLineEdit*>(m_widget))
        line->cut();
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(m_widget))
        plain->cut();
}

void CCaptionEdit::Copy()
{
    if (auto* line = qobject_cast<QLineEdit*>(m_widget))
        line->copy();
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(m_widget))
        plain->copy();
}

void CCaptionEdit::Paste()
{
    if (auto* line = qobject_cast<QLineEdit*>(m_widget))
        line->paste();
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(m_widget))
        plain->paste();
}

void CCaptionEdit::Clear()
{
    // Delete with nothing selected takes the character to the right, as the key does.
    if (auto* line = qobject_cast<QLineEdit*>(m_widget)) {
        line->del();
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(m_widget)) {
        QTextCursor cursor = plain->textCursor();
        cursor.deleteChar();
        plain->setTextCursor(cursor);
    }
}

void CCaptionEdit::Undo()
{
    if (auto* line = qobject_cast<QLineEdit*>(m_widget))
        line->undo();
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(m_widget))
        plain->undo();
}

bool CCaptionEdit::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_widget)
        return false;
    if (event->type() == QEvent::ShortcutOverride) {
        // Keys the editor uses itself never reach the frame's accelerators while it edits.
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Delete || key->matches(QKeySequence::Copy) || key->matches(QKeySequence::Cut)
            || key->matches(QKeySequence::Paste) || key->matches(QKeySequence::Undo) || key->key() == Qt::Key_Escape
            || key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // An accepted ShortcutOverride makes Qt deliver the key as an ordinary KeyPress, which
            // is handled below.
            event->accept();
            return true;
        }
        return false;
    }
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Ctrl+Enter goes on to the field itself, while Shift+Enter commits like plain Enter.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && !(key->modifiers() & Qt::ControlModifier)) {
            if (onCommit)
                onCommit();
            return true;
        }
        if (key->key() == Qt::Key_Escape) {
            // The flag is cleared before the callback, so a handler that checks IsModified finds
            // no changes.
            SetModified(false);
            if (onCancel)
                onCancel();
            return true;
        }
        if (key->key() == Qt::Key_Delete) {
            // Shift+Delete cuts the selection; with the text ABC, nothing selected and the cursor
            // after A, plain Delete leaves AC.
            if (key->modifiers() & Qt::ShiftModifier)
                Cut();
            else
                Clear();
            return true;
        }
        return false;
    }
    // IsVisible keeps a field that is already hidden from being reported; the event itself still
    // goes on to the field.
    if (event->type() == QEvent::FocusOut && !m_ending && IsVisible()) {
        if (onFocusLost)
            onFocusLost();
    }
    return false;
}
