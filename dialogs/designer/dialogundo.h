#pragma once
// CDialogUndo: the undo and redo history of one designed dialog. A step keeps clones of the items
// it concerns (insertions, deletions, changes) or the dialog's own state (size, caption, font, the
// shift of an auto-size). Items are found again by their unique id, so a step outlives the object
// it was recorded from. At most ten steps are kept in each direction.

#include <QSize>
#include <QString>

#include <deque>
#include <memory>
#include <vector>

class CDialogDoc;
class CDialogItem;

class CDialogUndo {
public:
    enum Kind { Insert = 0, Delete = 1, Change = 2, Font = 3, Size = 4, Caption = 5, AutoSize = 6 };
    static constexpr size_t kMaxSteps = 10;

    CDialogUndo() = default;
    CDialogUndo(const CDialogUndo&) = delete;
    CDialogUndo& operator=(const CDialogUndo&) = delete;
    virtual ~CDialogUndo();

    // Records a step of clones of the items as they are now; an empty list records nothing.
    void RecordItems(int kind, const std::vector<CDialogItem*>& items);
    void RecordItem(int kind, CDialogItem* item);
    // Records the dialog's size, caption and font.
    void RecordDialog(int kind, const CDialogDoc* doc);
    // Records the dialog's state and the shift (dx, dy) that auto-size is about to give the items.
    void RecordAutoSize(int dx, int dy, const CDialogDoc* doc);
    // Takes back the newest step (a command that recorded one and then changed nothing).
    void DiscardLast();

    void Undo(CDialogDoc* doc);
    void Redo(CDialogDoc* doc);
    bool CanUndo() const { return !m_undo.empty(); }
    bool CanRedo() const { return !m_redo.empty(); }
    size_t UndoCount() const { return m_undo.size(); }
    size_t RedoCount() const { return m_redo.size(); }
    // The kind of the newest step to undo, or -1.
    int LastKind() const;
    void ClearUndo() { m_undo.clear(); }
    void ClearRedo() { m_redo.clear(); }

private:
    struct DialogState {
        QSize size;
        QString caption;
        QString fontName;
        int fontSize = 0;
        int dx = 0, dy = 0;
    };
    struct Step {
        int kind = 0;
        std::vector<CDialogItem*> elements; // clones, newest first; the step owns them
        std::unique_ptr<DialogState> state;
        ~Step();
    };
    using Steps = std::deque<std::unique_ptr<Step>>; // newest first

    void push(std::unique_ptr<Step> step);
    void trim();
    static void play(Step& step, CDialogDoc* doc, bool undo);
    static void deleteItems(Step& step, CDialogDoc* doc);
    static void insertItems(Step& step, CDialogDoc* doc);
    static void swapItems(Step& step, CDialogDoc* doc);
    static DialogState stateOf(const CDialogDoc* doc);

    Steps m_undo;
    Steps m_redo;
};
