#pragma once
// A fresh book on each engine with the script objects of prices, parameters and facts
// registered in the test's context (its caches end with it), and a script probe.

#include "data/session/datasource.h"
#include "data/tests/dbfixture.h"
#include "program/shell/objecthooks.h"
#include "program/shell/tests/scriptprobe.h"

class ValuesTest : public DbFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    // The work area's member that the items area makes (as the shell calls it), its object with
    // one reference.
    static IDispatch* member(const char16_t* name, std::vector<COleVariant> args = {});
    static COleVariant value(const char16_t* name, std::vector<COleVariant> args = {});
    // Writes the member's value.
    static void put(const char16_t* name, const COleVariant& value);
    // Empties the caches as a closing book does.
    static void releaseCaches();
    // Takes the administrator's rights away; the access lists then decide.
    static void asUser();
    // Messages shown since the last call, joined by "|".
    std::string shown();

    ScriptProbe probe_;
    size_t seen_ = 0;
};
