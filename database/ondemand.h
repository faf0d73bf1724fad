#pragma once
// A shared library loaded the first time a function of it is needed rather than by the dynamic
// loader before main(): a book in a single file never needs the PostgreSQL client or the crypto
// library, and loading and relocating them (with what they link) is a good part of the
// program's start.

#include <QString>

#include <mutex>
#include <vector>

namespace zdb {

class OnDemandLibrary {
public:
    // `sonames` are tried in order; the first that loads is the library.
    explicit OnDemandLibrary(std::vector<const char*> sonames);
    // The library stays loaded until the process ends: functions resolved from it may be held
    // anywhere, up to the destructors of other statics.
    ~OnDemandLibrary() = default;
    OnDemandLibrary(const OnDemandLibrary&) = delete;
    OnDemandLibrary& operator=(const OnDemandLibrary&) = delete;

    // The address of `name`, loading the library on the first call. Throws Error naming the
    // library and what the loader said when the library or the function is missing; a library
    // that failed to load is not tried again, and each later call throws the same error.
    void* symbol(const char* name);

    template <typename Function>
    void resolve(Function& function, const char* name)
    {
        function = reinterpret_cast<Function>(symbol(name));
    }

private:
    void load();

    std::vector<const char*> sonames_;
    std::once_flag once_;
    void* handle_ = nullptr;
    const char* loaded_ = nullptr; // the soname that loaded
    QString failure_;
};

} // namespace zdb

// A table of a library's functions (database/libpq.h): a list macro names them, each member has
// the type of the function its header declares, and a table is filled by name from the library.
#define ZDB_ONDEMAND_MEMBER(name) decltype(&::name) name = nullptr;
#define ZDB_ONDEMAND_RESOLVE(name) library.resolve(table.name, #name);
