#include "database/registry.h"

#include <QSqlRecord>

namespace zdb {

ResultSet::ResultSet(Statement&& statement, std::vector<ColumnKind> kinds)
    : statement_(std::move(statement)), kinds_(std::move(kinds))
{
}

ResultSet::ResultSet(std::vector<QVariantList> rows, std::vector<ColumnKind> kinds)
    : rows_(std::move(rows)), kinds_(std::move(kinds))
{
}

ResultSet::ResultSet(ResultSet&& other) noexcept
    : statement_(std::move(other.statement_)), rows_(std::move(other.rows_)), row_(other.row_),
      kinds_(std::move(other.kinds_))
{
    other.statement_.reset();
}

ResultSet::~ResultSet() = default;

bool ResultSet::next()
{
    if (statement_)
        return statement_->next();
    if (row_ + 1 >= int(rows_.size())) {
        row_ = int(rows_.size());
        return false;
    }
    ++row_;
    return true;
}

QVariant ResultSet::value(int column) const
{
    if (statement_)
        return statement_->value(column);
    if (row_ < 0 || row_ >= int(rows_.size()) || column < 0 || column >= rows_[row_].size())
        return {};
    return rows_[row_][column];
}

int ResultSet::columnCount() const
{
    if (statement_)
        return const_cast<Statement&>(*statement_).query().record().count();
    return rows_.empty() ? int(kinds_.size()) : int(rows_.front().size());
}

ColumnKind ResultSet::kind(int column) const
{
    return column >= 0 && column < int(kinds_.size()) ? kinds_[column] : ColumnKind::Value;
}

} // namespace zdb
