#pragma once
// CSheetUndo: the book's undo and redo histories of the user's edits: cells, column widths and
// row heights, pictures and the user button bar's buttons. A step keeps the state that applying it restores; applying
// swaps that state with the page's, so the same step moves between the two histories.

#include "platform/core/types.h"

#include <list>
#include <map>
#include <memory>

class CCell6;
struct CPagePicture;
struct CUserButton;
class CSheetDoc;
class CSheetPage;

class CSheetUndo {
public:
    enum Kind {
        kCells = 0,
        kButtonChanged = 1,
        kButtonRemoved = 2,
        kButtonInserted = 3,
        kWidths = 4,
        kHeights = 5,
        kPicture = 6
    };
    static constexpr size_t kMaxSteps = 10;

    struct CUndoItem {
        virtual ~CUndoItem();
        int kind = kCells;
        CSheetPage* page = nullptr;
        // Key row << 16 | column; null: there was no cell.
        std::map<DWORD, std::unique_ptr<CCell6>> cells;
        std::map<long, int> sizes;
        // kPicture: the picture at the anchor (null: none).
        DWORD anchor = 0;
        std::unique_ptr<CPagePicture> picture;
        // The user button bar's steps: the button as it was, and for a removed button the
        // identifier of the one before it (0: it was first).
        std::unique_ptr<CUserButton> button;
        DWORD position = 0;
    };

    CSheetUndo();
    virtual ~CSheetUndo();
    CSheetUndo(const CSheetUndo&) = delete;
    CSheetUndo& operator=(const CSheetUndo&) = delete;

    bool m_bRecording = true;

    // Opens a cell step for the page; RecordCell then adds the cells about to change.
    void BeginCellStep(CSheetPage* page, int kind = kCells);
    void RecordCell(const CCell6* cell, int column, int row);
    // One step of one cell (the in-place editor's commit).
    void RecordEditedCell(CSheetPage* page, int kind, const CCell6* cell, int column, int row);
    // The widths (kind 4) or heights (kind 5) of columns or rows first .. end - 1.
    void RecordSizes(CSheetPage* page, int kind, int first, int end);

    // The picture anchored at a cell before it changes (null: none there).
    void RecordPicture(CSheetPage* page, int column, int row, const CPagePicture* picture);
    // The user button bar: a button before it changes (kind 1) or after it was inserted (3).
    void RecordButton(int kind, const CUserButton& button);
    // A button removed from after the button `position` (0: it was first).
    void RecordRemovedButton(const CUserButton& button, DWORD position);

    void Undo(CSheetDoc* book);
    void Redo(CSheetDoc* book);
    bool CanUndo() const { return !m_undo.empty(); }
    bool CanRedo() const { return !m_redo.empty(); }
    void ClearUndo() { m_undo.clear(); }
    void ClearRedo() { m_redo.clear(); }
    void Clear()
    {
        ClearUndo();
        ClearRedo();
    }
    size_t UndoCount() const { return m_undo.size(); }

    static DWORD Key(int column, int row) { return DWORD(row) << 16 | (DWORD(column) & 0xFFFF); }

private:
    using History = std::list<std::unique_ptr<CUndoItem>>;
    CUndoItem* Push(CSheetPage* page, int kind);
    static void Trim(History& history);
    static void Apply(CSheetDoc* book, CUndoItem& step);
    static void ApplyButton(CSheetDoc* book, CUndoItem& step);
    void Move(CSheetDoc* book, History& from, History& to);

    History m_undo; // newest first
    History m_redo;
};
