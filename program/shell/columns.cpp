/*
 * Holds three constant column tables and hands them out as spans, which copy nothing and stay
 * valid because the tables are static. A column id is simply the row's index, so inserting a row
 * renumbers the columns after it.
 */
#include "program/shell/columns.h"

#include "platform/ui/resources.h"

namespace {

// Strings 22975 and 22980 also serve the other two tables, so a changed text shows in all three
// lists.
constexpr ColumnDescriptor kDocumentList[] = {
    {0, 40, 0, true},       {22974, 65, 2, true},  {22975, 110, 0, true},  {22976, 100, 0, false},
    {22977, 50, 1, true},   {22978, 50, 1, true},  {22979, 80, 1, true},   {22980, 100, 0, true},
    {22981, 100, 1, false}, {22982, 50, 0, false}, {22917, 100, 0, false}, {22918, 100, 0, false},
    {22919, 100, 0, false}, {22920, 80, 1, false}, {22921, 80, 1, false},  {22922, 80, 1, false},
    {22923, 65, 2, false},  {22924, 65, 2, false}, {22925, 65, 2, false},  {22926, 65, 1, false},
    {22927, 65, 1, false},  {22928, 65, 1, false}, {22983, 65, 0, false},
};

constexpr ColumnDescriptor kAttachedFiles[] = {
    {0, 20, 0, true},      {22975, 110, 0, true}, {22980, 100, 0, true},
    {22984, 100, 0, true}, {22985, 80, 1, true},  {22986, 100, 0, true},
};

constexpr ColumnDescriptor kReportList[] = {
    {0, 20, 0, true},
    {22975, 200, 0, true},
    {22980, 200, 0, true},
};

} // namespace

std::span<const ColumnDescriptor> DocumentListColumns()
{
    return kDocumentList;
}
std::span<const ColumnDescriptor> AttachedFilesColumns()
{
    return kAttachedFiles;
}
std::span<const ColumnDescriptor> ReportListColumns()
{
    return kReportList;
}

QString GetColumnName(std::span<const ColumnDescriptor> table, int id)
{
    // The sign is tested before the cast, which would make -1 a huge index. For the document list,
    // id 1 loads string 22974.
    if (id < 0 || size_t(id) >= table.size() || table[size_t(id)].stringId == 0)
        return QString();
    return CResources::LoadString(table[size_t(id)].stringId);
}
