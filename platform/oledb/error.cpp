/*
 * Builds the single error record, which copies of the exception share, and keeps the description
 * as UTF-8 so that what() can return a lasting pointer.
 */
#include "platform/oledb/error.h"

namespace oledb {

Exception::Exception(HRESULT hr, const IID& iid, const QString& description, const QString& sqlState)
    : hr_(hr), iid_(iid), records_(std::make_shared<const ErrorRecords>(
                              ErrorRecords{{description, QStringLiteral("Zemvik data provider"), sqlState}})),
      what_(description.toStdString())
{}

QString Exception::description() const
{
    return records_ && !records_->empty() ? records_->front().description : QString();
}

} // namespace oledb
