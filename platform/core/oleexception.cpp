/*
 * Throws COleException with the given code; what() returns fixed text.
 */
#include "platform/core/oleexception.h"

const char* COleException::what() const noexcept
{
    return "OLE exception";
}

void AfxThrowOleException(SCODE sc)
{
    throw COleException(sc);
}
