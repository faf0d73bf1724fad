#include "database/ondemand.h"

#include "database/error.h"

#include <QStringList>

#include <dlfcn.h>

namespace zdb {

OnDemandLibrary::OnDemandLibrary(std::vector<const char*> sonames) : sonames_(std::move(sonames)) {}

void OnDemandLibrary::load()
{
    QStringList said;
    for (const char* soname : sonames_) {
        // RTLD_NOW: a library that cannot resolve its own needs fails here, in one message, and
        // not later in the middle of a call.
        if ((handle_ = dlopen(soname, RTLD_NOW | RTLD_LOCAL))) {
            loaded_ = soname;
            return;
        }
        const char* error = dlerror();
        said << QString::fromLocal8Bit(error ? error : soname);
    }
    QStringList names;
    for (const char* soname : sonames_)
        names << QString::fromLatin1(soname);
    failure_ = QStringLiteral("The library %1 could not be loaded: %2")
                   .arg(names.join(QStringLiteral(" or ")), said.join(QStringLiteral("; ")));
}

void* OnDemandLibrary::symbol(const char* name)
{
    std::call_once(once_, [this] { load(); });
    if (!handle_)
        throw Error(Error::Kind::Engine, failure_);
    dlerror(); // a stale error must not be taken for this look-up's
    if (void* address = dlsym(handle_, name))
        return address;
    const char* error = dlerror();
    throw Error(Error::Kind::Engine, QStringLiteral("The library %1 has no function %2: %3")
                                         .arg(QString::fromLatin1(loaded_), QString::fromLatin1(name),
                                              QString::fromLocal8Bit(error ? error : name)));
}

} // namespace zdb
