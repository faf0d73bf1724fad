#pragma once
// Points the user and machine profile stores at a temporary folder for one test, in a process
// context of the test's own (so the test's state goes with it).

#include "platform/core/context.h"
#include "platform/core/profilestore.h"

#include "base/foundation/tests/qstringprint.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

class TempProfileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        SetProfileFolders(dir.filePath(QStringLiteral("user")), dir.filePath(QStringLiteral("machine")));
    }

    QTemporaryDir dir;
    ScopedContext context; // after the folder: the stores go before their files
};
