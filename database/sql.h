#pragma once
// SQL text that the database side runs. A statement's text is a constant written in the source:
// the consteval constructor refuses anything built at run time, so values can only travel as
// bound parameters.

namespace zdb {

struct Sql {
    const char* text;
    consteval Sql(const char* t) : text(t) {}
};

} // namespace zdb
