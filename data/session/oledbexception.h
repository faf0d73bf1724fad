#pragma once
// A database failure inside an operation: the failed object's error records and the interface the
// call went through. Thrown by value, caught by reference; ReportError shows the provider's text.

#include "platform/oledb/error.h"

#include <exception>
#include <memory>

class COLEDBException : public std::exception {
public:
    COLEDBException(std::shared_ptr<const oledb::ErrorRecords> failedObject, const IID& iid);
    explicit COLEDBException(const oledb::Exception& e);

    // Shows the first record's description with the warning icon (a literal "\n" of the provider
    // becomes a line break), or message 38450 in a plain box when there is none. Both arguments
    // are ignored. Returns the box's answer.
    int ReportError(unsigned type = 0, unsigned messageId = 0) const;
    const char* what() const noexcept override { return "OLE DB failure"; }

    const std::shared_ptr<const oledb::ErrorRecords>& failedObject() const { return m_object; }
    const IID& iid() const { return m_iid; }

private:
    std::shared_ptr<const oledb::ErrorRecords> m_object;
    IID m_iid;
};

[[noreturn]] void AfxThrowOLEDBException(std::shared_ptr<const oledb::ErrorRecords> failedObject, const IID& iid);

// Runs one database operation: an OLE DB failure inside it is reported once (when `report`) and
// turned into `failure`.
template <class R, class Body>
R DbReported(R failure, Body&& body, bool report = true)
{
    try {
        return body();
    } catch (const oledb::Exception& e) {
        if (report)
            COLEDBException(e).ReportError();
    } catch (const COLEDBException& e) {
        if (report)
            e.ReportError();
    }
    return failure;
}
