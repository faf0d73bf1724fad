// The document lists as users meet them on the demo book: the documents tab of the work view for
// a view of the tree and the work period, its reaction to document broadcasts, the trash, filing
// in binders (by the binders dialog and by a drop on the binder window) with the binder's rights,
// the new-document wizard with the folder's create right, and Site.Selected from a script.
#include "program/shell/tests/shellfixture.h"
#include "program/shell/tests/scriptprobe.h"

#include "base/ui/appdata.h"
#include "data/access/acl.h"
#include "data/documents/binders.h"
#include "data/documents/folders.h"
#include "data/operations/store.h"
#include "data/session/datasource.h"
#include "platform/ui/tests/modal.h"
#include "program/documents/binderwindow.h"
#include "program/documents/docbinders.h"
#include "program/documents/doclistctrl.h"
#include "program/documents/doclistload.h"
#include "program/documents/elementfind.h"
#include "program/documents/extlistctrl.h"
#include "program/documents/newdocument.h"
#include "program/documents/register.h"
#include "program/opedit/operationsheet.h"
#include "program/opedit/transgrid.h"
#include "program/operations/operation.h"
#include "program/operations/operationcache.h"
#include "program/operations/register.h"
#include "program/shell/defaultview.h"
#include "program/shell/mainframe.h"
#include "program/shell/ids.h"
#include "program/shell/workarea.h"
#include "outside/cmlib/period.h"
#include "program/templates/collections.h"
#include "program/templates/formitem.h"
#include "outside/forms/formmanager.h"
#include "program/workview/comtreeview.h"
#include "program/workview/tabview.h"
#include "program/workview/workpage.h"

#include <QAbstractButton>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QTreeView>
#include <QTreeWidget>

namespace {

class DocList : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        static bool registered = false;
        if (!registered) {
            RegisterElementCollections();
            RegisterOperationObjects();
            RegisterDocumentObjects();
            registered = true;
        }
        InstallWorkViews();
        ASSERT_TRUE(Start({DemoUdl()}));
        extGetMainFrame()->widget()->resize(1000, 700);
        extGetMainFrame()->widget()->show();
        Pump();
        m_probe = std::make_unique<ScriptProbe>();
        m_probe->Add(QStringLiteral("Workarea"), extGetWorkArea()->GetIDispatch(true));
    }
    void TearDown() override
    {
        m_probe.reset();
        ShellTest::TearDown();
        CDefaultView::s_workPageFactory = nullptr;
    }
    std::string eval(const QString& expression) { return m_probe->Eval(expression); }
    std::string run(const QString& statements) { return m_probe->Run(statements); }

    CWorkViewPage* page() const
    {
        auto* view = dynamic_cast<CDefaultView*>(extGetMainFrame()->GetActiveView());
        return view ? dynamic_cast<CWorkViewPage*>(view->WorkPage()) : nullptr;
    }
    CDocListCtrl* list() const { return dynamic_cast<CDocListCtrl*>(page()->Tabs()->DocumentList()); }
    // Shows a view of the folders tree: one of its document views, or a folder.
    void showVirtual(UINT command)
    {
        extGetMainFrame()->SendMessage(WM_COMMAND, 30815, 0);
        Pump();
        ASSERT_TRUE(page()->Tree()->SelectVirtual(command));
        Pump();
    }
    // A saved document (or an operation without a form) dated today, of one row.
    long saveNew(const QString& name, const QString& docNo, int sum, long folder = 0)
    {
        EXPECT_EQ(run(QStringLiteral("Set o = Workarea.CreateOperation\n o.Name = \"%1\" : o.DocNo = \"%2\" : o.Date = Date\n"
                                     " o.Trans(1).AccDbID = Workarea.GetAccID(\"62\") : o.Trans(1).AccCrID = Workarea.GetAccID(\"90\")\n"
                                     " o.Trans(1).Sum = %3 : o.Sum = %3\n ok = o.Save")
                          .arg(name, docNo)
                          .arg(sum)),
                  "");
        EXPECT_EQ(eval(QStringLiteral("ok")), "True") << qPrintable(m_messages.join(QLatin1Char('\n')));
        const long id = std::stol(eval(QStringLiteral("o.ID")));
        if (folder)
            EXPECT_TRUE(DB_Operation_Move({id}, folder));
        return id;
    }
    // The first real folder at the top of the folders tree, announced to the views.
    long showFirstFolder()
    {
        extGetMainFrame()->SendMessage(WM_COMMAND, 30815, 0);
        Pump();
        CComTreeView* tree = page()->Tree();
        static long made = 0;
        if (!made) {
            made = SHORT_FOLDER_INFO::DB_CreateNew(0, 1, QStringLiteral("Договоры"), GUID_NULL);
            EXPECT_NE(made, 0);
            tree->SwitchKind(30817, QString());
            tree->SwitchKind(30815, QString());
            Pump();
        }
        for (int k = 0; k < tree->Root()->childCount(); ++k) {
            QTreeWidgetItem* item = tree->Root()->child(k);
            if (tree->ItemId(item) && !item->data(0, CComTreeView::VirtualRole).toUInt()) {
                tree->setCurrentItem(item);
                tree->AnnounceNow();
                Pump();
                return tree->ItemId(item);
            }
        }
        return 0;
    }
    int rowOf(long id) const { return list()->FindRow(quint32(id)); }
    QString text(long id, int column) const
    {
        const int row = rowOf(id);
        return row < 0 ? QString() : list()->Model()->RowAt(row).texts[size_t(column)];
    }
    void select(CDocListCtrl* l, const std::vector<long>& ids)
    {
        l->DeselectAllItems();
        for (long id : ids) {
            const QModelIndex index = l->Model()->index(l->FindRow(quint32(id)), 1);
            l->ReportView()->selectionModel()->select(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
    }
    static void asUser()
    {
        extGetIDataSource()->Mode &= ~CIDataSource::ModeAdmin;
        extGetAcl().Clear();
        extGetAcl().EnableElement(etFolder, 0, aclVisible | acl1000 | acl2000 | acl4000 | acl8000);
        extGetAcl().EnableElement(etDatabase, 4, ACL_COMMON_FLAGS(0xFFFF));
    }
    long newBinder(const QString& name)
    {
        SHORT_BINDER_INFO binder;
        binder.Name = name;
        binder.Type = 1;
        EXPECT_TRUE(binder.DB_CreateNew(0, GUID_NULL));
        return binder.ID;
    }

    std::unique_ptr<ScriptProbe> m_probe;
};

// Rows of the all-documents view for the work period: operations only with the switch on, texts
// from the cached operation, and the order of the number column as numbers or as texts.
TEST_F(DocList, ListsTheDocumentsOfAViewWithTextsAndOrder)
{
    const long nine = saveNew(QStringLiteral("Счет девять"), QStringLiteral("9"), 900);
    const long ten = saveNew(QStringLiteral("Счет десять"), QStringLiteral("10"), -5);
    showVirtual(30814);
    CDocListCtrl* docs = list();
    ASSERT_NE(docs, nullptr);
    EXPECT_EQ(docs->m_view, 30814);
    // Operations without a form are listed only with the switch on.
    if (docs->m_showOperations)
        docs->OnToggleShowOperations();
    EXPECT_EQ(rowOf(nine), -1);
    extGetMainFrame()->SendMessage(WM_COMMAND, 30992, 0);   // routed to the shown list
    ASSERT_TRUE(docs->m_showOperations);
    ASSERT_GE(rowOf(nine), 0);
    ASSERT_GE(rowOf(ten), 0);
    EXPECT_EQ(text(nine, 2), QStringLiteral("Счет девять"));
    EXPECT_EQ(text(nine, 4), QStringLiteral("9"));
    EXPECT_EQ(text(nine, 8), QString::number(nine));
    EXPECT_EQ(text(ten, 6), extFormatSum(COleCurrency(-5, 0), false));
    EXPECT_EQ(docs->Model()->colorOf(docs->Model()->RowAt(rowOf(ten)), 6), QColor(255, 0, 0));
    EXPECT_FALSE(docs->Model()->colorOf(docs->Model()->RowAt(rowOf(nine)), 6).isValid());
    EXPECT_EQ(docs->Model()->RowAt(rowOf(nine)).image, 3);   // no form
    QDir().mkpath(QStringLiteral("pictures"));
    extGetMainFrame()->widget()->grab().save(QStringLiteral("pictures/documents_tab.png"));

    for (const bool numeric : {true, false}) {
        DWORD& options = extGetAppData()->m_dwOptions;
        options = numeric ? (options | 0x20000) : (options & ~0x20000u);
        docs->SortBy(4, false);
        EXPECT_EQ(rowOf(nine) < rowOf(ten), numeric) << numeric;
        docs->SortBy(4, true);
        EXPECT_EQ(rowOf(nine) > rowOf(ten), numeric) << numeric;
    }
    // A period without the documents leaves the list empty.
    CWorkArea* area = extGetWorkArea();
    const CPeriod kept = area->m_period;
    CPeriod old = kept;
    old.SetRange(COleDateTime(1990, 1, 1, 0, 0, 0), COleDateTime(1990, 1, 31, 0, 0, 0));
    area->m_period = old;
    docs->Reload();
    EXPECT_EQ(docs->Model()->RowCount(), 0);
    area->m_period = kept;
    docs->Reload();
    EXPECT_GE(rowOf(ten), 0);
    EXPECT_TRUE(m_messages.isEmpty()) << qPrintable(m_messages.join(QLatin1Char('\n')));
}

// The state image of a document follows its binder flag and its state byte.
TEST_F(DocList, StateImagesFollowBinderAndState)
{
    COperation op;
    struct Case {
        bool inBinder;
        int state;
        int image;
    };
    for (const Case& c : {Case{false, 2, 0}, Case{false, 100, 3}, Case{false, 0, 2}, Case{true, 2, 1}, Case{true, 120, 5}, Case{true, 1, 4}}) {
        op.m_state = c.inBinder ? kOpInBinder : 0;
        op.SetDoneState(c.state);
        EXPECT_EQ(CDocListCtrl::MakeRow(&op).state, c.image) << c.inBinder << " " << c.state;
    }
}

// The list follows the document broadcasts while shown: a new document of the view is appended,
// a removed one leaves, a reload brings back the book's rows.
TEST_F(DocList, FollowsTheDocumentBroadcasts)
{
    showVirtual(30814);
    CDocListCtrl* docs = list();
    if (!docs->m_showOperations)
        docs->OnToggleShowOperations();
    const long id = saveNew(QStringLiteral("Новый"), QStringLiteral("N-1"), 10);   // the save broadcasts
    Pump();
    ASSERT_GE(rowOf(id), 0);
    extGetAppData()->BroadcastMessage(WM_ZEM_DOCSCHANGED, 4, id);
    EXPECT_EQ(rowOf(id), -1);
    extGetAppData()->BroadcastMessage(WM_ZEM_DOCSCHANGED, 1, 0);
    EXPECT_GE(rowOf(id), 0);
    // A document of another folder is not added to a folder's view.
    const long folder = showFirstFolder();
    ASSERT_NE(folder, 0);
    ASSERT_EQ(docs->m_view, 30815);
    const long other = saveNew(QStringLiteral("Не здесь"), QStringLiteral("N-2"), 10);
    Pump();
    EXPECT_EQ(rowOf(other), -1);
}

// Delete to the trash (folder and state gates first), the trash view lists it, restore takes it
// back; a user without the folder's delete right is refused before anything changes.
TEST_F(DocList, TrashDeleteAndRestore)
{
    const long id = saveNew(QStringLiteral("В корзину"), QStringLiteral("T-9"), 7);
    showVirtual(30814);
    CDocListCtrl* docs = list();
    if (!docs->m_showOperations)
        docs->OnToggleShowOperations();
    ASSERT_GE(rowOf(id), 0);

    asUser();
    extGetAcl().Clear();
    extGetAcl().EnableElement(etFolder, 0, aclVisible);
    extGetAcl().EnableElement(etDatabase, 4, ACL_COMMON_FLAGS(0xFFFF));
    select(docs, {id});
    docs->OnDelete();
    EXPECT_EQ(m_messages.size(), 1);   // the access message, no question
    EXPECT_GE(rowOf(id), 0);
    asUser();

    m_messages.clear();
    select(docs, {id});
    m_answers = {IDOK};
    docs->OnDelete();
    EXPECT_EQ(m_messages.size(), 1) << qPrintable(m_messages.join(QLatin1Char('\n')));
    EXPECT_EQ(rowOf(id), -1);

    showVirtual(30812);
    EXPECT_TRUE(list()->IsTrashView());
    ASSERT_GE(rowOf(id), 0);
    select(list(), {id});
    list()->OnRestore();
    EXPECT_EQ(rowOf(id), -1);
    showVirtual(30814);
    EXPECT_GE(rowOf(id), 0);
    extGetIDataSource()->Mode |= CIDataSource::ModeAdmin;
}

// Filing from the list's binders dialog, and by a drop on the binder window, with the binder's add
// right; the binder window lists the binder's documents and takes them out again.
TEST_F(DocList, FilesDocumentsInBinders)
{
    const long a = saveNew(QStringLiteral("Подшить А"), QStringLiteral("P-1"), 1);
    const long b = saveNew(QStringLiteral("Подшить Б"), QStringLiteral("P-2"), 2);
    const long binder = newBinder(QStringLiteral("Папка договоров"));
    showVirtual(30814);
    CDocListCtrl* docs = list();
    if (!docs->m_showOperations)
        docs->OnToggleShowOperations();

    // The binders dialog: add (the selector is skipped: the binder is given), twice refused.
    {
        CDocBindersDlg dlg(a);
        whileModal([&] {
            EXPECT_TRUE(dlg.AddBinder(binder));
            EXPECT_FALSE(dlg.AddBinder(binder));   // already there: 28263
            EXPECT_EQ(dlg.list()->topLevelItemCount(), 1);
            dlg.OnOK();
        });
        dlg.DoModal();
        EXPECT_TRUE(dlg.m_inBinder);
        EXPECT_EQ(m_messages.value(0), CResources::LoadString(IDS_ALREADY_IN_BINDER));
    }
    EXPECT_TRUE(SHORT_BINDER_INFO::DB_DocInBinder(a));

    CBinderWindow* window = CBinderWindow::CreateWindowFrame();
    window->show();
    window->ShowBinder(binder);
    EXPECT_EQ(CBinderWindow::CreateWindowFrame(), window);   // one window, reused
    CBinderListCtrl* filed = window->List();
    EXPECT_GE(filed->FindRow(quint32(a)), 0);
    EXPECT_EQ(filed->FindRow(quint32(b)), -1);
    EXPECT_EQ(window->SendMessage(0x4A4, 6, 0), binder);

    // A drop without the add right shows the access message and files nothing.
    asUser();
    m_messages.clear();
    select(docs, {b});
    EXPECT_FALSE(window->DropDocuments(docs));
    EXPECT_EQ(m_messages.size(), 1);
    EXPECT_FALSE(SHORT_BINDER_INFO::DB_DocInBinder(b));
    extGetAcl().EnableElement(etBinder, binder, ACL_COMMON_FLAGS(aclVisible | 0x100 | 0x200));
    EXPECT_TRUE(window->DropDocuments(docs));
    EXPECT_GE(filed->FindRow(quint32(b)), 0);
    EXPECT_EQ(docs->Model()->RowAt(rowOf(b)).state & 1, COperationHash::Find(b)->GetImage() & 1);
    EXPECT_TRUE(COperationHash::Find(b)->m_state & kOpInBinder);

    // Taken out of its only binder, the document loses the binder image in the document list.
    select(filed, {b});
    m_answers = {IDOK};
    window->OnRemove();
    EXPECT_EQ(filed->FindRow(quint32(b)), -1);
    EXPECT_FALSE(COperationHash::Find(b)->m_state & kOpInBinder);
    EXPECT_EQ(docs->Model()->RowAt(rowOf(b)).state, COperationHash::Find(b)->GetImage());
    window->hide();
    extGetIDataSource()->Mode |= CIDataSource::ModeAdmin;
}

// The creation commands in a folder view follow the folder's create right; the wizard lists the
// forms and, for a form without templates, finishes without one and opens the form.
TEST_F(DocList, NewDocumentWizardInAFolderWithItsRight)
{
    const long folder = showFirstFolder();
    ASSERT_NE(folder, 0);
    CDocListCtrl* docs = list();
    EXPECT_EQ(docs->m_view, 30815);
    EXPECT_EQ(docs->m_element, folder);
    EXPECT_TRUE(CanCreateDocument(docs));
    asUser();
    extGetAcl().Clear();
    extGetAcl().EnableElement(etFolder, 0, aclVisible);
    EXPECT_FALSE(CanCreateDocument(docs));
    asUser();
    EXPECT_TRUE(CanCreateDocument(docs));
    extGetIDataSource()->Mode |= CIDataSource::ModeAdmin;

    // A form without templates: the second step offers no template and Finish opens the form
    // (the form library answers through its notice here).
    const QString file = TestFolder() + QStringLiteral("/wizard.zfm");
    const long form = CreateFormItem(file, 0, QStringLiteral("Форма мастера"));
    ASSERT_NE(form, 0);
    static QStringList opened;
    opened.clear();
    SetFormsUnavailableNotice([](const QString& path) { opened << path; });
    bool withoutChosen = false, withDisabled = false;
    QStringList listed;
    whileModal([&] {
        QWidget* w = QApplication::activeModalWidget();
        ASSERT_NE(w, nullptr);
        CWnd* sheet = CWnd::FromHandle(w);
        auto* forms = w->findChild<QTreeWidget*>();
        ASSERT_NE(forms, nullptr);
        for (int k = 0; k < forms->topLevelItemCount(); ++k) {
            listed << forms->topLevelItem(k)->text(0);
            if (forms->topLevelItem(k)->data(0, Qt::UserRole).toLongLong() == form)
                forms->setCurrentItem(forms->topLevelItem(k));
        }
        qobject_cast<QAbstractButton*>(sheet->GetDlgItemWidget(ID_WIZNEXT))->click();
        for (QAbstractButton* radio : w->findChildren<QAbstractButton*>()) {
            if (radio->text().contains(QStringLiteral("Без шаблона")))
                withoutChosen = radio->isChecked();
            if (radio->text().contains(QStringLiteral("шаблону")))
                withDisabled = !radio->isEnabled();
        }
        qobject_cast<QAbstractButton*>(sheet->GetDlgItemWidget(ID_WIZFINISH))->click();
    });
    RunNewDocumentWizard(folder);
    SetFormsUnavailableNotice(nullptr);
    EXPECT_TRUE(listed.contains(QStringLiteral("Форма мастера"))) << qPrintable(listed.join(QLatin1Char('|')));
    EXPECT_TRUE(withoutChosen);
    EXPECT_TRUE(withDisabled);
    EXPECT_EQ(opened, QStringList{file});
    RemoveFormItem(form);
}

// A new operation typed into the editor from the list's command is saved in the shown folder
// and appears in the list (that shows operations too).
TEST_F(DocList, NewOperationFromTheListIsSaved)
{
    const long folder = showFirstFolder();
    ASSERT_NE(folder, 0);
    if (!list()->m_showOperations)
        list()->OnToggleShowOperations();
    whileModal([&] {
        auto* sheet = dynamic_cast<COperationPS*>(CWnd::FromHandlePermanent(QApplication::activeModalWidget()));
        ASSERT_NE(sheet, nullptr);
        sheet->SetActivePage(1);
        CTransactionGrid& grid = sheet->m_trans.Grid();
        grid.SetCellText(QPoint(2, 0), QStringLiteral("50"));
        grid.SetCellText(QPoint(2, 1), QStringLiteral("51"));
        grid.SetCellText(QPoint(3, 0), QStringLiteral("1500.25"));
        sheet->SetActivePage(0);
        sheet->m_general.SetDlgItemText(1045, QStringLiteral("Внесение в кассу"));
        sheet->PressButton(IDOK);
    });
    list()->SendMessage(WM_COMMAND, 30988, 0);
    Pump();
    EXPECT_TRUE(m_messages.isEmpty()) << qPrintable(m_messages.join(QLatin1Char('\n')));
    long id = 0;
    for (int row = 0; row < list()->Model()->RowCount(); ++row)
        if (list()->Model()->RowAt(row).texts[2] == QStringLiteral("Внесение в кассу"))
            id = long(list()->Model()->RowAt(row).key);
    ASSERT_NE(id, 0);
    COperation* op = COperationHash::GetLoadedOperation(id);
    EXPECT_EQ(op->m_folderId, folder);
    EXPECT_EQ(op->m_sum, COleCurrency::FromDouble(1500.25));
}

// Site.Selected answers the documents selected in the document list, in selection order.
TEST_F(DocList, SiteSelectedAnswersTheSelectedDocuments)
{
    const long a = saveNew(QStringLiteral("Выбор 1"), QStringLiteral("S-1"), 1);
    const long b = saveNew(QStringLiteral("Выбор 2"), QStringLiteral("S-2"), 2);
    showVirtual(30814);
    CDocListCtrl* docs = list();
    if (!docs->m_showOperations)
        docs->OnToggleShowOperations();
    select(docs, {b, a});
    ASSERT_EQ(run(QStringLiteral("Set S = Workarea.Site")), "");
    EXPECT_EQ(eval(QStringLiteral("S.Selected.Count & \" \" & S.Selected(1).ID & \" \" & S.Selected(2).ID")),
              QStringLiteral("2 %1 %2").arg(b).arg(a).toStdString());
    docs->DeselectAllItems();
    EXPECT_EQ(eval(QStringLiteral("S.Selected.Count")), "0");
}

// Attached files of a folder: added with a bare name or the full path, opened through the
// desktop only as an existing file, removed from the book without touching the file.
TEST_F(DocList, AttachedFilesAddOpenRemove)
{
    const QString path = TestFolder() + QStringLiteral("/attached note.txt");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(1048576, 'x'));
    file.close();
    ASSERT_NE(showFirstFolder(), 0);
    auto* files = dynamic_cast<CExtListCtrl*>(page()->Tabs()->FileList());
    ASSERT_NE(files, nullptr);
    EXPECT_EQ(files->Kind(), etFolder);
    const int before = files->Model()->RowCount();
    files->AddFiles({path}, true, false);
    ASSERT_EQ(files->Model()->RowCount(), before + 1);
    const long id = long(files->Model()->RowAt(before).key);
    EXPECT_EQ(files->Elem(id)->path, path);
    EXPECT_EQ(files->Elem(id)->sizeText, QStringLiteral("1024.0 KB"));   // exactly 1 MiB stays in KB
    EXPECT_EQ(ExternalSizeText(1048577), QStringLiteral("1.0 MB"));
    files->Reload();   // the book keeps it
    ASSERT_GE(files->FindRow(quint32(id)), 0);

    static QStringList opened;
    opened.clear();
    const auto keep = g_shellOpen;
    g_shellOpen = [](const QString& full) { opened << full; return true; };
    OpenExternalFile(path);
    EXPECT_EQ(opened, QStringList{path});
    m_messages.clear();
    OpenExternalFile(TestFolder() + QStringLiteral("/missing; rm -rf x.txt"));   // no such file: never handed on
    EXPECT_EQ(opened.size(), 1);
    EXPECT_EQ(m_messages.size(), 1);
    g_shellOpen = keep;

    files->DeselectAllItems();
    files->SelectRow(files->FindRow(quint32(id)));
    m_answers = {IDOK};
    files->OnDelete();
    EXPECT_EQ(files->FindRow(quint32(id)), -1);
    files->Reload();
    EXPECT_EQ(files->FindRow(quint32(id)), -1);
    EXPECT_TRUE(QFile::exists(path));
}

// The element find dialog finds agents by name and by code, lists them and selects the first;
// ElementFinder.Browse opens it for the finder's kind.
TEST_F(DocList, ElementFindDialogFindsByNameAndCode)
{
    struct Case {
        int field;
        int comparison;
        const char* value;
        bool found;
    };
    const Case cases[] = {{0, 0, "Ростелеком", true}, {0, 2, "ООО «Альфа", true}, {0, 1, "нет такого имени", false}};
    for (const Case& c : cases) {
        CFindDialog dlg(etAgent);
        bool results = false;
        long selected = 0;
        whileModal([&] {
            dlg.SetCondition(0, c.field, c.comparison, QString::fromUtf8(c.value));
            dlg.OnFind();
            results = dlg.InResults();
            selected = dlg.SelectedId();
            dlg.EndDialog(IDCANCEL);
        });
        m_messages.clear();
        dlg.DoModal();
        EXPECT_EQ(results, c.found) << c.value;
        EXPECT_EQ(selected != 0, c.found) << c.value;
    }
    // No condition at all: 28501.
    {
        CFindDialog dlg(etAccount);
        whileModal([&] {
            dlg.OnFind();
            dlg.EndDialog(IDCANCEL);
        });
        m_messages.clear();
        dlg.DoModal();
        EXPECT_EQ(m_messages, QStringList{CResources::LoadString(28501)});
    }
    // By the account code: the field list of accounts has the code second.
    {
        CFindDialog dlg(etAccount);
        QStringList codes;
        whileModal([&] {
            dlg.SetCondition(0, 1, 1, QStringLiteral("62"));
            dlg.OnFind();
            for (int k = 0; k < dlg.list()->topLevelItemCount(); ++k)
                codes << dlg.list()->topLevelItem(k)->text(1);
            dlg.EndDialog(IDCANCEL);
        });
        dlg.DoModal();
        EXPECT_TRUE(codes.contains(QStringLiteral("62"))) << qPrintable(codes.join(QLatin1Char('|')));
    }
    QString title;
    whileModal([&] {
        title = QApplication::activeModalWidget()->windowTitle();
        qobject_cast<QDialog*>(QApplication::activeModalWidget())->reject();
    });
    EXPECT_EQ(run(QStringLiteral("Workarea.ElementFinder(3).Browse 0")), "");
    EXPECT_TRUE(title.contains(CResources::LoadString(23123))) << qPrintable(title);
}

} // namespace
