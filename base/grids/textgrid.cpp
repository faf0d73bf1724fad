/*
 * Keeps cell texts in a map: reading a missing cell gives an empty string, writing creates it.
 */
#include "base/grids/textgrid.h"

CGridControl2::~CGridControl2() = default;

QString CGridControl2::GetCellText(QPoint pt)
{
    const auto it = m_mapCells.find(CellKey(pt));
    return it == m_mapCells.end() ? QString() : it->second->m_strText;
}

void CGridControl2::SetCellText(QPoint pt, const QString& text)
{
    // operator[] leaves a null pointer under a new key, hence the check.
    auto& cell = m_mapCells[CellKey(pt)];
    if (!cell)
        cell = std::make_unique<CGridCell2>();
    cell->m_strText = text;
}

int CGridControl2::GetCellFixedSize(QPoint)
{
    return 0;
}
