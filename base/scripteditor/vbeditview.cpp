/*
 * Edits script text with coloured keywords, corrects their letter case, and draws a margin with
 * breakpoints and the current line. A change to the text is noted as a range of positions and
 * handled later from the event loop by FixPendingCase, while SetText and ChangeCase settle the
 * case at once. m_fixing is set while SetText or the case pass writes, so that their own changes
 * do not start another pass. Breakpoints and the current line are counted from 1, whereas GotoLine
 * and SelectAt take lines from 0.
 */
#include "base/scripteditor/vbeditview.h"

#include "base/scripteditor/stringdialog.h"
#include "base/scripteditor/vbhighlighter.h"
#include "base/scripteditor/vbsyntax.h"
#include "base/scripteditor/vbeditids.h"
#include "platform/ui/resources.h"

#include <QFontDatabase>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QPrinter>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <memory>

// The strip left of the text. It holds no state: painting and clicks go back to the view, which is
// also its parent and so outlives it.
class CVBMargin : public QWidget {
public:
    explicit CVBMargin(CVBEditView* view) : QWidget(view), m_view(view) {}
    QSize sizeHint() const override { return QSize(m_view->MarginWidth(), 0); }

protected:
    void paintEvent(QPaintEvent* event) override { m_view->PaintMargin(event); }
    void mousePressEvent(QMouseEvent* event) override { m_view->MarginClicked(int(event->position().y())); }

private:
    CVBEditView* m_view;
};

CVBEditView::CVBEditView(QWidget* parent)
    : QPlainTextEdit(parent), m_margin(new CVBMargin(this)), m_highlighter(new CVBHighlighter(document()))
{
    QFont font(QStringLiteral("Courier New"), 10);
    // QFontInfo describes the font actually found, so a proportional substitute for a missing
    // Courier New is noticed and the system's fixed font used instead.
    if (!QFontInfo(font).fixedPitch()) {
        font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        font.setPointSize(10);
    }
    setFont(font);
    setLineWrapMode(NoWrap);
    // Tab stops every fifth of an inch.
    setTabStopDistance(logicalDpiX() / 5.0);
    // The viewport gives up this strip on the left; the margin widget is laid over it in
    // resizeEvent.
    setViewportMargins(MarginWidth(), 0, 0, 0);
    connect(document(), &QTextDocument::contentsChange, this, &CVBEditView::OnContentsChange);
    // A non-zero dy means the text has scrolled, and the margin's pixels move by the same amount.
    // Otherwise only the rows that the text repaints are redrawn.
    connect(this, &QPlainTextEdit::updateRequest, this, [this](const QRect& rect, int dy) {
        if (dy)
            m_margin->scroll(0, dy);
        else
            m_margin->update(0, rect.y(), m_margin->width(), rect.height());
    });
}

int CVBEditView::MarginWidth() const
{
    // Square marks of the font height less 4 start 2 pixels in: with a height of 16 the strip is
    // 20 wide and a mark 12.
    return fontMetrics().height() + 4;
}

void CVBEditView::resizeEvent(QResizeEvent* event)
{
    QPlainTextEdit::resizeEvent(event);
    const QRect r = contentsRect();
    // No layout manages the margin, so it has to be placed again at each resize.
    m_margin->setGeometry(QRect(r.left(), r.top(), MarginWidth(), r.height()));
}

void CVBEditView::SetText(const QString& text)
{
    // With m_fixing set, loading the text queues no case pass; the whole text is corrected
    // directly below.
    m_fixing = true;
    setPlainText(text);
    m_fixing = false;
    // A waiting range refers to the old text. Once it is dropped, a FixPendingCase still in the
    // queue finds -1 and does nothing.
    m_pendingFrom = m_pendingTo = -1;
    FixKeywordCase(0, document()->characterCount() - 1);
    // The case fixes are edits too, so the undo history and the modified state are cleared after
    // them; Undo cannot go back past the loaded text.
    document()->clearUndoRedoStacks();
    document()->setModified(false);
}

// Keywords, constants and function names take the lists' letter case as soon as they are
// coloured; the replacement has the word's length, so positions do not move.
void CVBEditView::FixKeywordCase(int from, int to)
{
    // Stops the pass from starting again through the changes it makes itself.
    if (m_fixing)
        return;
    QTextBlock block = document()->findBlock(from);
    // Whole lines are scanned, from the one holding `from` to the one holding `to`; qMax keeps the
    // last line from falling before the first.
    const QTextBlock last = document()->findBlock(qMax(from, to));
    m_fixing = true;
    QTextCursor cursor(document());
    bool editing = false;
    for (; block.isValid(); block = block.next()) {
        QVector<vbsyntax::CaseFix> fixes;
        vbsyntax::Scan(block.text(), nullptr, &fixes);
        for (const vbsyntax::CaseFix& fix : fixes) {
            // The edit block is opened at the first fix only. Joining it to the previous one lets
            // a single Undo take back both the typing and its correction.
            if (!editing) {
                cursor.joinPreviousEditBlock();
                editing = true;
            }
            // Scan counts from the start of the line and the cursor from the start of the text: in
            // a line at position 120, a three-letter word at 4 is selected from 124 to 127.
            cursor.setPosition(block.position() + fix.start);
            cursor.setPosition(block.position() + fix.start + int(fix.form.size()), QTextCursor::KeepAnchor);
            cursor.insertText(fix.form);
        }
        if (block == last)
            break;
    }
    if (editing)
        cursor.endEditBlock();
    m_fixing = false;
}

// The document is not changed from inside its own change signal: the lines go through the
// event loop, merged while several changes wait.
void CVBEditView::OnContentsChange(int position, int removed, int added)
{
    Q_UNUSED(removed);
    if (m_fixing)
        return;
    // A negative m_pendingFrom means that nothing waits. Three characters added at 10 and then two
    // at 40 give one range, 10 to 42, and only the first change queues a call.
    const bool queued = m_pendingFrom >= 0;
    m_pendingFrom = queued ? qMin(m_pendingFrom, position) : position;
    m_pendingTo = queued ? qMax(m_pendingTo, position + added) : position + added;
    if (!queued)
        QMetaObject::invokeMethod(this, &CVBEditView::FixPendingCase, Qt::QueuedConnection);
}

void CVBEditView::FixPendingCase()
{
    const int from = m_pendingFrom;
    // The text may have become shorter since the range was noted, so its end is held to the last
    // position.
    const int to = qMin(m_pendingTo, document()->characterCount() - 1);
    m_pendingFrom = m_pendingTo = -1;
    if (from >= 0 && from <= to)
        FixKeywordCase(from, to);
}

void CVBEditView::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Insert && event->modifiers() == Qt::NoModifier) {
        // Insert switches overtyping on and off, as in every text editor of the platform.
        setOverwriteMode(!overwriteMode());
        emit overwriteToggled(overwriteMode());
        return;
    }
    // Shift+Tab usually arrives as Key_Backtab, but Key_Tab with the Shift modifier is taken as
    // well.
    const bool tab = event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab;
    if (!tab || !textCursor().hasSelection()) {
        QPlainTextEdit::keyPressEvent(event);
        return;
    }
    // Tab over a selection indents its lines, Shift+Tab unindents them.
    const bool unindent = event->key() == Qt::Key_Backtab || (event->modifiers() & Qt::ShiftModifier);
    BlockCommand(u'\t', !unindent);
}

// Puts `c` before every selected line, or takes it away from the lines that begin with it and
// leaves the others as they are. One edit block makes the whole command a single Undo step.
void CVBEditView::BlockCommand(QChar c, bool insert)
{
    QTextCursor cursor = textCursor();
    QTextBlock first = document()->findBlock(cursor.selectionStart());
    QTextBlock last = document()->findBlock(cursor.selectionEnd());
    if (last != first && cursor.selectionEnd() == last.position())
        last = last.previous();
    QTextCursor edit(document());
    edit.beginEditBlock();
    for (QTextBlock b = first; b.isValid(); b = b.next()) {
        edit.setPosition(b.position());
        if (insert)
            edit.insertText(QString(c));
        else if (b.text().startsWith(c))
            edit.deleteChar();
        if (b == last)
            break;
    }
    edit.endEditBlock();
    cursor.setPosition(first.position());
    // The lines are selected again in full, so the command can be repeated. A block's length
    // counts its line end, which the -1 leaves out.
    cursor.setPosition(last.position() + last.length() - 1, QTextCursor::KeepAnchor);
    setTextCursor(cursor);
}

void CVBEditView::ChangeCase(bool upper)
{
    QTextCursor cursor = textCursor();
    if (!cursor.hasSelection())
        return;
    // The ends are noted first, because insertText leaves the cursor without a selection. Line
    // ends in selectedText are paragraph separators, which insertText turns back into line ends.
    const int start = cursor.selectionStart();
    const int end = cursor.selectionEnd();
    const QString text = cursor.selectedText();
    cursor.insertText(upper ? text.toUpper() : text.toLower());
    // The keywords take the lists' form now, so that the selection is read back as it will stay.
    FixPendingCase();
    cursor.setPosition(start);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    setTextCursor(cursor);
}

void CVBEditView::InsertProcedure(const QString& keyword)
{
    // For "Sub" this gives a line break, "Sub " ready for a name, "End Sub" and another line
    // break. A selection is replaced.
    textCursor().insertText(QStringLiteral("\n%1 \nEnd %1\n").arg(keyword));
}

QString CVBEditView::PositionText() const
{
    const QTextCursor cursor = textCursor();
    // The start of the selection is shown, whichever way it was made. Both numbers count from 1,
    // and a tab counts as one column.
    const QTextBlock block = document()->findBlock(cursor.selectionStart());
    // The pane speaks the interface language; without a language library, the classic text.
    QString format = CResources::LoadString(IDS_VBEDIT_POSITION);
    if (format.isEmpty())
        format = QStringLiteral("Ln %1, Col %2");
    return format.arg(block.blockNumber() + 1).arg(cursor.selectionStart() - block.position() + 1);
}

// Finds the module named by an include comment on the caret's line, in any letter case: '#include
// "a.vbs" gives a.vbs. The quotes may be missing; the name then runs to the end of the line.
QString CVBEditView::IncludeNameAtCaret() const
{
    const QString line = textCursor().block().text().left(1023);
    static const QString marker = QStringLiteral("'#include");
    for (qsizetype at = line.indexOf(marker, 0, Qt::CaseInsensitive); at >= 0;
         at = line.indexOf(marker, at + 1, Qt::CaseInsensitive)) {
        qsizetype pos = at + marker.size();
        while (pos < line.size() && (line.at(pos) == u' ' || line.at(pos) == u'\t'))
            ++pos;
        if (pos < line.size() && line.at(pos) == u'"')
            ++pos;
        qsizetype end = line.indexOf(u'"', pos);
        if (end < 0)
            end = line.size();
        const QString name = line.mid(pos, end - pos);
        if (!name.isEmpty())
            return name;
        // An empty name does not end the search. The loop adds 1, so it goes on from the closing
        // quote: for '#include "" the quote is at 11, `at` becomes 10 and the next search starts
        // at 11.
        at = end - 1;
    }
    return {};
}

QString CVBEditView::HelpWordAtCaret() const
{
    const QTextCursor cursor = textCursor();
    const QTextBlock block = cursor.block();
    const QString line = block.text().left(1023);
    const int caret = cursor.position() - block.position();
    if (cursor.hasSelection()) {
        // The selection is cut to the caret's line: a start on an earlier line becomes 0, and an
        // end on a later line becomes the line's length.
        const int from = qMax(cursor.selectionStart() - block.position(), 0);
        const int to = qMin(cursor.selectionEnd() - block.position(), int(line.size()));
        return from < to ? line.mid(from, to - from).trimmed() : QString();
    }
    auto inWord = [&](int at) { return at >= 0 && at < line.size() && line.at(at).isLetterOrNumber(); };
    // The word must contain the character right after the caret. In "MsgBox" at the start of a
    // line, caret 3 gives the whole word and caret 6 gives nothing. An underscore ends a word.
    if (!inWord(caret))
        return {};
    int from = caret, to = caret;
    while (inWord(from - 1))
        --from;
    while (inWord(to))
        ++to;
    return line.mid(from, to - from);
}

void CVBEditView::GotoLine(int line, int column)
{
    // Line and column are both limited to the text. A block's length includes its line end, so in
    // "abc", of length 4, the column can be 0 to 3.
    const QTextBlock block = document()->findBlockByNumber(qBound(0, line, document()->blockCount() - 1));
    QTextCursor c(block);
    c.setPosition(block.position() + qBound(0, column, block.length() - 1));
    setTextCursor(c);
    ensureCursorVisible();
}

namespace {

QTextDocument::FindFlags findFlags(bool down, bool matchCase, bool wholeWord)
{
    QTextDocument::FindFlags flags;
    if (!down)
        flags |= QTextDocument::FindBackward;
    if (matchCase)
        flags |= QTextDocument::FindCaseSensitively;
    if (wholeWord)
        flags |= QTextDocument::FindWholeWords;
    return flags;
}

} // namespace

bool CVBEditView::FindNext(const QString& text, bool down, bool matchCase, bool wholeWord)
{
    if (text.isEmpty())
        return false;
    const QTextDocument::FindFlags flags = findFlags(down, matchCase, wholeWord);
    // The search starts at the selection's end going down and at its start going up, so repeating
    // it moves past the current hit. If nothing is found, the caret stays where it is.
    QTextCursor found = document()->find(text, textCursor(), flags);
    if (found.isNull()) {
        // Once round: from the other end of the text.
        QTextCursor from(document());
        from.movePosition(down ? QTextCursor::Start : QTextCursor::End);
        found = document()->find(text, from, flags);
    }
    if (found.isNull())
        return false;
    setTextCursor(found);
    return true;
}

// Replaces the current hit and selects the next one. With no matching selection it only searches,
// so the user sees a hit before it is changed. The result tells whether there is a next hit, not
// whether anything was replaced.
bool CVBEditView::ReplaceNext(const QString& text, const QString& replacement, bool matchCase, bool wholeWord)
{
    QTextCursor cursor = textCursor();
    if (cursor.hasSelection()) {
        // The selection is replaced only when a search from its start finds exactly it.
        QTextCursor at(document());
        at.setPosition(cursor.selectionStart());
        const QTextCursor match = document()->find(text, at, findFlags(true, matchCase, wholeWord));
        if (!match.isNull() && match.selectionStart() == cursor.selectionStart()
            && match.selectionEnd() == cursor.selectionEnd()) {
            cursor.insertText(replacement);
            // textCursor() gave a copy; it is put back because FindNext searches from the view's
            // own cursor.
            setTextCursor(cursor);
        }
    }
    return FindNext(text, true, matchCase, wholeWord);
}

// Runs once from the start of the text, wherever the caret is, without wrapping. Replaced text is
// not searched again, so "a" by "aa" ends: "aba" becomes "aabaa" with a count of 2.
int CVBEditView::ReplaceAll(const QString& text, const QString& replacement, bool matchCase, bool wholeWord)
{
    if (text.isEmpty())
        return 0;
    const QTextDocument::FindFlags flags = findFlags(true, matchCase, wholeWord);
    QTextCursor edit(document());
    int count = 0;
    // One edit block, so a single Undo takes back all the replacements.
    edit.beginEditBlock();
    for (QTextCursor found = document()->find(text, 0, flags); !found.isNull();
         found = document()->find(text, found, flags)) {
        found.insertText(replacement); // the search goes on after the replacement
        ++count;
    }
    edit.endEditBlock();
    return count;
}

void CVBEditView::Print(QPrinter* printer) const
{
    // A copy of the text in black: the colours are for the screen.
    std::unique_ptr<QTextDocument> copy(document()->clone());
    QTextCursor all(copy.get());
    all.select(QTextCursor::Document);
    QTextCharFormat black;
    black.setForeground(Qt::black);
    black.setFontWeight(QFont::Normal);
    black.setFont(font());
    all.mergeCharFormat(black);
    // A highlighter keeps its colours as extra formats in the line layouts, which merging a
    // character format does not reach.
    for (QTextBlock b = copy->begin(); b.isValid(); b = b.next())
        b.layout()->clearFormats();
    copy->setDefaultFont(font());
    // The order is left, top, right, bottom: an inch on each side except the right, which has half
    // an inch.
    printer->setPageMargins(QMarginsF(25.4, 25.4, 12.7, 25.4), QPageLayout::Millimeter);
    copy->print(printer);
}

bool CVBEditView::canInsertFromMimeData(const QMimeData* source) const
{
    return source->hasText();
}

// Only text is pasted, whatever else the clipboard holds.
void CVBEditView::insertFromMimeData(const QMimeData* source)
{
    if (source->hasText())
        textCursor().insertText(source->text());
}

void CVBEditView::ToggleBreakpoint(int line)
{
    const bool set = !m_breakpoints.contains(line);
    if (set)
        m_breakpoints.insert(line);
    else
        m_breakpoints.remove(line);
    m_margin->update();
    // Sent after the set has changed, with the new state, so a receiver that reads the breakpoints
    // sees the same.
    emit breakpointToggled(line, set);
}

// Marks a line, counted from 1, and brings it into view. Zero or less means no current line: the
// highlight and the arrow go, and the caret stays.
void CVBEditView::SetCurrentLine(int line)
{
    m_currentLine = line;
    if (line > 0) {
        QTextCursor c(document()->findBlockByNumber(line - 1));
        setTextCursor(c);
        ensureCursorVisible();
    }
    UpdateSelections();
    m_margin->update();
}

void CVBEditView::UpdateSelections()
{
    QList<QTextEdit::ExtraSelection> selections;
    if (m_currentLine > 0) {
        QTextEdit::ExtraSelection s;
        s.format.setBackground(QColor(255, 255, 160));
        // A full-width highlight needs a cursor without a selection, so the one below only stands
        // at the start of the line.
        s.format.setProperty(QTextFormat::FullWidthSelection, true);
        s.cursor = QTextCursor(document()->findBlockByNumber(m_currentLine - 1));
        selections << s;
    }
    // The new list replaces the old one, so an empty list removes the highlight.
    setExtraSelections(selections);
}

void CVBEditView::SelectAt(int line, int column, int length)
{
    const QTextBlock block = document()->findBlockByNumber(line);
    // The text may have changed since the hit was found; a line that is gone leaves the selection
    // alone.
    if (!block.isValid())
        return;
    QTextCursor c(block);
    c.setPosition(block.position() + qMin(column, block.length() - 1));
    // The selection never runs past its line: in a line of 10 characters, column 7 and length 6
    // select from 7 to 10.
    c.setPosition(qMin(c.position() + length, block.position() + block.length() - 1), QTextCursor::KeepAnchor);
    setTextCursor(c);
}

void CVBEditView::PaintMargin(QPaintEvent* event)
{
    QPainter painter(m_margin);
    painter.fillRect(event->rect(), palette().window());
    painter.setRenderHint(QPainter::Antialiasing);
    const int size = fontMetrics().height() - 4;
    for (QTextBlock block = firstVisibleBlock(); block.isValid(); block = block.next()) {
        // contentOffset turns document coordinates into those of the viewport, whose top is level
        // with the margin's, so y can be used here unchanged.
        const QRectF r = blockBoundingGeometry(block).translated(contentOffset());
        if (r.top() > event->rect().bottom())
            break;
        const int line = block.blockNumber() + 1;
        const QRect mark(2, int(r.top()) + 2, size, size);
        if (m_breakpoints.contains(line)) {
            painter.setBrush(QColor(160, 0, 0));
            painter.setPen(Qt::NoPen);
            painter.drawEllipse(mark);
        }
        // Drawn after the breakpoint, so the arrow lies on top when both fall on one line.
        if (line == m_currentLine) {
            painter.setBrush(QColor(255, 220, 0));
            painter.setPen(Qt::black);
            const QPoint arrow[3] = {mark.topLeft() + QPoint(2, 1), mark.bottomLeft() + QPoint(2, -1),
                                     QPoint(mark.right(), mark.center().y())};
            painter.drawPolygon(arrow, 3);
        }
    }
}

void CVBEditView::MarginClicked(int y)
{
    // The margin and the viewport share the same y. A click below the last line gives the last
    // line.
    const QTextCursor c = cursorForPosition(QPoint(0, y));
    ToggleBreakpoint(c.blockNumber() + 1);
}

// Opens the selected code, or the caret's whole line, in the string dialog and writes the result
// back in its place. The cursor is a copy until setTextCursor, so a cancel changes neither the
// text nor the visible selection.
bool CVBEditView::EditStringLiteral()
{
    QTextCursor cursor = textCursor();
    if (!cursor.hasSelection())
        cursor.select(QTextCursor::LineUnderCursor);
    CStringDialog dialog(this);
    // Qt marks line ends in selected text with a paragraph separator; the dialog is given plain
    // line feeds, which insertText turns into line ends again.
    dialog.SetCode(cursor.selectedText().replace(QChar::ParagraphSeparator, u'\n'));
    if (dialog.exec() != QDialog::Accepted)
        return false;
    QString code = dialog.Code();
    code.replace(u'\r', u'\n');
    cursor.insertText(code);
    setTextCursor(cursor);
    return true;
}
