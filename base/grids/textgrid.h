#pragma once
// CGridControl2: the simplest grid that keeps its cells itself: plain texts by cell. Every other
// question about a cell keeps the base answers (every cell a label), so a derived grid gives cells
// their kinds.

#include "base/grids/gridcontrol.h"

#include <memory>
#include <unordered_map>

class CGridCell2 {
public:
    QString m_strText;
    COleVariant m_varValue; // kept for derived grids; the grid itself never reads it
};

class CGridControl2 : public CGridControl {
public:
    CGridControl2() = default;
    ~CGridControl2() override;

    QString GetCellText(QPoint pt) override;
    void SetCellText(QPoint pt, const QString& text) override;
    int GetCellFixedSize(QPoint pt) override;

protected:
    static quint64 CellKey(QPoint pt) { return (quint64(quint32(pt.x())) << 32) | quint32(pt.y()); }
    // Cells outside the grid's current size stay and show again when the grid grows.
    std::unordered_map<quint64, std::unique_ptr<CGridCell2>> m_mapCells;
};
