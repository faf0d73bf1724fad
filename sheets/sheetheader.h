#pragma once
// Multi-level table headers: an indented text ("1:Income", "2:Cash", ...) read into a tree of
// captions and laid out as cells, each spanning the captions below it.

#include <QList>
#include <QString>

#include <memory>

class CHeaderMaker;
class CHeaderMakerImpl;
class CSheetPage;

// One caption of the header; it owns its children.
class CHeaderNode {
public:
    CHeaderNode(CHeaderMakerImpl* maker, int level, const QString& caption, CHeaderNode* parent);
    virtual ~CHeaderNode();
    CHeaderNode(const CHeaderNode&) = delete;
    CHeaderNode& operator=(const CHeaderNode&) = delete;

    CHeaderMakerImpl* m_maker;
    int m_level;
    QString m_strCaption;
    CHeaderNode* m_parent;
    QList<CHeaderNode*> m_children;

    CHeaderNode* AddChild(int level, const QString& caption);
    // Columns spanned: the captions of the last header row under this one.
    int Leaves() const;
    int Depth() const;
};

// Reads the text into the tree and walks it for its maker.
class CHeaderMakerImpl {
public:
    explicit CHeaderMakerImpl(CHeaderMaker* maker);
    virtual ~CHeaderMakerImpl();

    void Build(const QString& text);
    const CHeaderNode& Root() const { return *m_root; }

private:
    struct Item {
        int level;
        QString caption;
    };
    void Read(CHeaderNode& node);
    void Lay(const CHeaderNode& node, int column, int depth);

    CHeaderMaker* m_maker;
    std::unique_ptr<CHeaderNode> m_root;
    QList<Item> m_items;
    qsizetype m_next = 0;
};

class CHeaderMaker {
public:
    CHeaderMaker();
    virtual ~CHeaderMaker();
    // Puts one caption at header column and row (0-based) spanning columns x rows.
    virtual void PlaceCell(int column, int row, int columns, int rows, const QString& caption) = 0;
    virtual void FrameCell(int column, int row) = 0;
    virtual void Build(const QString& text);

private:
    std::unique_ptr<CHeaderMakerImpl> m_impl;
};

// Lays a header on a page: merged, framed (unless flag bit 0) and shaded (unless bit 1) cells.
class CHeaderMakerSheet : public CHeaderMaker {
public:
    CHeaderMakerSheet(CSheetPage* page, int flags, int columnOffset, int rowOffset)
        : m_page(page), m_flags(flags), m_column(columnOffset), m_row(rowOffset)
    {}
    void PlaceCell(int column, int row, int columns, int rows, const QString& caption) override;
    void FrameCell(int column, int row) override;

private:
    CSheetPage* m_page;
    int m_flags;
    int m_column;
    int m_row;
};
