#pragma once
// The fixed column tables of the three element lists built on the report list control: the
// document list, the attached-files list and the report list.

#include <QString>

#include <span>

struct ColumnDescriptor {
    unsigned stringId; // 0: no caption (the icon column)
    int width;
    int format; // 0 left, 1 right, 2 centre
    bool visible;
};

std::span<const ColumnDescriptor> DocumentListColumns();
std::span<const ColumnDescriptor> AttachedFilesColumns();
std::span<const ColumnDescriptor> ReportListColumns();

// The caption of column `id` of a table: the string of its row; empty for the icon column and
// for an id outside the table.
QString GetColumnName(std::span<const ColumnDescriptor> table, int id);
