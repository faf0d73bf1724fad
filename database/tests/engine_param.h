/*
 * Gives each parameterized test its own database and open connection; a suite derives from the
 * fixture, then passes its name to the macro to get both engines.
 */
#pragma once
// Runs a fixture on both engines: SQLite always, PostgreSQL when the environment names a server.

#include "database/tests/testdb.h"

#include <gtest/gtest.h>

namespace zdbtest {

class EngineTest : public ::testing::TestWithParam<zdb::Engine> {
protected:
    void SetUp() override
    {
        // The skip returns from this function alone, leaving both pointers null, so a derived
        // SetUp must check IsSkipped() before using them.
        if (GetParam() == zdb::Engine::PostgreSQL && !postgresAvailable())
            GTEST_SKIP() << "ZEMVIK_TEST_PG is not set";
        db_ = std::make_unique<TestDatabase>(GetParam());
        conn_ = db_->connect();
    }
    void TearDown() override
    {
        // The connection goes first, while the database it was opened on still exists.
        conn_.reset();
        db_.reset();
    }

    std::unique_ptr<TestDatabase> db_;
    std::unique_ptr<zdb::Connection> conn_;
};

inline std::string engineParamName(const ::testing::TestParamInfo<zdb::Engine>& info)
{
    return engineName(info.param);
}

} // namespace zdbtest

#define ZDB_BOTH_ENGINES(Suite)                                                                                        \
    INSTANTIATE_TEST_SUITE_P(Engines, Suite, ::testing::Values(zdb::Engine::SQLite, zdb::Engine::PostgreSQL),          \
                             ::zdbtest::engineParamName)
