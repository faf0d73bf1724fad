#include "database/libcrypto.h"

#include <openssl/opensslv.h>

// The soname below is the one of the headers the table's types come from.
static_assert(OPENSSL_VERSION_MAJOR == 3, "libcrypto.cpp loads libcrypto.so.3: name the soname of this version");

namespace zdb {

const Libcrypto& libcrypto()
{
    static OnDemandLibrary library({"libcrypto.so.3"});
    static const Libcrypto table = [] {
        Libcrypto table;
        ZDB_LIBCRYPTO_FUNCTIONS(ZDB_ONDEMAND_RESOLVE)
        return table;
    }();
    return table;
}

} // namespace zdb
