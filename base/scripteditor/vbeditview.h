#pragma once
// The script editor's view: the text with syntax colouring, keywords in the lists' letter case,
// breakpoints in the left margin and the line where the debugger stopped.

#include <QPlainTextEdit>
#include <QSet>

class CVBHighlighter;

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

signals:
    void breakpointToggled(int line, bool set);

protected:
    void resizeEvent(QResizeEvent* event) override;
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
