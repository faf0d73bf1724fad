// Property sheets with and without Apply, and wizards.
#include "platform/ui/propsheet.h"
#include "testlibs.h"
#include "platform/ui/tests/modal.h"

#include <QLineEdit>
#include <QPushButton>
#include <QApplication>
#include <QKeyEvent>
#include <QTabWidget>

#include <gtest/gtest.h>

namespace {

// The parse result is dereferenced unchecked, so a caption must keep the template well formed; a
// quote inside it would end the CAPTION string early. Control 10 is the page's one field.
DialogTemplate pageTemplate(const char* caption)
{
    return *CResources::ParseDialog(QStringLiteral("DIALOG 0 150 80\nCAPTION \"%1\"\nSTYLE CHILD\n"
                                                   "EDITTEXT 10 7 7 60 12 \"TABSTOP\" \"\"\n")
                                        .arg(QLatin1String(caption)));
}

// Pages of one sheet write to the same log, so its entries show the order of calls across pages.
// The log is held by pointer and must outlive them.
class Page : public CPropertyPage {
public:
    Page(const char* caption, std::vector<std::string>* log, std::string name) : m_log(log), m_name(std::move(name))
    {
        InitModalIndirect(pageTemplate(caption));
    }
    QString text = QStringLiteral("x");
    bool mustBeFilled = false;
    void DoDataExchange(CDataExchange* pDX) override
    {
        // The exchange comes first: when saving, it brings the field's content into text, which
        // the check below then reads. Loading an empty text is not refused.
        DDX_Text(pDX, 10, text);
        if (pDX->m_bSaveAndValidate && mustBeFilled && text.isEmpty())
            pDX->Fail();
    }
    BOOL OnApply() override
    {
        m_log->push_back(m_name + ".apply");
        return CPropertyPage::OnApply();
    }
    void OnReset() override { m_log->push_back(m_name + ".reset"); }
    BOOL OnSetActive() override
    {
        m_log->push_back(m_name + ".active");
        // Fits a wizard of two pages: index 0 offers Next alone, any other index Back and Finish.
        // The sheet's active index must already be this page's when the call comes.
        if (m_pSheet->IsWizard())
            m_pSheet->SetWizardButtons(m_pSheet->GetActiveIndex() == 0 ? PSWIZB_NEXT : PSWIZB_BACK | PSWIZB_FINISH);
        return TRUE;
    }
    // Usable once the page has been shown, since its window and field are made then.
    QLineEdit* edit() const { return qobject_cast<QLineEdit*>(GetDlgItemWidget(10)); }
    std::vector<std::string>* m_log;
    std::string m_name;
};

// Finds hidden and disabled buttons too, so tests can check those states. The sheet's window must
// exist, which is why the calls sit inside whileModal. A button without the property reads as id
// 0.
QPushButton* sheetButton(CPropertySheet& s, int id)
{
    for (QPushButton* b : s.m_hWnd->findChildren<QPushButton*>())
        if (b->property("zemCtrlId").toInt() == id)
            return b;
    return nullptr;
}

} // namespace

TEST(PropertySheets, LeavingAPageValidatesItAndOkAppliesOnlyCreatedPages)
{
    ASSERT_TRUE(LoadTestLibraries("rus"));
    std::vector<std::string> log;
    Page a("A", &log, "a"), b("B", &log, "b"), c("C", &log, "c");
    b.mustBeFilled = true;
    CPropertySheet sheet(QStringLiteral("Sheet"));
    sheet.AddPage(&a);
    sheet.AddPage(&b);
    sheet.AddPage(&c);
    // Queued before DoModal, which does not return until the sheet ends; the steps run inside its
    // loop.
    whileModal([&] {
        EXPECT_EQ(b.m_hWnd, nullptr); // made when first shown
        QPushButton* apply = sheetButton(sheet, ID_APPLY_NOW);
        ASSERT_NE(apply, nullptr);
        EXPECT_FALSE(apply->isEnabled());
        ASSERT_TRUE(sheet.SetActivePage(1));
        b.edit()->clear();
        b.SetModified();
        EXPECT_TRUE(apply->isEnabled());
        EXPECT_FALSE(sheet.SetActivePage(0)); // B refuses to be left empty
        EXPECT_EQ(sheet.GetActiveIndex(), 1);
        EXPECT_EQ(sheet.tabControl()->currentIndex(), 1);
        // The refusal comes before any page is applied: the log below holds a single a.apply, from
        // the second click.
        sheetButton(sheet, IDOK)->click(); // refused as well
        EXPECT_TRUE(sheet.m_hWnd->isVisible());
        b.edit()->setText(QStringLiteral("filled"));
        sheetButton(sheet, IDOK)->click();
    });
    EXPECT_EQ(sheet.DoModal(), IDOK);
    EXPECT_EQ(b.text, QStringLiteral("filled"));
    // C was never shown, so it logs nothing, and the refused return to A adds no second a.active.
    EXPECT_EQ(log, (std::vector<std::string>{"a.active", "b.active", "a.apply", "b.apply"}));

    // Without Apply; Cancel lets the created pages undo.
    log.clear();
    CPropertySheet plain(QStringLiteral("Plain"));
    plain.m_psh.dwFlags |= PSH_NOAPPLYNOW;
    Page d("D", &log, "d");
    plain.AddPage(&d);
    whileModal([&] {
        // The button is still created, only hidden, so the lookup does not give null.
        EXPECT_FALSE(sheetButton(plain, ID_APPLY_NOW)->isVisible());
        sheetButton(plain, IDCANCEL)->click();
    });
    EXPECT_EQ(plain.DoModal(), IDCANCEL);
    EXPECT_EQ(log, (std::vector<std::string>{"d.active", "d.reset"}));
}

TEST(PropertySheets, WizardWalksForwardAndBackAndFinishes)
{
    ASSERT_TRUE(LoadTestLibraries("rus"));
    std::vector<std::string> log;
    Page a("A", &log, "a"), b("B", &log, "b");
    CPropertySheet wizard(QStringLiteral("Wizard"));
    wizard.SetWizardMode();
    wizard.AddPage(&a);
    wizard.AddPage(&b);
    whileModal([&] {
        EXPECT_FALSE(sheetButton(wizard, ID_WIZBACK)->isEnabled());
        EXPECT_FALSE(sheetButton(wizard, ID_WIZFINISH)->isVisible());
        EXPECT_TRUE(wizard.PressButton(ID_WIZNEXT));
        EXPECT_EQ(wizard.GetActiveIndex(), 1);
        EXPECT_TRUE(sheetButton(wizard, ID_WIZFINISH)->isVisible());
        EXPECT_TRUE(wizard.PressButton(ID_WIZBACK));
        EXPECT_EQ(wizard.GetActiveIndex(), 0);
        wizard.PressButton(ID_WIZNEXT);
        wizard.PressButton(ID_WIZFINISH);
    });
    EXPECT_EQ(wizard.DoModal(), ID_WIZFINISH);
    // Four activations: A at the start, B by Next, A by Back, B by Next again. Finish logs neither
    // an apply nor a reset.
    EXPECT_EQ(log, (std::vector<std::string>{"a.active", "b.active", "a.active", "b.active"}));
}

// Keys typed in a page's field reach the sheet as its dialog manager gives them to the top
// dialog: Escape cancels the sheet, Enter presses its default button (OK), and the page stays
// whole after either.
TEST(PropertySheets, EnterAndEscapeInAPageCloseTheSheet)
{
    ASSERT_TRUE(LoadTestLibraries("rus"));
    std::vector<std::string> log;
    for (const auto& [key, result] : {std::pair{Qt::Key_Escape, IDCANCEL}, std::pair{Qt::Key_Return, IDOK}}) {
        Page page("A", &log, "a");
        CPropertySheet sheet(QStringLiteral("Sheet"));
        sheet.m_psh.dwFlags |= PSH_NOAPPLYNOW;
        sheet.AddPage(&page);
        bool pageShown = false, closedByKey = false;
        whileModal([&] {
            page.edit()->setFocus();
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
            QApplication::sendEvent(page.edit(), &press);
            // isHidden tells whether the page itself was hidden; isVisible would be false anyway
            // once the sheet around it has closed.
            pageShown = !page.m_hWnd->isHidden();
            // sendEvent returns after the key is handled, so the sheet's state can be read at
            // once.
            closedByKey = !sheet.m_hWnd->isVisible();
            if (!closedByKey)
                sheetButton(sheet, IDCANCEL)->click(); // the key did nothing: end the test's sheet
        });
        EXPECT_EQ(sheet.DoModal(), result) << key;
        EXPECT_TRUE(pageShown) << key;
        // The result alone would not prove the Escape case: the fallback click on Cancel also ends
        // with IDCANCEL.
        EXPECT_TRUE(closedByKey) << key;
    }
}
