// The dialog's model in design mode: item order and geometry, names, groups, and the
// recalculation pass with its script events.
#include "dialogs/items/buttonitems.h"
#include "dialogs/items/staticitems.h"
#include "dialogs/tests/dialogtesting.h"
#include "platform/script/value.h"

#include <QWidget>

namespace {

using DialogDocTest = DialogTest;

TEST_F(DialogDocTest, TabOrderIsListOrderAndMovesWithTabIndex)
{
    auto* doc = new CDialogDoc;
    CDialogItem* a = doc->InsertItem(kindButton, {0, 0, 20, 10});
    CDialogItem* b = doc->InsertItem(kindButton, {0, 20, 20, 30});
    CDialogItem* c = doc->InsertItem(kindButton, {0, 40, 20, 50});
    // New items go to the back of the list, and so first in the tab order: the numbers follow.
    EXPECT_EQ((std::vector<CDialogItem*>{c, b, a}), doc->m_items);
    EXPECT_EQ(c->m_nTabIndex, 0);
    EXPECT_EQ(a->m_nTabIndex, 2);
    doc->RenumberTabOrder();
    const struct {
        LONG tabIndex;
        std::vector<CDialogItem*> order;
    } cases[] = {
        {3, {b, a, c}}, // the first of three to position 3 becomes the last
        {0, {c, b, a}}, // 0 and below move to the front
        {99, {b, a, c}}, // beyond the count: the last
        {2, {b, c, a}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.tabIndex);
        doc->SetModifiedFlag(FALSE);
        c->SetTabIndex(k.tabIndex);
        EXPECT_EQ(doc->m_items, k.order);
        for (size_t i = 0; i < doc->m_items.size(); ++i)
            EXPECT_EQ(doc->m_items[i]->m_nTabIndex, int(i));
        EXPECT_TRUE(doc->IsModified());
    }
    doc->ExternalRelease();
}

TEST_F(DialogDocTest, GeometryHitTestAutoSizeAndSnapping)
{
    auto* doc = new CDialogDoc;
    CDialogItem* behind = doc->InsertItem(kindButton, {40, 40, 60, 50});
    CDialogItem* box = doc->InsertItem(kindGroupBox, {20, 30, 120, 80});
    doc->BringToFront(box);
    // The group box is hit only on its border band: inside it the item behind is found.
    EXPECT_EQ(doc->ItemAt({45, 45}), behind);
    EXPECT_EQ(doc->ItemAt({22, 50}), box);
    EXPECT_EQ(doc->ItemAt({200, 200}), nullptr);

    doc->AutoSize();
    EXPECT_EQ(box->m_rect, (DlgRect{5, 5, 105, 55}));
    EXPECT_EQ(behind->m_rect, (DlgRect{25, 15, 45, 25}));
    EXPECT_EQ(doc->m_size, QSize(110, 60));
    doc->SetModifiedFlag(FALSE);
    doc->AutoSize(); // already fitted: nothing changes
    EXPECT_FALSE(doc->IsModified());

    const int snaps[][2] = {{12, 10}, {13, 15}, {-3, 0}, {7, 5}, {8, 10}};
    for (const auto& s : snaps)
        EXPECT_EQ(CDialogItem::AlignToStep(s[0], 5), s[1]) << s[0];

    // Below the kind's minimum the designer stores the minimum.
    behind->SetWidth(2);
    EXPECT_EQ(behind->m_rect.width(), 6);
    doc->SetModifiedFlag(FALSE);
    behind->SetVisible(true); // already visible: not modified
    EXPECT_FALSE(doc->IsModified());
    doc->ExternalRelease();
}

TEST_F(DialogDocTest, NamesStayUniqueAndPastedCopiesStepAside)
{
    CDialogDoc* doc = newDialog();
    CDialogItem* ok = doc->FindItemByName(QStringLiteral("CMDOK"));
    ASSERT_NE(ok, nullptr);
    ok->SetName(QStringLiteral("CmdCancel"));
    EXPECT_EQ(ok->m_strName, QStringLiteral("cmdOk"));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].contains(QStringLiteral("CmdCancel")));
    ok->SetName(QStringLiteral("CMDOK")); // its own name in another case: accepted silently
    EXPECT_EQ(ok->m_strName, QStringLiteral("CMDOK"));
    EXPECT_EQ(messages.size(), 1u);

    // A pasted copy of the default button is neither default nor cancel, loses a taken name
    // and steps a grid step aside for every copy already there.
    for (int i = 1; i <= 3; ++i) {
        CDialogItem* copy = ok->Clone();
        copy->m_pDoc = doc;
        copy->PrepareForPaste();
        EXPECT_TRUE(copy->m_strName.isEmpty());
        EXPECT_EQ(copy->GetDesignFlags() & (DF_DEFAULT_BUTTON | DF_CANCEL_BUTTON), 0u);
        EXPECT_EQ(copy->m_rect.left, ok->m_rect.left + 5 * i);
        doc->AttachItem(copy);
    }
    // Making a button the default clears the flag of the one that had it.
    auto* cancel = static_cast<CDlgButton*>(doc->FindItemByName(QStringLiteral("cmdCancel")));
    cancel->SetDefault(true);
    EXPECT_FALSE(static_cast<CDlgButton*>(ok)->GetDefault());
    EXPECT_TRUE(cancel->GetDefault() && cancel->GetCancel());
    doc->ExternalRelease();
}

TEST_F(DialogDocTest, RadiosGroupByTheGroupBoxThatEnclosesThem)
{
    // Windows are needed for the checked states: a plain widget stands in for the dialog.
    auto* doc = new CDialogDoc;
    doc->InsertItem(kindGroupBox, {0, 0, 100, 100});
    doc->InsertItem(kindGroupBox, {110, 0, 210, 100});
    std::vector<CDialogItem*> radios;
    for (DlgRect r :
         {DlgRect{10, 10, 50, 20}, DlgRect{10, 30, 50, 40}, DlgRect{120, 10, 160, 20}, DlgRect{300, 0, 340, 10}})
        radios.push_back(doc->InsertItem(kindRadio, r));
    QWidget parent;
    for (CDialogItem* item : doc->m_items)
        item->CreateControl(&parent);
    for (CDialogItem* r : radios)
        static_cast<CDlgRadio*>(r)->SetChecked(true);
    doc->UncheckGroupRadios(radios[0]);
    const auto checked = [](CDialogItem* r) { return static_cast<CDlgRadio*>(r)->GetChecked(); };
    EXPECT_TRUE(checked(radios[0]));
    EXPECT_FALSE(checked(radios[1])); // same group box
    EXPECT_TRUE(checked(radios[2])); // another group box
    EXPECT_TRUE(checked(radios[3])); // outside every group box
    doc->UncheckGroupRadios(radios[3]);
    EXPECT_TRUE(checked(radios[0]) && checked(radios[2]));
    doc->OnDetachWindows();
    doc->ExternalRelease();
}

TEST_F(DialogDocTest, RecalcFiresItsEventsAroundTheItemsUnlessLockedOrCancelled)
{
    auto* doc = new CDialogDoc;
    auto* label = static_cast<CDlgStatic*>(doc->InsertItem(kindLabel, {0, 0, 50, 10}));
    label->m_strName = QStringLiteral("lblSum");
    label->m_strDataSource = QStringLiteral("Tick(\"item\")");
    doc->m_strScript = QStringLiteral("Dim Log, CancelIt\n"
                                      "Function Tick(s)\n  Log = Log & s & \";\"\n  Tick = Len(Log)\nEnd Function\n"
                                      "Sub Dialog_BeforeRecalc(Cancel)\n  Tick \"before\"\n  Cancel = CancelIt\nEnd Sub\n"
                                      "Sub Dialog_AfterRecalc\n  Tick \"after\"\nEnd Sub\n");
    ASSERT_EQ(doc->CreateEngine(), S_OK);
    ASSERT_EQ(doc->RunScript(doc->m_strScript, QStringLiteral("test")), S_OK);
    const auto log = [doc] {
        COleVariant v;
        doc->CalcFormula(QStringLiteral("Log"), v);
        doc->CalcExpression(QStringLiteral("Log = \"\""));
        return vbs::toStr(v);
    };
    doc->DoRecalc();
    EXPECT_EQ(log(), QStringLiteral("before;item;after;"));
    doc->CalcExpression(QStringLiteral("CancelIt = True"));
    doc->DoRecalc();
    EXPECT_EQ(log(), QStringLiteral("before;"));
    doc->SetLockRecalc(true);
    doc->DoRecalc();
    EXPECT_EQ(log(), QString());
    // A failing item stops the pass before AfterRecalc.
    doc->SetLockRecalc(false);
    doc->CalcExpression(QStringLiteral("CancelIt = False"));
    label->m_strDataSource = QStringLiteral("NoSuchThing(");
    doc->DoRecalc();
    EXPECT_EQ(log(), QStringLiteral("before;"));
    EXPECT_FALSE(reporter.reports.empty());
    doc->ReleaseEngine();
    doc->ExternalRelease();
}

} // namespace
