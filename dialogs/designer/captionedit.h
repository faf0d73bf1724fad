#pragma once
// CCaptionEdit: the designer's in-place caption editor, an edit field over the item being
// edited. Enter commits and Escape cancels (the view hears them as the notifications CEN_COMMIT
// and CEN_CANCEL of control 511), leaving the field commits, and Delete deletes text in the
// field, never items. It is single-line or multi-line as the item's caption is.

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>

#include <functional>
#include <memory>

class QWidget;
class QFont;
class QColor;

class CCaptionEdit : public QObject {
public:
    explicit CCaptionEdit(QWidget* parent);
    ~CCaptionEdit() override;

    // Switches between a single-line and a multi-line field, keeping text, place and focus.
    bool SetMultiLine(bool multiLine);
    bool IsMultiLine() const { return m_multiLine; }
    QWidget* widget() const { return m_widget; }

    void Show(const QRect& rect, const QString& text, const QFont& font, const QColor& back);
    void Hide();
    bool IsVisible() const;
    QString Text() const;
    void SetText(const QString& text);
    bool IsModified() const;
    void SetModified(bool modified);
    bool HasSelection() const;
    bool CanUndo() const;
    // The clipboard and delete commands while editing (WM_CUT, WM_COPY, WM_PASTE, WM_CLEAR, EM_UNDO).
    void Cut();
    void Copy();
    void Paste();
    void Clear();
    void Undo();

    // The view's handlers of the editor's notifications.
    std::function<void()> onCommit;
    std::function<void()> onCancel;
    std::function<void()> onFocusLost;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* makeWidget(bool multiLine);

    QPointer<QWidget> m_parent;
    QPointer<QWidget> m_widget;
    bool m_multiLine = false;
    bool m_ending = false;
};
