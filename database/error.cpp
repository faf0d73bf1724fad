/*
 * Hands the base class a UTF-8 copy of the text for what().
 */
#include "database/error.h"

namespace zdb {

Error::Error(Kind kind, const QString& text, const QString& sqlState)
    : std::runtime_error(text.toStdString()), kind_(kind), text_(text), sqlState_(sqlState)
{}

} // namespace zdb
