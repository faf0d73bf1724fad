#pragma once
// The crypto library, loaded when a password is first hashed or checked (see
// database/ondemand.h). Its types come from its headers; its functions are called through the
// table: libcrypto().EVP_sha256().

#include "database/ondemand.h"

#include <openssl/evp.h>

namespace zdb {

// Every libcrypto function the database side calls.
#define ZDB_LIBCRYPTO_FUNCTIONS(X)                                                                                     \
    X(EVP_sha256)                                                                                                      \
    X(PKCS5_PBKDF2_HMAC)

struct Libcrypto {
    ZDB_LIBCRYPTO_FUNCTIONS(ZDB_ONDEMAND_MEMBER)
};

// The process's table, loaded and resolved on the first call. Throws Error naming libcrypto and
// the loader's reason when it is missing.
const Libcrypto& libcrypto();

} // namespace zdb
