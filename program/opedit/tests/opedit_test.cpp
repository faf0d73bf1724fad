// The operation editor on the demo book: editing a saved operation and saving it, cancelling,
// refusals and a failed save; the script members that open the editor and the link map; the
// transaction cells; and the arithmetic of the price-quantity-sum dialog.
#include "program/shell/tests/programtest.h"
#include "program/shell/tests/scriptprobe.h"

#include "base/ui/appdata.h"
#include "data/session/datasource.h"
#include "data/templates/templates.h"
#include "data/session/sysparams.h"
#include "platform/core/profilestore.h"
#include "platform/ui/logfont.h"
#include "platform/ui/tests/modal.h"
#include "platform/ui/resources.h"
#include "program/opedit/linkmap.h"
#include "program/opedit/operationeditor.h"
#include "program/opedit/operationsheet.h"
#include "program/opedit/pqsdialog.h"
#include "program/opedit/register.h"
#include "program/items/unitdialogs.h"
#include "program/items/units.h"
#include "data/reference/units.h"
#include "program/opedit/transcells.h"
#include "program/opedit/transgrid.h"
#include "program/operations/bindingsupport.h"
#include "program/operations/operation.h"
#include "program/operations/operationcache.h"
#include "program/operations/register.h"
#include "program/operations/transaction.h"
#include "program/shell/elements.h"
#include "program/shell/workarea.h"
#include "program/templates/collections.h"

#include <QApplication>
#include <QFocusEvent>
#include <QDir>
#include <QFontMetrics>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QImage>
#include <QTreeWidget>

namespace {

void picture(QWidget* w, const QString& name)
{
    QDir().mkpath(QStringLiteral("pictures"));
    w->grab().save(QStringLiteral("pictures/%1.png").arg(name));
}

// Runs `fn` on the modal dialog object of type D once one is up (a dialog before it, such as a
// message box, is waited out), then makes sure it ends.
template <class D>
void onModal(std::function<void(D&)> fn, int tries = 6000) // a minute: only a hang waits that long
{
    QTimer::singleShot(10, [fn = std::move(fn), tries] {
        QWidget* modal = QApplication::activeModalWidget();
        auto* dialog = modal ? dynamic_cast<D*>(CWnd::FromHandlePermanent(modal)) : nullptr;
        if (!dialog) {
            if (tries > 0)
                onModal<D>(fn, tries - 1);
            else
                ADD_FAILURE() << "no such dialog came up";
            return;
        }
        const QPointer<QWidget> guard = modal;
        fn(*dialog);
        QTimer::singleShot(0, [guard] {
            if (guard && guard->isVisible()) {
                ADD_FAILURE() << "a modal dialog was left open; the test closed it";
                guard->close();
            }
        });
    });
}

// Types into a line edit as the user does and leaves it.
void type(QWidget* w, const QString& text)
{
    auto* e = qobject_cast<QLineEdit*>(w);
    ASSERT_NE(e, nullptr);
    e->setText(text);
    e->setModified(true);
    emit e->editingFinished();
}

COleCurrency money(const char* text)
{
    return COleCurrency::FromDouble(QString::fromLatin1(text).toDouble());
}

class OpEdit : public ProgramTest {
protected:
    void RegisterAreas() override
    {
        RegisterElementCollections();
        RegisterOperationObjects();
        RegisterOperationEditor();
    }
    long account(const char* code)
    {
        return AccountIdByCode(QString::fromLatin1(code), extGetIDataSource()->SysParams.DefaultPlan);
    }
    // A saved operation with one row 62 / 90 of the sum, kept in the script as `o`.
    long saveNew(const QString& name, int sum)
    {
        EXPECT_EQ(run(QStringLiteral(
                          "Set o = Workarea.CreateOperation\n o.Name = \"%1\"\n"
                          " o.Trans(1).AccDbID = Workarea.GetAccID(\"62\") : o.Trans(1).AccCrID = Workarea.GetAccID(\"90\")\n"
                          " o.Trans(1).Sum = %2 : o.Sum = %2\n ok = o.Save")
                          .arg(name)
                          .arg(sum)),
                  "");
        EXPECT_EQ(eval(QStringLiteral("ok")), "True") << qPrintable(m_messages.join(QLatin1Char('\n')));
        return std::stol(eval(QStringLiteral("o.ID")));
    }
    // The operation as the book holds it, read apart from the cache.
    struct Stored {
        QString name;
        COleCurrency sum;
        long lists = 0;
        long accDb = 0;
        COleCurrency rowSum;
    };
    static Stored stored(long id)
    {
        auto* op = new COperation;
        op->m_id = id;
        op->Load();
        Stored s{op->m_name, op->m_sum, op->ListCount(), 0, {}};
        if (CTransaction* row = TransCells::FirstRow(*op, 0)) {
            s.accDb = row->m_accDb;
            s.rowSum = row->m_sum;
        }
        op->ExternalRelease();
        return s;
    }
};

// Whether the row's picture is the kind's image of list 607 with the state's image of list 617
// beside it (none for state 0).
bool showsImages(const QTreeWidgetItem* row, int kind, int state)
{
    const QImage shown = row->icon(0).pixmap(32, 16).toImage().convertToFormat(QImage::Format_ARGB32);
    const QImage kinds = CResources::LoadBitmap(607).toImage().convertToFormat(QImage::Format_ARGB32);
    const QImage states = CResources::LoadBitmap(617).toImage().convertToFormat(QImage::Format_ARGB32);
    if (shown.size() != QSize(32, 16) || kinds.width() < 16 * (kind + 1) || states.width() < 16 * (state + 1))
        return false;
    QImage blank(16, 16, QImage::Format_ARGB32);
    blank.fill(Qt::transparent);
    return shown.copy(16, 0, 16, 16) == kinds.copy(16 * kind, 0, 16, 16)
           && shown.copy(0, 0, 16, 16) == (state ? states.copy(16 * state, 0, 16, 16) : blank);
}

} // namespace

// The keyboard closes the editor as its buttons do: Escape in the name field cancels and keeps the
// book as it was; a new name typed and Enter saves it.
TEST_F(OpEdit, EscapeCancelsAndEnterSavesTheEditor)
{
    const long id = saveNew(QStringLiteral("Клавиши"), 100);
    bool closedByKey = false;
    const auto typeAndPress = [&](const QString& text, Qt::Key key) {
        closedByKey = false;
        onModal<COperationPS>([&](COperationPS& sheet) {
            auto* name = qobject_cast<QLineEdit*>(sheet.m_general.GetDlgItemWidget(1045));
            ASSERT_NE(name, nullptr);
            name->setFocus();
            QTest::keyClicks(name, text);
            sheet.OnKickIdle();
            QTest::keyClick(name, key);
            closedByKey = !sheet.m_hWnd || !sheet.m_hWnd->isVisible();
            if (!closedByKey)
                sheet.PressButton(IDCANCEL); // the key did nothing: the test ends the sheet itself
        });
        return EditOperationProperties(id, 0, 0, false);
    };
    EXPECT_FALSE(typeAndPress(QStringLiteral(" no"), Qt::Key_Escape));
    EXPECT_TRUE(closedByKey) << "Escape";
    EXPECT_EQ(stored(id).name, QStringLiteral("Клавиши"));
    EXPECT_TRUE(typeAndPress(QStringLiteral(" yes"), Qt::Key_Return));
    EXPECT_TRUE(closedByKey) << "Enter";
    EXPECT_EQ(stored(id).name, QStringLiteral("Клавиши yes"));
    EXPECT_TRUE(m_messages.isEmpty()) << qPrintable(m_messages.join(QLatin1Char('\n')));
}

// The editor on a saved operation: the sum typed on the general page and a debit account typed
// in the grid are saved, and the cached operation follows; Cancel afterwards keeps both as they are.
TEST_F(OpEdit, EditorSavesThenCancelKeepsTheCache)
{
    const long id = saveNew(QStringLiteral("Оплата"), 100);
    const long acc51 = account("51");
    ASSERT_NE(acc51, 0);
    QString caption;
    onModal<COperationPS>([&](COperationPS& sheet) {
        caption = sheet.GetWindowText();
        EXPECT_FALSE(sheet.IsOKEnabled()); // nothing changed yet
        type(sheet.m_general.GetDlgItemWidget(3027), QStringLiteral("250"));
        picture(sheet.m_hWnd, QStringLiteral("operation_general"));
        sheet.SetActivePage(1);
        CTransactionGrid& grid = sheet.m_trans.Grid();
        grid.SetCellText(QPoint(2, 0), QStringLiteral("51"));
        grid.SetCellText(QPoint(3, 0), QStringLiteral("250"));
        EXPECT_EQ(grid.GetCellText(QPoint(2, 0)), TransCells::AccountText(acc51));
        picture(sheet.m_hWnd, QStringLiteral("operation_editor"));
        EXPECT_TRUE(sheet.IsOKEnabled());
        sheet.OnKickIdle();
        sheet.PressButton(IDOK);
    });
    EXPECT_TRUE(EditOperationProperties(id, 0, 0, false));
    EXPECT_EQ(caption, QStringLiteral("Операция %1").arg(id));
    EXPECT_TRUE(m_messages.isEmpty()) << qPrintable(m_messages.join(QLatin1Char('\n')));
    const Stored book = stored(id);
    EXPECT_EQ(book.sum, money("250"));
    EXPECT_EQ(book.accDb, acc51);
    EXPECT_EQ(book.rowSum, money("250"));
    COperation* cached = COperationHash::Find(id);
    ASSERT_NE(cached, nullptr);
    EXPECT_EQ(cached->m_sum, money("250"));
    EXPECT_EQ(TransCells::FirstRow(*cached, 0)->m_accDb, acc51);
    EXPECT_FALSE(cached->IsModified());

    onModal<COperationPS>([&](COperationPS& sheet) {
        sheet.m_general.SetDlgItemText(1045, QStringLiteral("Другое имя"));
        sheet.SetActivePage(1);
        sheet.m_trans.Grid().SetCellText(QPoint(3, 0), QStringLiteral("1"));
        sheet.PressButton(IDCANCEL);
    });
    EXPECT_FALSE(EditOperationProperties(id, 0, 0, false));
    EXPECT_EQ(cached->m_name, QStringLiteral("Оплата"));
    EXPECT_EQ(cached->m_sum, money("250"));
    EXPECT_EQ(stored(id).name, QStringLiteral("Оплата"));
}

// A save the book refuses (the date moved into the protected period) keeps the sheet open with
// the user's edits and says so; cancelled then, nothing is written and the cache is unchanged.
TEST_F(OpEdit, FailedSaveKeepsTheSheetOpen)
{
    const long id = saveNew(QStringLiteral("Закрытый период"), 70);
    COperation* cached = COperationHash::GetLoadedOperation(id);
    CDBSysParams* params = extGetSysParams();
    const COleDateTime oldStart = params->StartDate;
    params->StartDate = COleDateTime(cached->m_date.m_dt - 10);
    bool stillOpen = false;
    onModal<COperationPS>([&](COperationPS& sheet) {
        sheet.m_general.SetDlgItemText(1045, QStringLiteral("Новое имя"));
        sheet.m_general.TakeDate(COleDateTime(cached->m_date.m_dt - 20));
        sheet.OnKickIdle();
        sheet.PressButton(IDOK);
        stillOpen = sheet.m_hWnd->isVisible();
        EXPECT_EQ(sheet.m_op->m_name, QStringLiteral("Новое имя"));
        sheet.PressButton(IDCANCEL);
    });
    EXPECT_FALSE(EditOperationProperties(id, 0, 0, false));
    params->StartDate = oldStart;
    EXPECT_TRUE(stillOpen);
    ASSERT_FALSE(m_messages.isEmpty());
    EXPECT_TRUE(m_messages.last().startsWith(QStringLiteral("Не удалось сохранить операцию")))
        << qPrintable(m_messages.join('\n'));
    EXPECT_EQ(cached->m_name, QStringLiteral("Закрытый период"));
    EXPECT_EQ(stored(id).name, QStringLiteral("Закрытый период"));
}

// Text that is no amount, typed into a transaction's sum in the grid, is a zero there and in
// the operation's sum alike: the saved operation never disagrees with its transactions.
TEST_F(OpEdit, TextThatIsNoAmountIsAZeroInTheGrid)
{
    const long id = saveNew(QStringLiteral("Не сумма"), 5);
    onModal<COperationPS>([&](COperationPS& sheet) {
        sheet.SetActivePage(1);
        CTransactionGrid& grid = sheet.m_trans.Grid();
        // The cell is clicked where the shown grid has it.
        QTRY_VERIFY(grid.Viewport()->isVisible());
        QApplication::processEvents();
        QTest::mouseClick(grid.Viewport(), Qt::LeftButton, {}, grid.GetCellRect(QPoint(3, 0)).center());
        QLineEdit* editor = grid.Editor().edit();
        ASSERT_NE(editor, nullptr);
        QTRY_VERIFY(editor->hasFocus() && grid.Editor().m_ptCell == QPoint(3, 0));
        editor->selectAll();
        QTest::keyClicks(editor, QStringLiteral("abc"));
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_VERIFY((sheet.OnKickIdle(), sheet.IsOKEnabled()));
        sheet.PressButton(IDOK);
    });
    EXPECT_TRUE(EditOperationProperties(id, 0, 0, false));
    const Stored book = stored(id);
    EXPECT_EQ(book.rowSum.GetStatus(), COleCurrency::valid);
    EXPECT_EQ(book.rowSum, COleCurrency());
    EXPECT_EQ(book.sum, book.rowSum);
}

// A template without a form makes its document through a script as through the list: the
// template's OnApply fills the new document, and the name typed and OK save it.
TEST_F(OpEdit, ScriptCreateDocumentSavesTheNewDocument)
{
    const long tid = SHORT_TEMPLATE_INFO::DB_CreateNew(0, 1, QStringLiteral("Аренда"), GUID_NULL);
    ASSERT_NE(tid, 0);
    FULL_TEMPLATE_INFO info;
    info.ID = tid;
    ASSERT_TRUE(info.DB_SaveScript(
        QStringLiteral("Sub Template_OnApply(op)\r\n"
                       " op.Trans(1).AccDbID = Workarea.GetAccID(\"62\") : op.Trans(1).AccCrID = Workarea.GetAccID(\"90\")\r\n"
                       " op.Trans(1).Sum = 7 : op.Sum = 7\r\nEnd Sub\r\n"),
        false));
    long saved = 0;
    onModal<COperationPS>([&](COperationPS& sheet) {
        type(sheet.m_general.GetDlgItemWidget(1045), QStringLiteral("По шаблону"));
        sheet.OnKickIdle();
        sheet.PressButton(IDOK);
        saved = sheet.m_op->m_id;
    });
    ASSERT_EQ(run(QStringLiteral("Set d = Workarea.Template(%1).CreateDocument").arg(tid)), "");
    EXPECT_EQ(eval(QStringLiteral("d Is Nothing")), "True");
    ASSERT_NE(saved, 0) << qPrintable(m_messages.join(QLatin1Char('\n')));
    const Stored book = stored(saved);
    EXPECT_EQ(book.name, QStringLiteral("По шаблону"));
    EXPECT_EQ(book.sum, money("7"));
    EXPECT_EQ(book.accDb, account("62"));
}

// Refusals: a read-only application opens the sheet read-only (caption, grid of labels but for
// the three buttons, OK never enabled); a list-wide edit refused by the document's state says
// its message and changes nothing.
TEST_F(OpEdit, RefusedEditsWriteNothing)
{
    const long id = saveNew(QStringLiteral("Только чтение"), 30);
    extGetAppData()->m_dwMode |= 1;
    onModal<COperationPS>([&](COperationPS& sheet) {
        EXPECT_TRUE(sheet.GetWindowText().endsWith(QStringLiteral(" (только чтение)")));
        sheet.SetActivePage(1);
        CTransactionGrid& grid = sheet.m_trans.Grid();
        for (int row = 0; row < 2; ++row)
            for (int col = 0; col < 6; ++col) {
                const bool button = (row == 0 && col == 0) || (row == 1 && col == 3);
                EXPECT_EQ(grid.GetCellType(QPoint(col, row)), button ? gctButton : gctLabel) << row << "," << col;
            }
        grid.SetCellText(QPoint(3, 0), QStringLiteral("999"));
        EXPECT_FALSE(sheet.IsOKEnabled());
        EXPECT_FALSE(sheet.m_trans.CanInsert());
        sheet.PressButton(IDCANCEL);
    });
    EditOperationProperties(id, 0, 0, false);
    extGetAppData()->m_dwMode &= ~1UL;
    EXPECT_EQ(stored(id).sum, money("30"));

    // A document's state that denies changing the credit account.
    COperation* op = COperationHash::GetLoadedOperation(id);
    const long stateId = op->m_stateId;
    op->m_stateId = -1;
    CIDataSource* source = extGetIDataSource();
    const DWORD mode = source->Mode;
    source->Mode &= ~CIDataSource::ModeAdmin;
    const long credit = TransCells::FirstRow(*op, 0)->m_accCr;
    m_messages.clear();
    TransCells::SetAccount(*op, 0, true, account("51"));
    source->Mode = mode;
    op->m_stateId = stateId;
    EXPECT_EQ(TransCells::FirstRow(*op, 0)->m_accCr, credit);
    EXPECT_EQ(m_messages.size(), 1) << qPrintable(m_messages.join('\n'));
    EXPECT_FALSE(op->IsModified());
}

// The script members reach their windows: ShowTrans opens the editor on the transactions page
// and hands the confirmed copy back; ShowLinks opens the link map of a lone operation.
TEST_F(OpEdit, ScriptMembersOpenTheWindows)
{
    const long id = saveNew(QStringLiteral("Из сценария"), 40);
    int page = -1;
    onModal<COperationPS>([&](COperationPS& sheet) {
        page = sheet.GetActiveIndex();
        sheet.m_trans.Grid().SetCellText(QPoint(3, 0), QStringLiteral("45"));
        sheet.OnKickIdle();
        sheet.PressButton(IDOK);
    });
    EXPECT_EQ(run(QStringLiteral("o.ShowTrans")), "");
    EXPECT_EQ(page, 1);
    // Handed back to the script's operation, not saved.
    EXPECT_EQ(eval(QStringLiteral("o.Trans(1).Sum")), "45");
    EXPECT_EQ(eval(QStringLiteral("o.Modified")), "True");
    EXPECT_EQ(stored(id).rowSum, money("40"));

    onModal<COperationPS>([&](COperationPS& sheet) {
        page = sheet.GetActiveIndex();
        sheet.PressButton(IDCANCEL);
    });
    EXPECT_EQ(run(QStringLiteral("o.ShowTrans 0")), "");
    EXPECT_EQ(page, 0);

    QStringList rows;
    bool missingParentShown = false, centreShown = false;
    onModal<CLinkMapDialog>([&](CLinkMapDialog& map) {
        for (QTreeWidgetItemIterator it(map.List()); *it; ++it)
            rows << (*it)->text(0);
        QTreeWidgetItem* top = map.List()->topLevelItem(0);
        missingParentShown = showsImages(top, 4, 10);
        centreShown = top->childCount() == 1 && showsImages(top->child(0), 3, 0);
        EXPECT_FALSE(map.CanGo()); // the centre's own row is selected
        EXPECT_FALSE(map.CanUnlink());
        picture(map.m_hWnd, QStringLiteral("link_map"));
        map.EndDialog(IDOK);
    });
    EXPECT_EQ(run(QStringLiteral("ok = o.Save\n o.ShowLinks")), "");
    EXPECT_EQ(rows, QStringList({QStringLiteral("<Нет родительского документа>"), QStringLiteral("Из сценария")}));
    EXPECT_TRUE(missingParentShown);
    EXPECT_TRUE(centreShown);
}

// The form's button says that the project's form selector is missing until it is linked, and
// then takes its choice; the price dialog's unit button picks among all units.
TEST_F(OpEdit, FormAndUnitButtonsUseTheirSelectors)
{
    const long id = saveNew(QStringLiteral("Кнопка формы"), 10);
    long offered = -1;
    onModal<COperationPS>([&](COperationPS& sheet) {
        m_messages.clear();
        sheet.m_general.SendMessage(WM_COMMAND, MAKEWPARAM(3150, 0), 0);
        ASSERT_EQ(m_messages.size(), 1);
        EXPECT_TRUE(m_messages[0].contains(QStringLiteral("SelectFormItem"))) << qPrintable(m_messages[0]);
        EXPECT_FALSE(sheet.IsOKEnabled());
        COperationPPGeneric::SelectFormItemHook() = [&](long& form) {
            offered = form;
            form = 4243;
            return true;
        };
        sheet.m_general.SendMessage(WM_COMMAND, MAKEWPARAM(3150, 0), 0);
        COperationPPGeneric::SelectFormItemHook() = nullptr;
        EXPECT_EQ(sheet.m_op->m_formId, 4243);
        EXPECT_TRUE(sheet.IsOKEnabled());
        sheet.PressButton(IDCANCEL);
    });
    EditOperationProperties(id, 0, 0, false);
    EXPECT_EQ(offered, 0);

    ASSERT_TRUE(CPQSDialog::SelectUnitHook());
    for (const char* name : {"ед-1", "ед-2"}) {
        UNIT_INFO unit;
        unit.ShortName = QString::fromUtf8(name);
        EXPECT_TRUE(unit.DB_Save());
    }
    ReleaseAllUnits();
    std::vector<LONG> units;
    CollectUnitIds(units);
    std::erase(units, 0);
    ASSERT_GE(units.size(), 2u);
    long unit = units.front();
    onModal<CUnitSmallDialog>([&](CUnitSmallDialog& dialog) {
        QTreeWidget* list = dialog.list();
        ASSERT_NE(list->currentItem(), nullptr); // the unit given is selected
        for (QTreeWidgetItemIterator it(list); *it; ++it)
            if ((*it)->data(0, Qt::UserRole).toLongLong() == units.back())
                list->setCurrentItem(*it);
        dialog.OnOK();
    });
    EXPECT_TRUE(CPQSDialog::SelectUnitHook()(unit));
    EXPECT_EQ(unit, units.back());
}

// The transactions page: without a selected record insert appends and selects the new one;
// delete needs a selection and at least two transactions; under the row lock neither works.
TEST_F(OpEdit, InsertAndDeleteTransactions)
{
    auto* op = new COperation;
    op->m_date = COleDateTime(45000.0);
    op->GetTransList(0)->GetRow(0);
    onModal<COperationPS>([&](COperationPS& sheet) {
        sheet.SetActivePage(1);
        COperationPPTrans& page = sheet.m_trans;
        EXPECT_FALSE(page.CanDelete());
        page.InsertTrans();
        EXPECT_EQ(sheet.m_op->ListCount(), 2);
        EXPECT_EQ(page.Grid().m_rcRowSelection.top, 1);
        EXPECT_EQ(TransCells::FirstRow(*sheet.m_op, 1)->m_date, op->m_date);
        EXPECT_TRUE(page.CanDelete());
        page.DeleteTrans();
        EXPECT_EQ(sheet.m_op->ListCount(), 1);
        EXPECT_FALSE(page.CanDelete());
        sheet.m_op->m_state |= 0x8UL << 24; // the transaction-row lock
        EXPECT_FALSE(page.CanInsert());
        sheet.PressButton(IDCANCEL);
    });
    EXPECT_FALSE(ShowOperationSheet(op, true, false));
    EXPECT_EQ(op->ListCount(), 1);
    op->ExternalRelease();
}

// A parent and a child that name each other: each is listed once and the one reached twice is
// marked; re-centring on the parent row works, on the centre's own row it is refused.
TEST_F(OpEdit, LinkMapStopsAtACycle)
{
    const long parent = saveNew(QStringLiteral("Счет"), 10);
    const long child = saveNew(QStringLiteral("Накладная"), 10);
    ASSERT_EQ(run(QStringLiteral("o.LinkTo %1").arg(parent)), "");
    ASSERT_EQ(run(QStringLiteral("Set p = Workarea.Operation(%1)\n p.LinkTo %2").arg(parent).arg(child)), "");
    COperationHash::Remove(child);
    COperationHash::Remove(parent);
    QStringList rows;
    bool repeatedMarked = false, imagesShown = false;
    long centreAfterGo = 0;
    onModal<CLinkMapDialog>([&](CLinkMapDialog& map) {
        QTreeWidget* list = map.List();
        for (QTreeWidgetItemIterator it(list); *it; ++it)
            rows << (*it)->text(0);
        repeatedMarked =
            map.m_repeated.count(parent) && list->topLevelItem(0)->foreground(0).color() == QColor(255, 0, 0);
        // The parent is the first row; the centre has an operation linked below it.
        imagesShown = showsImages(list->topLevelItem(0), 3, 10) && showsImages(list->topLevelItem(0)->child(0), 3, 9);
        list->setCurrentItem(list->topLevelItem(0));
        EXPECT_TRUE(map.CanGo());
        map.GoToSelected();
        centreAfterGo = map.m_id;
        map.EndDialog(IDOK);
    });
    CLinkMapDialog::ShowForOperation(child);
    EXPECT_EQ(rows, QStringList({QStringLiteral("Счет"), QStringLiteral("Накладная")}));
    EXPECT_TRUE(repeatedMarked);
    EXPECT_TRUE(imagesShown);
    EXPECT_EQ(centreAfterGo, parent);
}

// Cell texts of a transaction: shared and differing accounts, a transaction without rows, the
// ditto mark on request, a negative sum; and the balance warning once for several rows.
TEST_F(OpEdit, TransactionCells)
{
    auto* op = new COperation;
    op->m_date = COleDateTime(45000.0);
    const long a62 = account("62"), a90 = account("90"), off = account("001");
    CTransactionList* list = op->GetTransList(0);
    for (int i = 0; i < 3; ++i) {
        CTransaction* row = list->GetRow(i);
        row->m_date = op->m_date;
        row->SetAccount(false, a62);
        row->SetAccount(true, a90);
        row->SetSumValue(money("-10"));
    }
    EXPECT_EQ(TransCells::AccountCell(*op, 0, false).text, TransCells::AccountText(a62));
    EXPECT_FALSE(TransCells::AccountCell(*op, 0, false).useColor);
    list->GetRow(1)->SetAccount(false, a90);
    const TransCells::Cell differ = TransCells::AccountCell(*op, 0, false);
    EXPECT_EQ(differ.text, TransCells::kDiffer);
    EXPECT_EQ(differ.color, TransCells::kBlue);

    EXPECT_EQ(TransCells::DateCell(*op, 0, true).text, TransCells::kDitto);
    EXPECT_NE(TransCells::DateCell(*op, 0, false).text, TransCells::kDitto);
    const TransCells::Cell sum = TransCells::SumCell(*op, 0);
    EXPECT_TRUE(sum.useColor);
    EXPECT_EQ(sum.color, TransCells::kRed);

    op->GetTransList(1); // a transaction without rows
    const TransCells::Cell missing = TransCells::AccountCell(*op, 1, true);
    EXPECT_EQ(missing.text, TransCells::kMissing);
    EXPECT_EQ(missing.color, TransCells::kRed);

    if (off) {
        m_messages.clear();
        TransCells::SetAccount(*op, 0, true, off);
        EXPECT_EQ(m_messages.size(), 1) << qPrintable(m_messages.join('\n'));
        EXPECT_EQ(list->GetRow(2)->m_accCr, off);
    }
    op->ExternalRelease();
}

// A sum typed for the only transaction's first row is the operation's sum too; with two
// transactions it is not.
TEST_F(OpEdit, FirstRowSumFollowsTheOperationOnlyWhenAlone)
{
    auto* op = new COperation;
    op->GetTransList(0)->GetRow(0);
    TransCells::SetFirstRowSum(*op, 0, QStringLiteral("12,5"));
    EXPECT_EQ(op->m_sum, money("12.5"));
    TransCells::AddTransaction(*op);
    TransCells::SetFirstRowSum(*op, 1, QStringLiteral("3"));
    EXPECT_EQ(op->m_sum, money("12.5"));
    op->ExternalRelease();
}

TEST_F(OpEdit, GridWidthsComeFromTheProfileAndTheRestFollowTheFont)
{
    // Saved widths stand as saved; the defaults of the others grow with a larger font.
    GetUserProfile().WriteProfileString(QStringLiteral("Settings"), QStringLiteral("TransGrid"), QStringLiteral("0,50"));
    const QFont before = extGetAppData()->GetUIFont();
    QFont large = before;
    large.setPointSize(18);
    extGetAppData()->SetUIFont(AfxLogFontFromFont(large));
    CTransactionGrid::ResetColumnWidths();
    const std::vector<int> widths = CTransactionGrid::ColumnWidths();
    extGetAppData()->SetUIFont(AfxLogFontFromFont(before));
    ASSERT_EQ(widths.size(), 6u);
    EXPECT_EQ(widths[0], 1);
    EXPECT_EQ(widths[1], 50);
    EXPECT_GE(widths[2], QFontMetrics(large).horizontalAdvance(QStringLiteral("д: 10.10")));
    EXPECT_GT(widths[3], 90);
    CTransactionGrid::ResetColumnWidths();
    EXPECT_EQ(CTransactionGrid::ColumnWidths()[1], 50);
    GetUserProfile().WriteProfileString(QStringLiteral("Settings"), QStringLiteral("TransGrid"), QString());
    CTransactionGrid::ResetColumnWidths();
}

// The grid's column widths as the user leaves them are written back when the editor closes, so
// the next editor opens with them.
TEST_F(OpEdit, TheGridsColumnWidthsAreKeptWhenTheEditorCloses)
{
    const long id = saveNew(QStringLiteral("Ширины"), 100);
    int set = 0;
    onModal<COperationPS>([&](COperationPS& sheet) {
        sheet.SetActivePage(1);
        CTransactionGrid& grid = sheet.m_trans.Grid();
        set = grid.GetColumnWidth(3) + 37;
        grid.SetColumnWidth(3, set);
        sheet.PressButton(IDCANCEL);
    });
    EditOperationProperties(id, 0, 0, false);
    const QStringList stored =
        GetUserProfile().GetProfileString(QStringLiteral("Settings"), QStringLiteral("TransGrid")).split(QLatin1Char(','));
    ASSERT_EQ(stored.size(), 6) << qPrintable(stored.join(QLatin1Char(',')));
    EXPECT_EQ(stored[3].toInt(), set);
    GetUserProfile().WriteProfileString(QStringLiteral("Settings"), QStringLiteral("TransGrid"), QString());
    CTransactionGrid::ResetColumnWidths();
}

// The price-quantity-sum dialog types into the scratch row and shows what the row computed, to
// four decimals. Each case starts from a row of the item with the given figures.
TEST_F(OpEdit, PriceQuantitySumArithmetic)
{
    long entity = 0;
    ASSERT_TRUE(FindEntityLike(QString(), 0, QStringLiteral("Лист стальной"), entity, 0, 0));
    struct Case {
        const char* qty;
        const char* price;
        const char* sum;
        int field; // the edit typed into
        const char* typed;
        const char* qtyAfter;
        const char* priceAfter;
        const char* sumAfter;
    } cases[] = {
        {"0", "0", "100", 3025, "4", "4", "25", "100"}, // no price: the price follows
        {"4", "25", "100", 3027, "80", "4", "20", "80"}, // the sum: the price follows
        {"3", "0", "0", 3026, "3,3333", "3", "3.3333", "9.9999"}, // four decimals, truncated
        {"1", "10", "10", 3025, "-2", "-2", "10", "-20"}, // a negative quantity
        {"3", "0", "10", 3027, "10", "3", "0", "10"}, // the same sum: nothing moves
    };
    for (const Case& c : cases) {
        auto* op = new COperation;
        CTransaction* row = op->GetTransList(0)->GetRow(0);
        row->SetEntity(entity);
        row->m_qty = money(c.qty);
        row->m_price = money(c.price);
        row->m_sum = money(c.sum);
        row->m_flags &= ~kRowModified;
        onModal<CPQSDialog>([&](CPQSDialog& dialog) {
            type(dialog.GetDlgItemWidget(c.field), QString::fromLatin1(c.typed));
            if (std::string(c.typed) == "-2") {
                EXPECT_EQ(dialog.GetDlgItemWidget(3025)->palette().color(QPalette::Text), QColor(255, 0, 0));
            }
            dialog.EndDialog(IDOK);
        });
        const bool changed = EditPriceQuantitySum(row);
        EXPECT_EQ(row->m_qty, money(c.qtyAfter)) << c.typed;
        EXPECT_EQ(row->m_price, money(c.priceAfter)) << c.typed;
        EXPECT_EQ(row->m_sum, money(c.sumAfter)) << c.typed;
        EXPECT_EQ(changed, row->IsModified()) << c.typed;
        op->ExternalRelease();
    }

    // Cancel keeps the row and its operation unmarked; a row without an item opens nothing.
    auto* op = new COperation;
    CTransaction* row = op->GetTransList(0)->GetRow(0);
    row->SetEntity(entity);
    op->SetModified(false);
    row->m_fqty = money("12345.5");
    QString focused;
    onModal<CPQSDialog>([&](CPQSDialog& dialog) {
        type(dialog.GetDlgItemWidget(3025), QStringLiteral("7"));
        picture(dialog.m_hWnd, QStringLiteral("pqs_dialog"));
        // The derived quantity is edited without grouping, as the other numbers.
        QFocusEvent in(QEvent::FocusIn);
        QApplication::sendEvent(dialog.GetDlgItemWidget(11005), &in);
        focused = qobject_cast<QLineEdit*>(dialog.GetDlgItemWidget(11005))->text();
        dialog.EndDialog(IDCANCEL);
    });
    EXPECT_FALSE(EditPriceQuantitySum(row));
    EXPECT_EQ(focused, extFormatQuant(money("12345.5"), true));
    EXPECT_NE(focused, extFormatQuant(money("12345.5"), false));
    EXPECT_EQ(row->m_qty, COleCurrency());
    EXPECT_FALSE(op->IsModified());
    CTransaction* plain = op->GetTransList(1)->GetRow(0);
    EXPECT_FALSE(EditPriceQuantitySum(plain));
    op->ExternalRelease();
}
