// The access page where other sheets end with it: the template and template-group sheets and a
// price list's properties. It is there in design mode only, names the element it edits, and
// writes the element's access list; a user who is no administrator only sees it.
#include "program/shell/tests/programtest.h"

#include "base/ui/appdata.h"
#include "data/access/acl.h"
#include "data/session/datasource.h"
#include "data/templates/templates.h"
#include "data/values/prices.h"
#include "platform/ui/tests/modal.h"
#include "program/admin/aclpage.h"
#include "program/admin/commands.h"
#include "program/items/pricecache.h"
#include "program/items/pricelistdialogs.h"
#include "program/templates/templateprops.h"

#include <QApplication>
#include <QDir>
#include <QTreeWidget>

namespace accesspages_test {

// Gives the modal window now on top as a T, or null when it is of another class, so callers check
// the result before using it.
template <class T>
T* modal()
{
    return dynamic_cast<T*>(CWnd::FromHandlePermanent(QApplication::activeModalWidget()));
}

// Writes into a "pictures" folder under the working directory, replacing an earlier picture of the
// same name. The results of the calls are not checked, so pictures do not decide whether a test
// passes.
void picture(QWidget* w, const QString& name)
{
    QDir().mkpath(QStringLiteral("pictures"));
    w->grab().save(QStringLiteral("pictures/%1.png").arg(name));
}

// Copied out while the sheet is open, since the sheet is gone when the checks run. If the last
// page is not the access page, only `pages` is filled in and kind and id stay -1.
struct Seen {
    int pages = 0;
    long kind = -1, id = -1;
    QString name;
    bool canAdd = false;
};

// What the sheet open now shows of its last page; a picture of the page when `shot` is named.
Seen lastPage(CPropertySheet* sheet, const QString& shot = {})
{
    Seen seen;
    seen.pages = sheet->GetPageCount();
    // The page is activated before its controls are read: in MFC a property page gets its window
    // when it is first shown.
    sheet->SetActivePage(seen.pages - 1);
    // The cast doubles as the test for the access page: outside design mode the last page is of
    // another class and the block is skipped.
    if (auto* acl = dynamic_cast<CAclPropertyPage*>(sheet->GetPage(seen.pages - 1))) {
        seen.kind = acl->m_kind;
        seen.id = acl->m_id;
        seen.name = acl->GetDlgItemText(IDC_ACL_NAME);
        seen.canAdd = acl->GetDlgItem(IDC_ACL_ADD)->IsWindowEnabled();
        if (!shot.isEmpty())
            picture(sheet->GetSafeHwnd(), shot);
    }
    return seen;
}

class AccessPages : public ProgramTest {
protected:
    void RegisterAreas() override { RegisterAdminCommands(); }
    // Takes away only the administrator bit and leaves the other mode bits alone. Call it after
    // the steps that need an administrator.
    static void asUser()
    {
        extGetIDataSource()->Mode &= ~CIDataSource::ModeAdmin;
        extGetAcl().Clear();
    }
    // The template sheet of `id` as it opens, then cancelled.
    static Seen templateSheet(long id, const QString& shot = {})
    {
        Seen seen;
        // The lambda is set up before the call that opens the sheet, because
        // EditTemplateProperties returns only once the sheet is closed.
        whileModal([&] {
            auto* sheet = modal<CPropertySheet>();
            ASSERT_NE(sheet, nullptr);
            seen = lastPage(sheet, shot);
            sheet->PressButton(IDCANCEL);
        });
        // The sheet was cancelled, so the function must report that nothing was accepted.
        EXPECT_FALSE(EditTemplateProperties(id));
        return seen;
    }
};

TEST_F(AccessPages, TemplateAndGroupSheetsEndWithTheAccessPageInDesignMode)
{
    const long group = SHORT_TEMPLATE_INFO::DB_CreateNew(0, 0, QStringLiteral("Доступ: группа"), GUID_NULL);
    const long t = SHORT_TEMPLATE_INFO::DB_CreateNew(group, 1, QStringLiteral("Доступ: шаблон"), GUID_NULL);
    ASSERT_TRUE(group && t);
    // Page counts outside design mode are the baseline; the later checks ask for exactly one page
    // more, whatever number the sheets have.
    const Seen plainGroup = templateSheet(group);
    const Seen plainTemplate = templateSheet(t);
    EXPECT_EQ(plainGroup.kind, -1) << "outside design mode no access page";

    extGetAppData()->m_bDesignMode = true;
    const Seen g = templateSheet(group, QStringLiteral("access_template_group"));
    EXPECT_EQ(g.pages, plainGroup.pages + 1);
    EXPECT_EQ(std::tuple(g.kind, g.id, g.name), std::tuple(long(etTemplate), group, QStringLiteral("Доступ: группа")));
    EXPECT_TRUE(g.canAdd);
    const Seen s = templateSheet(t, QStringLiteral("access_template"));
    EXPECT_EQ(s.pages, plainTemplate.pages + 1);
    EXPECT_EQ(std::tuple(s.kind, s.id, s.name), std::tuple(long(etTemplate), t, QStringLiteral("Доступ: шаблон")));

    // A tick on the page is the template's own entry at once.
    whileModal([&] {
        auto* sheet = modal<CPropertySheet>();
        ASSERT_NE(sheet, nullptr);
        // Called for its side effect, making the access page active so that its grid can be
        // clicked; the result is not needed.
        lastPage(sheet);
        auto* acl = dynamic_cast<CAclPropertyPage*>(sheet->GetPage(sheet->GetPageCount() - 1));
        ASSERT_NE(acl, nullptr);
        ASSERT_TRUE(acl->rights().ClickCell(0, 1));
        // The sheet is cancelled on purpose: the entry found below proves that the tick was stored
        // without OK.
        sheet->PressButton(IDCANCEL);
    });
    EditTemplateProperties(t);
    // Counts the entries whose first flag word is not zero, so a row without any right does not
    // count.
    struct Entries : DBC_QUERY_ACLINFO {
        int rows = 0;
        void OnRow(const QString&, bool, DWORD flags, DWORD) override { rows += flags != 0; }
    } entries;
    ASSERT_TRUE(entries.QueryForElement(etTemplate, t));
    EXPECT_EQ(entries.rows, 1);

    // Whoever is no administrator sees the list and changes nothing.
    asUser();
    EXPECT_FALSE(templateSheet(group).canAdd);
}

TEST_F(AccessPages, APriceListsPropertiesHaveTheAccessPageInDesignMode)
{
    PRICE_LIST_INFO list;
    list.Name = QStringLiteral("Оптовый");
    ASSERT_TRUE(list.DB_Update());
    extPriceLists().ReleaseAll();
    // Opens the price list dialog, selects the list, opens its properties, and returns what the
    // last page showed.
    const auto properties = [&](const QString& shot) {
        Seen seen;
        CPriceListDlg dlg;
        whileModal([&] {
            reflist::SelectId(dlg.list(), list.ID);
            // Two modal windows are nested: the outer lambda runs inside DoModal, and the inner
            // one must be set up before OnProperties opens the sheet.
            whileModal([&] {
                auto* sheet = modal<CPropertySheet>();
                ASSERT_NE(sheet, nullptr);
                seen = lastPage(sheet, shot);
                sheet->PressButton(IDCANCEL);
            });
            dlg.OnProperties();
            // Runs after the sheet has closed and ends the outer dialog, so that DoModal below
            // returns.
            dlg.EndDialog(IDCANCEL);
        });
        dlg.DoModal();
        return seen;
    };
    // An empty picture name means no picture is taken.
    const Seen plain = properties({});
    EXPECT_EQ(plain.pages, 1);
    extGetAppData()->m_bDesignMode = true;
    const Seen s = properties(QStringLiteral("access_price_list"));
    EXPECT_EQ(s.pages, 2);
    EXPECT_EQ(std::tuple(s.kind, s.id, s.name), std::tuple(long(alPriceList), list.ID, QStringLiteral("Оптовый")));
    // No message may have been collected on the way; if any were, the failure prints them one to a
    // line.
    EXPECT_TRUE(m_messages.isEmpty()) << qPrintable(m_messages.join(QLatin1Char('\n')));
}

} // namespace accesspages_test
