#include "database/error.h"
#include "database/libcrypto.h"
#include "database/libpq.h"
#include "database/ondemand.h"

#include <QStringList>

#include <gtest/gtest.h>

using namespace zdb;

namespace {

// The text of the Error that `call` throws; empty when it throws none.
template <typename Call>
QString errorOf(Call call)
{
    try {
        call();
    } catch (const Error& e) {
        return e.text();
    }
    return {};
}

} // namespace

TEST(LibpqTest, ResolvesEveryFunctionAndCallsThroughTheTable)
{
    const Libpq& pq = libpq();
#define ZDB_LIBPQ_CHECK(name) EXPECT_NE(pq.name, nullptr) << #name;
    ZDB_LIBPQ_FUNCTIONS(ZDB_LIBPQ_CHECK)
#undef ZDB_LIBPQ_CHECK
    EXPECT_EQ(&libpq(), &pq); // loaded once

    size_t length = 0;
    unsigned char* raw = pq.PQunescapeBytea(reinterpret_cast<const unsigned char*>("\\x41ff"), &length);
    ASSERT_NE(raw, nullptr);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(raw), qsizetype(length)), QByteArray("\x41\xff", 2));
    pq.PQfreemem(raw);

    // A connection that fails says why in libpq's words, through the table as a linked call would.
    const char* keys[] = {"host", "port", "connect_timeout", nullptr};
    const char* values[] = {"127.0.0.1", "1", "2", nullptr};
    PGconn* conn = pq.PQconnectdbParams(keys, values, 0);
    EXPECT_EQ(pq.PQstatus(conn), CONNECTION_BAD);
    EXPECT_NE(QString::fromUtf8(pq.PQerrorMessage(conn)), QString());
    pq.PQfinish(conn);
}

TEST(LibcryptoTest, ResolvesEveryFunction)
{
    const Libcrypto& crypto = libcrypto();
#define ZDB_LIBCRYPTO_CHECK(name) EXPECT_NE(crypto.name, nullptr) << #name;
    ZDB_LIBCRYPTO_FUNCTIONS(ZDB_LIBCRYPTO_CHECK)
#undef ZDB_LIBCRYPTO_CHECK
    EXPECT_NE(crypto.EVP_sha256(), nullptr);
}

TEST(OnDemandLibraryTest, AMissingLibraryOrFunctionIsNamedWithTheLoadersReason)
{
    struct Case {
        std::vector<const char*> sonames;
        const char* function;
        QStringList said; // what the error names; empty: the function resolves
    };
    const Case cases[] = {
        {{"libzemvik-missing.so.9"}, "PQexec", {"libzemvik-missing.so.9", "cannot open shared object file"}},
        {{"libzemvik-missing.so.9", "libzemvik-absent.so.2"},
         "PQexec",
         {"libzemvik-missing.so.9 or libzemvik-absent.so.2", "libzemvik-absent.so.2: cannot open"}},
        {{"libpq.so.5"}, "PQnoSuchFunction", {"libpq.so.5", "PQnoSuchFunction", "undefined symbol"}},
        {{"libzemvik-missing.so.9", "libpq.so.5"}, "PQexec", {}}, // the next soname is tried
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sonames.front());
        OnDemandLibrary library(c.sonames);
        if (c.said.isEmpty()) {
            EXPECT_EQ(library.symbol(c.function), reinterpret_cast<void*>(libpq().PQexec));
            continue;
        }
        const QString first = errorOf([&] { library.symbol(c.function); });
        for (const QString& part : c.said)
            EXPECT_TRUE(first.contains(part)) << first.toStdString() << "\nlacks: " << part.toStdString();
        // Each later use fails the same way, never with a null function.
        EXPECT_EQ(errorOf([&] { library.symbol(c.function); }), first);
    }

    // A table resolved from a library that is missing is no table: the error names the library.
    OnDemandLibrary missing({"libzemvik-missing.so.9"});
    EXPECT_TRUE(errorOf([&] { resolveLibpq(missing); }).contains("libzemvik-missing.so.9"));
}
