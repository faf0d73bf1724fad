#pragma once
// A failed call of the data-access contract: its code, the interface it was made through and the
// provider's error records (the engine's own text first).

#include "platform/oledb/types.h"

#include <QString>
#include <exception>
#include <memory>
#include <vector>

namespace oledb {

struct ErrorRecord {
    QString description;
    QString source;
    QString sqlState;
};

using ErrorRecords = std::vector<ErrorRecord>;

class Exception : public std::exception {
public:
    Exception(HRESULT hr, const IID& iid, const QString& description, const QString& sqlState = {});

    HRESULT hr() const { return hr_; }
    const IID& iid() const { return iid_; }
    // Shared, so that a report made later still reads them.
    const std::shared_ptr<const ErrorRecords>& records() const { return records_; }
    QString description() const;
    const char* what() const noexcept override { return what_.c_str(); }

private:
    HRESULT hr_;
    IID iid_;
    std::shared_ptr<const ErrorRecords> records_;
    std::string what_;
};

} // namespace oledb
