#pragma once
// The work views' tests: the program's test fixture (ShellTest: one application, a profile in a
// temporary folder, the demo book, message boxes answered from a list) with the program's page
// scheme and the work views installed; the test starts the program on the demo book itself.

#include "program/shell/tests/shellfixture.h"

class CComTreeView;
class CWorkViewPage;

// On ShellTest: the work views and the texts are installed before the start, which the test makes.
class WorkViewTest : public ShellTest {
protected:
    void SetUp() override;

    // Starts the program on the demo book; the work page is then there.
    bool Open();
    // Starts the program on the demo book and shows the tree of a view command (30815-30822).
    CComTreeView* Show(UINT command);
    // Waits until the tree's selection announcement, due half a second after a change, is made.
    static void WaitAnnounced(const CComTreeView* tree);
    CWorkViewPage* Page() const;
};
