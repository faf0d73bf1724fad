// The template element's script members, its property sheets with the links page, the row
// analytics and tax sheet, and the selection dialogs, on templates made in the demo book.
#include "program/shell/tests/scriptprobe.h"
#include "program/shell/tests/programtest.h"

#include "base/scripteditor/vbeditids.h"
#include "base/ui/appdata.h"
#include "data/access/acl.h"
#include "data/journal/taxes.h"
#include "data/documents/binders.h"
#include "data/documents/folders.h"
#include "data/reference/misc.h"
#include "data/session/datasource.h"
#include "data/templates/forms.h"
#include "data/templates/templates.h"
#include "platform/ui/tests/modal.h"
#include "platform/ui/tests/pictures.h"
#include "program/items/elementpick.h"
#include "program/items/likefound.h"
#include "program/items/miscattrpages.h"
#include "program/operations/operation.h"
#include "program/operations/register.h"
#include "program/operations/windowhooks.h"
#include "program/shell/mainframe.h"
#include "program/shell/objecthooks.h"
#include "program/shell/workarea.h"
#include "program/templates/collections.h"
#include "program/templates/formitem.h"
#include "program/templates/formselect.h"
#include "program/templates/templateeditor.h"
#include "program/templates/templateelement.h"
#include "program/templates/templatelinks.h"
#include "program/templates/templateprops.h"
#include "program/templates/templaterows.h"
#include "program/templates/templaterowsheet.h"
#include "program/templates/templateselect.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

namespace {

// Yields null both when no modal window is up and when the one on top is of another class, so the
// callers can ASSERT on the result before touching the window.
template <class T>
T* modal()
{
    return dynamic_cast<T*>(CWnd::FromHandlePermanent(QApplication::activeModalWidget()));
}

// Fixture shared by the tests below. The probe, the application areas and the application data
// outlive a single statement, so whatever a test changes there stays in force for the calls that
// follow it.
class TemplateWindows : public ProgramTest {
protected:
    void RegisterAreas() override
    {
        RegisterOperationObjects();
        RegisterElementCollections();
    }
    // The probe goes first, while the hooks and the base fixture its script objects were working
    // with are still in place.
    void TearDown() override
    {
        m_probe.reset();
        // The hook set by selectorAnswers captures this fixture, so it must not stay registered
        // once the fixture is gone.
        extRegisterArea<CDocumentFactories>().selectElement = m_savedSelect;
        extOperationWindows().showTrans = nullptr;
        ProgramTest::TearDown();
    }
    // Type 0 makes a group here, 1 and 2 make templates. The script is saved in a second step
    // through a record that has only its ID filled in, and an empty script skips that step. The
    // checks are EXPECT rather than ASSERT because a function that returns a value cannot hold a
    // gtest ASSERT.
    static long makeTemplate(long parent, short type, const QString& name, const QString& script = {})
    {
        const long id = SHORT_TEMPLATE_INFO::DB_CreateNew(parent, type, name, GUID_NULL);
        EXPECT_NE(id, 0);
        if (!script.isEmpty()) {
            FULL_TEMPLATE_INFO info;
            info.ID = id;
            EXPECT_TRUE(info.DB_SaveScript(script, false));
        }
        return id;
    }
    // Loads the record anew each time, so a comparison sees what was stored and not what a script
    // object or an open sheet holds. A failed load is reported, but the record is still returned.
    static FULL_TEMPLATE_INFO record(long id)
    {
        FULL_TEMPLATE_INFO info;
        info.ID = id;
        EXPECT_EQ(info.DB_Load(), LoadResultLoaded);
        return info;
    }
    // LoadLinks fills both directions in one call and the flag picks one. True matches the
    // script's Linked(True) and the page's "from" list, false the "to" list.
    static std::vector<long> linksOf(long id, bool incoming)
    {
        std::vector<long> from, to;
        SHORT_TEMPLATE_INFO::LoadLinks(id, from, to);
        return incoming ? from : to;
    }
    // Takes the administrator bit out of the mode, leaves the other bits as they are, and empties
    // the access list. The tests call it after making their templates, because everything done
    // afterwards runs with the reduced rights.
    static void asUser()
    {
        extGetIDataSource()->Mode &= ~CIDataSource::ModeAdmin;
        extGetAcl().Clear();
    }
    // The selector answers `id` (and remembers what it was asked).
    void selectorAnswers(long id)
    {
        // The registered hook is kept before it is overwritten, for TearDown to put back. Call
        // this once per test: a second call would save the hook set below instead of the first
        // one.
        m_savedSelect = extAreaHook(&CDocumentFactories::selectElement);
        // The id is captured by value, since the hook runs long after this method has returned.
        // Returning true tells the caller that a choice was made, so no selection window has to be
        // answered.
        extRegisterArea<CDocumentFactories>().selectElement = [this, id](SELECTOR_PARAMS& request, long kind) {
            m_asked.push_back({kind, long(request.Flags), request.RootID});
            request.SelectedID = id;
            return true;
        };
    }

    std::function<bool(SELECTOR_PARAMS&, long)> m_savedSelect;
    // One entry per request, in order: the element kind, the request's flags, the root id.
    std::vector<std::array<long, 3>> m_asked;
};

// ---- the Template object ------------------------------------------------------------------------

TEST_F(TemplateWindows, ScriptReadsAndWritesTheTemplate)
{
    const long group = makeTemplate(0, 0, QStringLiteral("Группа сценария"));
    const long t = makeTemplate(group, 2, QStringLiteral("Аренда сценария"), QStringLiteral("' v1"));
    const long other = makeTemplate(group, 1, QStringLiteral("Оплата сценария"));
    const long form = CreateFormItem(QStringLiteral("rent.zfm"), 0, QStringLiteral("Форма аренды"));
    // The script variables set here stay known to the later run and eval calls, which go on using
    // t.
    ASSERT_EQ(run(QStringLiteral("Set t = Workarea.Template(%1) : Set g = Workarea.Template(%2)").arg(t).arg(group)), "");

    // Images are the tree's plus one; a group's nested templates include both of its templates.
    EXPECT_EQ(eval(QStringLiteral("t.Image & \" \" & g.Image")), "29 10");
    EXPECT_EQ(eval(QStringLiteral("g.Nested.Count & \" \" & t.Params.Count")), "2 0");

    // Unchanged, Save writes nothing; a new form is stored with the name, tag kept at its limit.
    EXPECT_EQ(eval(QStringLiteral("t.Save")), "True");
    // Sixty characters are assigned to the tag; the stored record below holds the first 50.
    ASSERT_EQ(run(QStringLiteral("t.FormID = %1 : t.Tag = String(60, \"x\")").arg(form)), "");
    // The three parts are evaluated from left to right: changed before the save, saved, and no
    // longer changed after it.
    EXPECT_EQ(eval(QStringLiteral("t.Modified & \" \" & t.Save & \" \" & t.Modified")), "True True False");
    EXPECT_EQ(record(t).FormID, form);
    EXPECT_EQ(record(t).Tag.toQString(), QString(50, u'x'));

    // The program as text, written and read; from a module file that exists; a missing file is
    // told and changes nothing.
    ASSERT_EQ(run(QStringLiteral("t.SetScript \"' v2\"")), "");
    EXPECT_EQ(eval(QStringLiteral("t.GetScript")), "' v2");
    const QString module = TestFolder() + QStringLiteral("/rent.zvb");
    {
        // The inner block closes the file on leaving, so its text is fully written before the
        // script reads it.
        QFile file(module);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("Sub Template_OnApply(op)\r\nEnd Sub\r\n");
    }
    ASSERT_EQ(run(QStringLiteral("t.SetScriptFromFile \"%1\"").arg(module)), "");
    EXPECT_EQ(eval(QStringLiteral("t.GetScript")), "Sub Template_OnApply(op)\r\nEnd Sub\r\n");
    // Cleared so that the count below covers the absent module file alone.
    m_messages.clear();
    // The absent file is told through m_messages and the script itself runs on without an error,
    // which is why run still returns an empty string.
    ASSERT_EQ(run(QStringLiteral("t.SetScriptFromFile \"%1\"").arg(TestFolder() + QStringLiteral("/none.zvb"))), "");
    EXPECT_EQ(m_messages.size(), 1);
    // The text loaded from rent.zvb is still there, so the failed load did not empty the program.
    EXPECT_EQ(eval(QStringLiteral("Left(t.GetScript, 3)")), "Sub");
    // A folder is no module.
    EXPECT_EQ(eval(QStringLiteral("E(\"t.SetScriptFromFile \"\"%1\"\"\")").arg(TestFolder())), "10000");

    // Links in both directions, seen from both cached templates.
    ASSERT_EQ(run(QStringLiteral("Set o = Workarea.Template(%1) : x = o.Linked(False).Count").arg(other)), "");
    // The line before has already read o's outgoing links, so o holds an empty list at this point.
    // Adding the link through t must therefore refresh the list in o as well, not just write the
    // record.
    EXPECT_EQ(eval(QStringLiteral("t.AddLink(True, %1)").arg(other)), "True");
    // Both lists count from 1: the incoming link of t names the other template, and the outgoing
    // link of o names t.
    EXPECT_EQ(eval(QStringLiteral("t.Linked(True).Item(1).ID & \" \" & o.Linked(False).Item(1).ID")),
              QStringLiteral("%1 %2").arg(other).arg(t).toStdString());
    EXPECT_EQ(linksOf(t, true), std::vector<long>{other});
    // The removal stands first in the expression, so both counts are taken after it.
    EXPECT_EQ(eval(QStringLiteral("t.RemoveLink(True, %1) & \" \" & t.Linked(True).Count & \" \" & o.Linked(False).Count")
                       .arg(other)),
              "True 0 0");

    // Without a form a new document opens in the operation editor, made from the template.
    long editedTemplate = 0;
    // Replaces the opening of the editor and records which template it was asked to start from.
    extOperationWindows().editNew = [&](long, long templateId) {
        editedTemplate = templateId;
        return true;
    };
    // The second template is used because t was given a form earlier in this test, while this one
    // has none.
    ASSERT_EQ(run(QStringLiteral("Set o2 = Workarea.Template(%1) : Set d = o2.CreateDocument").arg(other)), "");
    EXPECT_EQ(editedTemplate, other);
    // The document lives in the editor, so the script gets Nothing back. The number of operations
    // is not fixed here; the comparison only proves that the member answers.
    EXPECT_EQ(eval(QStringLiteral("(d Is Nothing) & \" \" & (t.Operations.Count >= 0)")), "True True");
}

TEST_F(TemplateWindows, WritingMembersAskForTheRight)
{
    // Both templates and the starting script are made before asUser, while writing is still
    // allowed.
    const long t = makeTemplate(0, 1, QStringLiteral("Закрытый шаблон"), QStringLiteral("' kept"));
    const long other = makeTemplate(0, 1, QStringLiteral("Другой закрытый"));
    ASSERT_EQ(run(QStringLiteral("Set t = Workarea.Template(%1)").arg(t)), "");
    asUser();
    m_messages.clear();
    // Changing the name in the object raises no script error; it is Save that answers False.
    ASSERT_EQ(run(QStringLiteral("t.Name = \"Чужое\"")), "");
    EXPECT_EQ(eval(QStringLiteral("t.Save")), "False");
    ASSERT_EQ(run(QStringLiteral("t.SetScript \"' lost\"")), "");
    EXPECT_EQ(eval(QStringLiteral("t.AddLink(False, %1)").arg(other)), "False");
    // Three messages are expected over the four attempts. On a mismatch the joined texts show
    // which one is extra or absent.
    EXPECT_EQ(m_messages.size(), 3) << qPrintable(m_messages.join(u'|'));
    // The object already carries the new name, so only a fresh load can show that the stored one
    // was kept.
    EXPECT_EQ(record(t).Name.toQString(), QStringLiteral("Закрытый шаблон"));
    EXPECT_TRUE(linksOf(t, false).empty());
    FULL_TEMPLATE_INFO info;
    info.ID = t;
    QString text;
    ASSERT_TRUE(info.DB_LoadScript(text));
    EXPECT_EQ(text, QStringLiteral("' kept"));
}

// ---- property sheets ----------------------------------------------------------------------------

TEST_F(TemplateWindows, TemplateSheetStoresTheRecordAndTellsOfANewForm)
{
    const long t = makeTemplate(0, 1, QStringLiteral("Свойства шаблона"));
    const long form = CreateFormItem(QStringLiteral("props.zfm"), 0, QStringLiteral("Форма свойств"));
    // EditTemplateProperties does not return until its sheet is closed, so the steps are handed
    // over beforehand and run while the sheet is up. They have to end by pressing a button, or the
    // call would go on waiting.
    whileModal([&] {
        auto* sheet = modal<CElementSheet>();
        ASSERT_NE(sheet, nullptr);
        EXPECT_TRUE(sheet->GetWindowText().contains(QString::number(t)));
        // An administrator sees the links and the parameters.
        EXPECT_EQ(sheet->GetPageCount(), 3);
        auto* page = dynamic_cast<CTemplatePPItem*>(sheet->GetPage(0));
        ASSERT_NE(page, nullptr);
        // isVisibleTo asks whether the control would show if its parent did, so the answer does
        // not depend on the sheet being on screen.
        EXPECT_FALSE(
            page->GetDlgItemWidget(IDC_TMLPP_FLAG)->isVisibleTo(page->GetDlgItemWidget(IDC_TMLPP_FLAG)->parentWidget()));
        auto* tag = qobject_cast<QLineEdit*>(page->GetDlgItemWidget(1036));
        ASSERT_NE(tag, nullptr);
        EXPECT_EQ(tag->maxLength(), 50);
        // On this page control 1045 is the name and 1036 the tag, as the stored record shows
        // below. The name is filled with 255 characters and must come back whole.
        page->SetDlgItemText(1045, QString(255, u'Н'));
        page->SetDlgItemText(1036, QStringLiteral("аренда"));
        // The form typed by a fragment of its name.
        QLineEdit* formEdit = page->m_form.edit();
        formEdit->setText(QStringLiteral("свойств"));
        // Has to follow setText, because QLineEdit clears its modified mark when text is set from
        // code. The mark makes the text count as typed by the user.
        formEdit->setModified(true);
        page->OnFormTake();
        // The fragment is resolved to the form's id, and the edit then shows the full name in
        // place of the fragment.
        EXPECT_EQ(page->m_nFormID, form);
        EXPECT_EQ(formEdit->text(), QStringLiteral("Форма свойств"));
        sheet->PressButton(IDOK);
    });
    m_messages.clear();
    // The result tells how the sheet was closed: true after OK, false after Cancel, as the later
    // tests show.
    EXPECT_TRUE(EditTemplateProperties(t));
    EXPECT_EQ(m_messages.size(), 1) << "the new form is told once";
    const FULL_TEMPLATE_INFO stored = record(t);
    EXPECT_EQ(stored.Name.toQString(), QString(255, u'Н'));
    EXPECT_EQ(stored.Tag.toQString(), QStringLiteral("аренда"));
    EXPECT_EQ(stored.FormID, form);
    // The tree node keeps its own copy of the tag, so it has to be updated along with the record.
    EXPECT_EQ(CElementRegistry::GetTemplateNode(t)->m_tag, QStringLiteral("аренда"));

    // OK without changes stores nothing (the record is changed behind the sheet's back to see).
    FULL_TEMPLATE_INFO behind = stored;
    behind.Memo = QStringLiteral("снаружи");
    ASSERT_TRUE(behind.DB_Save());
    whileModal([&] { modal<CElementSheet>()->PressButton(IDOK); });
    EXPECT_TRUE(EditTemplateProperties(t));
    EXPECT_EQ(record(t).Memo.toQString(), QStringLiteral("снаружи"));
}

TEST_F(TemplateWindows, GroupSheetAndAUserWithoutRights)
{
    const long group = makeTemplate(0, 0, QStringLiteral("Группа свойств"));
    // Design mode is held in the application data and not in the sheet, so it is switched off
    // again once the sheet has closed.
    extGetAppData()->m_bDesignMode = true;
    whileModal([&] {
        auto* sheet = modal<CElementSheet>();
        ASSERT_NE(sheet, nullptr);
        auto* page = dynamic_cast<CTemplatePPFolder*>(sheet->GetPage(0));
        ASSERT_NE(page, nullptr);
        // The cast above would also accept a class derived from the group page; this one makes
        // sure that the page is not the template's.
        EXPECT_EQ(dynamic_cast<CTemplatePPItem*>(page), nullptr);
        EXPECT_EQ(sheet->GetPageCount(), 2) << "a group has no links";
        // The tick is stored by OK and read back below as DesignFlag 1.
        qobject_cast<QAbstractButton*>(page->GetDlgItemWidget(IDC_TMLPP_FLAG))->setChecked(true);
        sheet->PressButton(IDOK);
    });
    EXPECT_TRUE(EditTemplateProperties(group));
    extGetAppData()->m_bDesignMode = false;
    EXPECT_EQ(record(group).DesignFlag, 1);

    const long t = makeTemplate(0, 1, QStringLiteral("Шаблон без прав"));
    asUser();
    whileModal([&] {
        auto* sheet = modal<CElementSheet>();
        ASSERT_NE(sheet, nullptr);
        // An administrator gets three pages for the same kind of template.
        EXPECT_EQ(sheet->GetPageCount(), 1) << "neither links nor parameters";
        // Despite the variable's name, 1036 is the control that took the tag in the sheet test
        // above.
        auto* name = qobject_cast<QLineEdit*>(sheet->GetPage(0)->GetDlgItemWidget(1036));
        EXPECT_TRUE(name->isReadOnly());
        sheet->PressButton(IDCANCEL);
    });
    EXPECT_FALSE(EditTemplateProperties(t));
}

TEST_F(TemplateWindows, LinksPageAddsAndRemovesAtOnce)
{
    const long t = makeTemplate(0, 1, QStringLiteral("Связанный шаблон"));
    const long other = makeTemplate(0, 1, QStringLiteral("Связь шаблона"));
    // Each of the three add commands below gets this same template as its answer.
    selectorAnswers(other);
    whileModal([&] {
        auto* sheet = modal<CElementSheet>();
        ASSERT_NE(sheet, nullptr);
        // The links page is made active before its lists are used, since a property page gets its
        // window only when it is first shown.
        ASSERT_TRUE(sheet->SetActivePage(1));
        auto* links = dynamic_cast<CTemplateLinksPP*>(sheet->GetPage(1));
        ASSERT_NE(links, nullptr);
        links->OnAddTo();
        links->OnAddTo(); // already there: nothing
        links->OnAddFrom(); // the same template may stand in both lists
        QTreeWidget* to = links->m_listTo.list();
        // Two adds with the same answer leave one row.
        ASSERT_EQ(to->topLevelItemCount(), 1);
        EXPECT_EQ(to->topLevelItem(0)->text(0), QStringLiteral("Связь шаблона"));
        EXPECT_TRUE(ShowsPicture(to->topLevelItem(0)->icon(0))) << "the linked template's picture";
        EXPECT_EQ(links->m_listFrom.list()->topLevelItemCount(), 1);
        // The button is searched for by its text among all push buttons of the sheet; one visible
        // match is enough.
        bool closeButton = false;
        for (QPushButton* b : sheet->m_hWnd->findChildren<QPushButton*>())
            closeButton = closeButton || (b->isVisibleTo(sheet->m_hWnd) && b->text() == AfxLoadString(IDS_CLOSE));
        EXPECT_TRUE(closeButton) << "Cancel reads Close";
        // Finds the row by the template's id rather than its name, and the only row has index 0.
        EXPECT_EQ(FindListItemByParam(to, other), 0);
        // The remove command works on the current row, so one has to be selected first.
        to->setCurrentItem(to->topLevelItem(0));
        links->OnRemoveTo();
        EXPECT_EQ(to->topLevelItemCount(), 0);
        sheet->PressButton(IDCANCEL);
    });
    // Closing with Cancel gives false even though links were changed: they were stored as each
    // command ran, not on closing.
    EXPECT_FALSE(EditTemplateProperties(t));
    // The outgoing link was added and then removed; the incoming one below was left alone and
    // survives.
    EXPECT_TRUE(linksOf(t, false).empty());
    EXPECT_EQ(linksOf(t, true), std::vector<long>{other}) << "closing keeps what was stored";
    // Guards the indexing that follows.
    ASSERT_FALSE(m_asked.empty());
    EXPECT_EQ(m_asked[0][0], etTemplate);
    EXPECT_EQ(m_asked[0][1], 0);
}

// ---- the row's analytics and taxes --------------------------------------------------------------

TEST_F(TemplateWindows, RowSheetWritesAnalyticsAndTaxesIntoTheRow)
{
    // An analytic type with a value, and a tax report.
    SHORT_MISC_INFO type;
    type.Type = SHORT_MISC_INFO::kAnalyticType;
    type.Name = QStringLiteral("Проект строки");
    ASSERT_TRUE(type.DB_CreateNew(0, GUID_NULL));
    SHORT_MISC_INFO value;
    value.Type = SHORT_MISC_INFO::kItem;
    value.Name = QStringLiteral("Стройка у реки");
    // The value carries its type's number and is created under the type's ID, so the type has to
    // be stored before it.
    value.MscNo = type.MscNo;
    ASSERT_TRUE(value.DB_CreateNew(type.ID, GUID_NULL));
    TAX_REP_INFO tax;
    tax.Name = QStringLiteral("НДС строки");
    ASSERT_TRUE(tax.DB_Save());

    CTTransaction row;
    // The row starts with a copy reference for this type and no value of its own, which lets the
    // steps below tell the two apart.
    row.SetMiscCopy(type.MscNo, QStringLiteral("=M1"));
    CAclCheckRights rights;
    rights.Type = etTemplate;
    whileModal([&] {
        auto* sheet = modal<CHCPropertySheet>();
        ASSERT_NE(sheet, nullptr);
        auto* misc = dynamic_cast<CTemplateMiscPP*>(sheet->GetPage(0));
        ASSERT_NE(misc, nullptr);
        CTemplateMiscGrid& grid = misc->m_grid;
        // The book may hold other analytic types, so the line is searched for by number. If it is
        // not found, -1 stays and the ASSERT below stops the steps.
        int line = -1;
        for (int i = 0; i < int(grid.m_types->size()); ++i)
            if ((*grid.m_types)[size_t(i)].number == type.MscNo)
                line = i;
        ASSERT_GE(line, 0);
        // Cells are addressed as column, then line: column 0 is the name and column 1 the value.
        EXPECT_EQ(grid.GetCellText({0, line}), QStringLiteral("Проект строки"));
        // A value by a fragment of its name: stored, while the copy reference keeps showing.
        grid.SetCellText({1, line}, QStringLiteral("у реки"));
        // The row is written as soon as the cell is set, while the sheet is still open.
        EXPECT_EQ(row.GetMisc(type.MscNo), value.ID);
        EXPECT_EQ(grid.GetCellText({1, line}), QStringLiteral("=M1"));
        // Empty text clears both halves: the value goes back to 0 and the copy reference is
        // removed.
        grid.SetCellText({1, line}, QString());
        EXPECT_EQ(row.GetMisc(type.MscNo), 0);
        EXPECT_TRUE(row.MiscCopies.empty());

        ASSERT_TRUE(sheet->SetActivePage(1));
        auto* taxes = dynamic_cast<CTemplateTaxPP*>(sheet->GetPage(1));
        ASSERT_NE(taxes, nullptr);
        // Same search as for the analytics, this time by the tax report's id.
        int taxLine = -1;
        for (int i = 0; i < int(taxes->m_grid.m_items.size()); ++i)
            if (taxes->m_grid.m_items[size_t(i)].id == tax.ID)
                taxLine = i;
        ASSERT_GE(taxLine, 0);
        taxes->m_grid.SetCellText({1, taxLine}, QStringLiteral("1.5"));
        // The rate is kept as the text typed, so it is compared as a string.
        EXPECT_EQ(row.GetTax(tax.ID), QStringLiteral("1.5"));
        // Clearing the cell removes the tax entry from the row instead of leaving an empty one
        // behind.
        taxes->m_grid.SetCellText({1, taxLine}, QString());
        EXPECT_TRUE(row.Taxes.empty());
        taxes->m_grid.SetCellText({1, taxLine}, QStringLiteral("2"));
        sheet->PressButton(IDOK);
    });
    EXPECT_TRUE(OpenTemplateRowSheet(rights, row));
    // Of the three entries made in the tax cell, 1.5, empty and 2, the last one is what the row
    // keeps.
    EXPECT_EQ(row.GetTax(tax.ID), QStringLiteral("2"));
    TAX_REP_INFO::DB_Delete(tax.ID);
}

// ---- selection dialogs --------------------------------------------------------------------------

TEST_F(TemplateWindows, SeveralTemplatesFoundAreListedToChooseFrom)
{
    const long a = makeTemplate(0, 1, QStringLiteral("Фрагмент Б"));
    const long b = makeTemplate(0, 1, QStringLiteral("Фрагмент А"));
    long id = 0;
    // Empty text counts as a valid answer meaning no element: the call succeeds with id 0 and
    // opens no dialog.
    EXPECT_TRUE(PickTreeElementLike(etTemplate, QString(), id));
    EXPECT_EQ(id, 0);
    // Both names contain the fragment, so the choice is left to the user and the call waits in the
    // dialog.
    whileModal([&] {
        auto* dlg = modal<CLikeFoundDialog>();
        ASSERT_NE(dlg, nullptr);
        QTreeWidget* list = dlg->list();
        ASSERT_EQ(list->topLevelItemCount(), 2);
        dlg->SortBy(0);
        // The first row is remembered rather than compared with a fixed name, so the test does not
        // depend on which direction the first sort takes.
        const QString first = list->topLevelItem(0)->text(0);
        dlg->SortBy(0);
        EXPECT_NE(list->topLevelItem(0)->text(0), first) << "the same column again reverses";
        list->setCurrentItem(list->topLevelItem(0));
        dlg->OnOK();
    });
    ASSERT_TRUE(PickTreeElementLike(etTemplate, QStringLiteral("Фрагмент"), id));
    // Either template is accepted, because the row chosen depends on the direction the list ended
    // in.
    EXPECT_TRUE(id == a || id == b);
    m_messages.clear();
    // With no match there is nothing to choose from: no dialog, a false result and exactly one
    // message.
    EXPECT_FALSE(PickTreeElementLike(etTemplate, QStringLiteral("Нет такого шаблона"), id));
    EXPECT_EQ(m_messages, QStringList{AfxLoadString(28514)});
}

// ---- the tree's commands and the script editor's save ------------------------------------------

TEST_F(TemplateWindows, KeyedEditorSavesIntoTheTemplate)
{
    const long t = makeTemplate(0, 1, QStringLiteral("Шаблон редактора"), QStringLiteral("' old"));
    const long group = makeTemplate(0, 0, QStringLiteral("Группа редактора"));
    const CTemplateFactories& hooks = extArea<CTemplateFactories>();
    CNode* node = CElementRegistry::GetTemplateNode(t);
    // The states seen here are 1 for a template, 0 for a group, and -1 for the script text command
    // while design mode is off.
    EXPECT_EQ(hooks.templateCommandState(ID_TEMPLATE_EDITOR, node), 1);
    EXPECT_EQ(hooks.templateCommandState(ID_TEMPLATE_EDITOR, CElementRegistry::GetTemplateNode(group)), 0);
    EXPECT_EQ(hooks.templateCommandState(ID_TEMPLATE_SCRIPT_TEXT, node), -1) << "outside design mode";
    extGetAppData()->m_bDesignMode = true;
    EXPECT_EQ(hooks.templateCommandState(ID_TEMPLATE_SCRIPT_TEXT, node), 1);
    extGetAppData()->m_bDesignMode = false;

    const QString text = QStringLiteral("' new");
    // The request only points at the text. SendMessage returns after the message has been handled,
    // so a local string lives long enough.
    SCRIPT_SAVE_REQUEST request{0, LONG(t), &text};
    // The save travels through the main window with the template's id as the key; 1 means it was
    // stored.
    EXPECT_EQ(AfxGetMainWnd()->SendMessage(WM_SCRIPT_SAVE_KEYED, 0, reinterpret_cast<LPARAM>(&request)), 1);
    FULL_TEMPLATE_INFO info;
    info.ID = t;
    QString stored;
    ASSERT_TRUE(info.DB_LoadScript(stored));
    EXPECT_EQ(stored, text);
    request.kind = 1; // not a template's program
    // The same request with another kind is answered with 0, so the caller can tell that nobody
    // took it.
    EXPECT_EQ(AfxGetMainWnd()->SendMessage(WM_SCRIPT_SAVE_KEYED, 0, reinterpret_cast<LPARAM>(&request)), 0);
}

// A misc item's integer attribute that refers to a folder, binder, template or form takes a
// typed fragment of the name: found, it names the element; unknown, it is said and the value
// stays.
TEST_F(TemplateWindows, AMiscAttributeTakesATypedFolderBinderTemplateOrForm)
{
    SHORT_BINDER_INFO binder;
    binder.Name = QStringLiteral("Подшивка атрибута");
    binder.Type = 1;
    ASSERT_TRUE(binder.DB_CreateNew(0, GUID_NULL));
    // One row per kind of element: the attribute's kind, the element's id, the fragment typed, the
    // full name shown, and the message for an unknown name.
    struct Case {
        long kind;
        long id;
        const char* typed;
        const char* shown;
        const char* unknown;
    };
    // The fragments also try the matching: "пка атр" starts in the middle of a word, and "ДШИВКА
    // АТР" differs from the stored name in case.
    const Case cases[] = {
        {1, SHORT_FOLDER_INFO::DB_CreateNew(0, 0, QStringLiteral("Папка атрибута"), GUID_NULL), "пка атр",
         "Папка атрибута", "Папка не найдена"},
        {6, binder.ID, "ДШИВКА АТР", "Подшивка атрибута", "Подшивка не найдена"},
        {7, makeTemplate(0, 1, QStringLiteral("Шаблон атрибута")), "шаблон атр", "Шаблон атрибута", "Шаблон не найден"},
        {14, CreateFormItem(QStringLiteral("attr.zfm"), 0, QStringLiteral("Форма атрибута")), "форма атр",
         "Форма атрибута", "Форма или диалог не найдены"},
    };
    for (const Case& c : cases) {
        // Adds the kind to any failure message, since all rows run through the same checks.
        SCOPED_TRACE(c.kind);
        ASSERT_NE(c.id, 0);
        m_messages.clear();
        long value = 0;
        EXPECT_TRUE(ParseMiscLinkedValue(c.kind, QString::fromUtf8(c.typed), value));
        EXPECT_EQ(value, c.id);
        EXPECT_EQ(FormatMiscLinkedValue(value, c.kind), QString::fromUtf8(c.shown));
        EXPECT_FALSE(ParseMiscLinkedValue(c.kind, QStringLiteral("Нет такого"), value));
        // The value found before is still there, so a mistyped name does not wipe an attribute.
        EXPECT_EQ(value, c.id);
        // The whole list is compared: the successful parse must have said nothing, and the failed
        // one a single message naming its own kind of element.
        EXPECT_EQ(m_messages, QStringList{QString::fromUtf8(c.unknown)});
    }
}

} // namespace
