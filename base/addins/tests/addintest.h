#pragma once
// The tests' add-in libraries (three builds of tests/testaddin.cpp) and a fixture with a fresh
// machine store and a manager of its own that requires the program's flags.

#include "base/addins/addinsmanager.h"
#include "base/foundation/tests/profilefixture.h"
#include "platform/com/dispatchdriver.h"

#include <QFileInfo>

// A: 3 menu items, may close. B: 2 menu items, answers command 5 with 7, refuses to close, gives
// itself as an item object, asks to end the dialog after a registration. C: flags without 0x10000,
// answers command 5 with 9, fails command 6 of DoCommand2 with an exception. D: its own
// registration fails. E: the administration add-in (flag 0x40000).
struct TestAddInLibrary {
    const char* path;
    CLSID clsid;
};

inline TestAddInLibrary TestAddIn(char letter)
{
    const char* path = letter == 'A'   ? ZEM_TEST_ADDIN_A
                       : letter == 'B' ? ZEM_TEST_ADDIN_B
                       : letter == 'C' ? ZEM_TEST_ADDIN_C
                       : letter == 'D' ? ZEM_TEST_ADDIN_D
                                       : ZEM_TEST_ADDIN_E;
    return {path, CLSID{0xA0D0000u + DWORD(letter), 0x7E57, 0x4ADD, {0x80, 0, 0, 0, 0, 0, 0, 1}}};
}

inline QString TestAddInPath(char letter)
{
    return QString::fromUtf8(TestAddIn(letter).path);
}

class AddInsTest : public TempProfileTest {
protected:
    void SetUp() override
    {
        TempProfileTest::SetUp();
        manager().SetRequiredFlags(ADDIN_REQUIRED_FLAGS);
    }
    void TearDown() override
    {
        manager().Clear(); // as the program does before it unloads the libraries
        TempProfileTest::TearDown();
    }
    static CAddInsManager& manager() { return CAddInsManager::GetManager(); }

    // Lists A and B by registering them, and C by its class record and a value written by hand
    // (its flags keep it from being registered), then loads the list again from the store.
    void ListThree()
    {
        ASSERT_EQ(manager().RegisterAddIn(TestAddInPath('A')), ADDIN_REGISTERED);
        ASSERT_EQ(manager().RegisterAddIn(TestAddInPath('B')), ADDIN_REGISTERED);
        ASSERT_EQ(manager().RegisterAddIn(TestAddInPath('C')), ADDIN_WRONG_FLAGS);
        ASSERT_TRUE(GetMachineProfile().WriteProfileString(AddInsSection(), GuidToString(TestAddIn('C').clsid),
                                                           QStringLiteral("addin_C.so")));
        manager().Clear();
        ASSERT_EQ(manager().GetCount(), 3);
    }

    // The calls add-in i received ("dispid(arguments);" each).
    static QString Calls(int index)
    {
        COleDispatchDriver driver(manager().GetAddIn(index));
        QString calls;
        driver.GetProperty(100, VT_BSTR, &calls);
        return calls;
    }
};
