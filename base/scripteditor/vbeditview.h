#pragma once
// The script editor's view: the text with syntax colouring, keywords in the lists' letter case,
// breakpoints in the left margin and the line where the debugger stopped.

#include <QPlainTextEdit>
#include <QSet>

class CVBHighlighter;
class QPrinter;

class CVBEditView : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit CVBEditView(QWidget* parent = nullptr);

    // Loads a text: keywords take the lists' case and the document is not modified.
    void SetText(const QString& text);
    QString Text() const { return toPlainText(); }

    // Breakpoints by line, from 1.
    void ToggleBreakpoint(int line);
    const QSet<int>& Breakpoints() const { return m_breakpoints; }
    // The line where execution stopped (0: none).
    void SetCurrentLine(int line);
    int CurrentLine() const { return m_currentLine; }

    // Selects length characters from a column of a line (both from 0).
    void SelectAt(int line, int column, int length);
    // Replaces the selection (or the current line when nothing is selected) with the code that
    // the string-literal editor gives. False when the dialog was cancelled.
    bool EditStringLiteral();

    int MarginWidth() const;

    // ---- editing commands ----
    // Puts c before the first character of each selected line, or takes a leading c away; a
    // selection that ends at the start of a line leaves that line alone. Whole lines stay
    // selected.
    void BlockCommand(QChar c, bool insert);
    // The selection in lower or upper case; keywords keep the lists' form.
    void ChangeCase(bool upper);
    // Replaces the selection with a procedure skeleton ("Sub" or "Function").
    void InsertProcedure(const QString& keyword);
    // The line and column of the selection start (from 1), in the interface language
    // ("Стр 1, кол 1"); "Ln %1, Col %2" without a language library.
    QString PositionText() const;
    // The module of an "'#include" directive on the caret's line; empty when none.
    QString IncludeNameAtCaret() const;
    // The word the help is asked about: the selected part of the caret's line, or the run of
    // letters and digits that holds the character at the caret; trimmed, empty for none.
    QString HelpWordAtCaret() const;
    // Puts the caret at a column of a line (both from 0).
    void GotoLine(int line, int column = 0);

    // ---- find and replace ----
    // Searches from the selection, wrapping once; selects the match. False when none.
    bool FindNext(const QString& text, bool down, bool matchCase, bool wholeWord);
    // Replaces the selection when it is the text, then finds the next one.
    bool ReplaceNext(const QString& text, const QString& replacement, bool matchCase, bool wholeWord);
    // Replaces every occurrence once (one undo step); the number replaced.
    int ReplaceAll(const QString& text, const QString& replacement, bool matchCase, bool wholeWord);

    // Prints the text in black, whatever its colours, leaving the view as it was.
    void Print(QPrinter* printer) const;

signals:
    void breakpointToggled(int line, bool set);
    // The Insert key switched between inserting and overtyping.
    void overwriteToggled(bool overwrite);

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    friend class CVBMargin;
    void FixKeywordCase(int from, int to);
    void OnContentsChange(int position, int removed, int added);
    void FixPendingCase();
    void UpdateSelections();
    void PaintMargin(QPaintEvent* event);
    void MarginClicked(int y);

    QWidget* m_margin;
    CVBHighlighter* m_highlighter;
    QSet<int> m_breakpoints;
    int m_currentLine = 0;
    bool m_fixing = false;
    int m_pendingFrom = -1; // the range of changes whose keywords wait for their case
    int m_pendingTo = -1;
};
