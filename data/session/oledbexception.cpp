#include "data/session/oledbexception.h"

#include "data/session/hooks.h"
#include "data/session/messages.h"

COLEDBException::COLEDBException(std::shared_ptr<const oledb::ErrorRecords> failedObject, const IID& iid)
    : m_object(std::move(failedObject)), m_iid(iid)
{}

COLEDBException::COLEDBException(const oledb::Exception& e) : m_object(e.records()), m_iid(e.iid()) {}

int COLEDBException::ReportError(unsigned, unsigned) const
{
    if (!m_object || m_object->empty())
        return DbShowMessage(DbLoadString(IDS_DB_NO_ERROR_INFO), DbMessageIcon::None);
    // A save refused because another user saved the same row meanwhile, and a lost link to the
    // server, speak the user's language.
    QString text = DbStateMessage(m_object->front().sqlState, m_object->front().description);
    if (text.isEmpty())
        text = m_object->front().description;
    if (text.isEmpty())
        text = DbLoadString(IDS_DB_NO_ERROR_INFO);
    text.replace(QLatin1String("\\n"), QLatin1String("\n"));
    return DbShowMessage(text, DbMessageIcon::Warning);
}

void AfxThrowOLEDBException(std::shared_ptr<const oledb::ErrorRecords> failedObject, const IID& iid)
{
    throw COLEDBException(std::move(failedObject), iid);
}
