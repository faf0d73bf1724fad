#pragma once
// The class library's OLE exception: a failed automation call surfaced as a C++
// exception carrying its code. Thrown by value, caught by reference.

#include "platform/core/hresult.h"

#include <exception>

class COleException : public std::exception {
public:
    explicit COleException(SCODE sc) : m_sc(sc) {}
    const char* what() const noexcept override;
    SCODE m_sc;
};

[[noreturn]] void AfxThrowOleException(SCODE sc);
