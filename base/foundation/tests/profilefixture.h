#pragma once
// Points the user and machine profile stores at a temporary folder for one test.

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
    void TearDown() override { SetProfileFolders(QString(), QString()); }

    QTemporaryDir dir;
};
