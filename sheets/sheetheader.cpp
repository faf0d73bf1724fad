#include "sheets/sheetheader.h"

#include "sheets/page.h"
#include "sheets/sheetdoc.h"

#include <QStringList>

#include <algorithm>

namespace {
constexpr int kMaxLevel = 127;
// A merge word holds seven bits of columns and of rows.
constexpr int kMaxSpan = 127;
} // namespace

// ---- nodes ----

CHeaderNode::CHeaderNode(CHeaderMakerImpl* maker, int level, const QString& caption, CHeaderNode* parent)
    : m_maker(maker), m_level(level), m_strCaption(caption), m_parent(parent)
{}

CHeaderNode::~CHeaderNode()
{
    qDeleteAll(m_children);
}

CHeaderNode* CHeaderNode::AddChild(int level, const QString& caption)
{
    m_children.push_back(new CHeaderNode(m_maker, level, caption, this));
    return m_children.back();
}

int CHeaderNode::Leaves() const
{
    if (m_children.isEmpty())
        return 1;
    int leaves = 0;
    for (const CHeaderNode* child : m_children)
        leaves += child->Leaves();
    return leaves;
}

int CHeaderNode::Depth() const
{
    int depth = m_level;
    for (const CHeaderNode* child : m_children)
        depth = std::max(depth, child->Depth());
    return depth;
}

// ---- reading and laying out ----

CHeaderMakerImpl::CHeaderMakerImpl(CHeaderMaker* maker)
    : m_maker(maker), m_root(std::make_unique<CHeaderNode>(this, 0, QStringLiteral("root"), nullptr))
{}

CHeaderMakerImpl::~CHeaderMakerImpl() = default;

void CHeaderMakerImpl::Build(const QString& text)
{
    m_items.clear();
    for (QString line : text.split(u'\n')) {
        if (line.endsWith(u'\r'))
            line.chop(1);
        const qsizetype colon = line.indexOf(u':');
        Item item{0, QString()};
        if (colon >= 0) {
            item.level = line.left(colon).trimmed().toInt();
            item.caption = line.mid(colon + 1).trimmed();
        }
        m_items.push_back(item);
    }
    m_next = 0;
    Read(*m_root);
    const int depth = m_root->Depth();
    int column = 0;
    for (const CHeaderNode* node : m_root->m_children) {
        Lay(*node, column, depth);
        column += node->Leaves();
    }
}

void CHeaderMakerImpl::Read(CHeaderNode& node)
{
    // An item closes every open caption whose level is not below its own; an empty caption, or
    // an item more than one level below the one before it, ends the reading.
    while (m_next < m_items.size()) {
        const Item& item = m_items[m_next];
        // Merged blocks span at most 127 rows: deeper levels end the header too.
        if (item.caption.isEmpty() || item.level > kMaxLevel)
            return;
        if (item.level == node.m_level + 1) {
            node.AddChild(item.level, item.caption);
            ++m_next;
        } else if (item.level == node.m_level + 2 && !node.m_children.isEmpty()) {
            Read(*node.m_children.back());
        } else {
            return;
        }
    }
}

void CHeaderMakerImpl::Lay(const CHeaderNode& node, int column, int depth)
{
    const int row = node.m_level - 1;
    const int rows = node.m_children.isEmpty() ? depth - node.m_level + 1 : 1;
    m_maker->PlaceCell(column, row, node.Leaves(), rows, node.m_strCaption);
    m_maker->FrameCell(column, row);
    for (const CHeaderNode* child : node.m_children) {
        Lay(*child, column, depth);
        column += child->Leaves();
    }
}

CHeaderMaker::CHeaderMaker() : m_impl(std::make_unique<CHeaderMakerImpl>(this)) {}

CHeaderMaker::~CHeaderMaker() = default;

void CHeaderMaker::Build(const QString& text)
{
    m_impl->Build(text);
}

// ---- on a page ----

void CHeaderMakerSheet::PlaceCell(int column, int row, int columns, int rows, const QString& caption)
{
    const QPoint at(m_column + column, m_row + row);
    if (at.x() >= CSheetPage::kMaxColumns || at.y() >= CSheetPage::kMaxRows)
        return;
    // A caption over more columns (or rows) than a block can span merges what it can; the
    // shading still covers all of it, within the page.
    columns = std::min(columns, CSheetPage::kMaxColumns - at.x());
    rows = std::min(rows, CSheetPage::kMaxRows - at.y());
    CCell6* cell = m_page->GetCellGrow(at);
    QString text = caption;
    const bool lines = text.contains(u'|');
    text.replace(u'|', QStringLiteral("\r\n"));
    cell->SetString(text);
    if (lines)
        cell->SetMultiline(true);
    if (columns != 1 || rows != 1)
        m_page->MergeCells(at.x(), at.y(), std::min(columns, kMaxSpan), std::min(rows, kMaxSpan));
    if (!(m_flags & 2))
        m_page->SetBkColor(QRect(at.x(), at.y(), columns, rows), SheetStdColor(0));
}

void CHeaderMakerSheet::FrameCell(int column, int row)
{
    if (m_flags & 1)
        return;
    CELL_SET_BORDER frame;
    frame.flags = 0x1000000F;
    frame.styles.fill(1);
    m_page->SetBorder(QRect(m_column + column, m_row + row, 1, 1), frame);
}
