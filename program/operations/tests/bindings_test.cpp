// The binding objects of transaction rows as template scripts use them: each part of a row set
// through its binding, saved, read back from the book; the values a binding refuses; the own
// company's binding; the copies of misc analytics and currencies between transactions; and the
// elements that reference parameters name by a text.
#include "program/shell/tests/programtest.h"
#include "program/shell/tests/scriptprobe.h"

#include "database/connection.h"
#include "data/documents/binders.h"
#include "data/documents/folders.h"
#include "data/journal/taxes.h"
#include "data/reference/accounts.h"
#include "data/reference/agents.h"
#include "data/reference/entities.h"
#include "data/reference/banks.h"
#include "data/reference/currencies.h"
#include "data/reference/misc.h"
#include "data/reference/units.h"
#include "data/session/sysparams.h"
#include "data/templates/templates.h"
#include "data/values/params.h"
#include "program/accounts/bankcollections.h"
#include "program/items/elementparams.h"
#include "program/items/elementpick.h"
#include "program/items/likefound.h"
#include "program/operations/bindingsupport.h"
#include "program/operations/operationcache.h"
#include "program/operations/register.h"
#include "base/ui/appdata.h"
#include "program/shell/elements.h"
#include "program/shell/objecthooks.h"
#include "program/shell/workarea.h"
#include "platform/ui/cmdtarget.h"
#include "platform/ui/tests/modal.h"

#include <QDateTime>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <functional>

namespace {

// What scripts get from the global object's VoidValue: a request to ask the user.
class VoidSource : public CCmdTarget {
public:
    VoidSource() { EnableAutomation(); }
    const DispatchMap* GetDispatchMap() const override
    {
        static const DispatchMap map = [] {
            DispatchMap m(QStringLiteral("IVoidSource"), GUID_NULL);
            DispatchMapBuilder<VoidSource>(m).readOnly(u"VoidValue", 1, &VoidSource::VoidValue);
            return m;
        }();
        return &map;
    }
    VARIANT VoidValue()
    {
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_VOID;
        return v;
    }
};

class Bindings : public ProgramTest {
protected:
    void RegisterAreas() override { RegisterOperationObjects(); }
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(ProgramTest::SetUp());
        // A misc analytic with two contracts, a unit, a row parameter, a tax report and a bank
        // account of the supplier.
        SHORT_MISC_INFO analytic;
        analytic.Name = QStringLiteral("Договоры");
        analytic.Type = SHORT_MISC_INFO::kAnalyticType;
        ASSERT_TRUE(analytic.DB_CreateNew(0, GUID_NULL));
        m_analytic = analytic.MscNo;
        for (const char* name : {"Договор 17", "Договор 18"}) {
            SHORT_MISC_INFO item;
            item.Name = QString::fromUtf8(name);
            item.Type = SHORT_MISC_INFO::kItem;
            item.MscNo = m_analytic;
            ASSERT_TRUE(item.DB_CreateNew(analytic.ID, GUID_NULL));
            m_contracts.push_back(item.ID);
        }
        FULL_MISC_INFO card;
        card.ID = m_contracts[0];
        ASSERT_EQ(card.DB_Load(), LoadResultLoaded);
        card.String1 = QStringLiteral("от 01.02");
        card.Long2 = 42;
        ASSERT_TRUE(card.DB_Save());
        UNIT_INFO unit;
        unit.Name = QStringLiteral("Штука");
        unit.ShortName = QStringLiteral("шт");
        ASSERT_TRUE(unit.DB_Save());
        DB_PARAM_INFO param;
        param.Kind = ElementType(10);
        param.Type = VT_I4;
        param.Name = QStringLiteral("Партия");
        // The book is shared by the tests of the program: the name may be there already.
        std::vector<PARAM_INFO> rowParams;
        ASSERT_TRUE(DB_ParamsLoad(FullElementType{ElementType(10), 0, 0}, rowParams));
        if (std::none_of(rowParams.begin(), rowParams.end(),
                         [](const PARAM_INFO& p) { return p.Name.toQString() == QStringLiteral("Партия"); })) {
            ASSERT_EQ(DB_ParamAddName(param), AddResultAdded);
        }
        TAX_REP_INFO tax;
        tax.Name = QStringLiteral("Декларация по НДС");
        ASSERT_TRUE(tax.DB_Save());
        m_tax = tax.ID;

        probe().Add(QStringLiteral("G"), (new VoidSource)->GetIDispatch(false));
        struct Supplier : DBC_AGENT_QUERY {
            long id = 0;
            void OnRow(SHORT_AGENT_INFO& row) override { id = row.ID; }
        } supplier;
        QUERY_LIKE like;
        like.Pattern = QStringLiteral("Уралсталь");
        ASSERT_TRUE(supplier.Query(like));
        m_supplier = supplier.id;
        BANK_INFO bank;
        bank.Name = QStringLiteral("ПАО Сбербанк");
        bank.City = QStringLiteral("Москва");
        bank.Code = QStringLiteral("044525225");
        ASSERT_TRUE(bank.DB_Create()) << qPrintable(messages());
        auto* accounts = new CBankAccounts(m_supplier);
        ASSERT_TRUE(accounts->AddItem(QStringLiteral("40702810900000000017"), QString(), bank.ID, QString(), 0, 0, true))
            << qPrintable(messages());
        accounts->ExternalRelease();
        m_messages.clear();
    }
    QString messages() const { return m_messages.join(QLatin1Char('|')); }

    long m_analytic = 0;
    std::vector<long> m_contracts;
    long m_tax = 0;
    long m_supplier = 0;
};

TEST_F(Bindings, EachPartOfARowIsSetThroughItsBindingAndReadBackAfterTheSave)
{
    const QString setUp = QStringLiteral("Set op = Workarea.CreateOperation : op.Name = \"Поступление\"\n"
                                         "Set t = op.Trans(1)\n"
                                         "t.AccDbBind.Code = \"10\" : t.AccCrBind.Code = \"60\"\n"
                                         "t.AgToBind.ID = Workarea.MCBind.ID : t.AgFromBind.Name = \"уралсталь\"\n"
                                         "t.EntBind.Name = \"Шкаф\" : t.UnitBind.Name = \"ШТ\"\n"
                                         "t.Sum = 900 : t.Qty = 3\n"
                                         "t.MiscBind(%1).Name = \"17\"\n"
                                         "t.Params(\"Партия\").Value = 7\n"
                                         "t.TransTax(%2).Addr1 = \"стр. 010\" : t.TransTax(%2).Sign = -1\n"
                                         "t.TransCurs(1).CurBind.Name = \"USD\" : t.TransCurs(1).Rate = 90\n"
                                         "ok = op.Save");
    ASSERT_EQ(run(setUp.arg(m_analytic).arg(m_tax)), "");
    ASSERT_EQ(eval(QStringLiteral("ok")), "True") << qPrintable(messages());
    EXPECT_EQ(messages(), QString());
    const long id = std::stol(eval(QStringLiteral("op.ID")));

    // Read from the book afresh.
    COperationHash::Remove(id);
    ASSERT_EQ(run(QStringLiteral("Set b = Workarea.Operation(%1).Trans(1)").arg(id)), "");
    struct Case {
        QString expression;
        std::string value;
    };
    const Case cases[] = {
        {QStringLiteral("b.AccDbBind.CodeName & \"|\" & b.AccCrBind.Code & \"|\" & (b.AccDbBind.ID = b.AccDbID)"),
         "10 Материалы|60|True"},
        {QStringLiteral(
             "b.AgFromBind.Name & \"|\" & b.AgFromBind.BankAcc3(\"ACCNO\") & \"|\" & b.AgFromBind.BankAcc(1) & \"|\" & "
             "b.AgToBind & \"|\" & (Workarea.MCBind.Name = b.AgToBind.Name)"),
         "АО «Уралсталь»|40702810900000000017|40702810900000000017|ООО «Северный ветер»|True"},
        {QStringLiteral("b.EntBind.Name & \"|\" & b.EntBind & \"|\" & b.UnitBind.Name & \"|\" & b.Unit.ShortName"),
         "Шкаф металлический ШМ-1|Шкаф металлический ШМ-1|шт|шт"},
        {QStringLiteral("b.MiscBind(%1).Name & \"|\" & b.MiscBind(%1).String1 & \"|\" & b.MiscBind(%1).Long2 & \"|\" & "
                        "(b.MiscID(%1) = %2) & \"|\" & b.Misc(%1).Name")
             .arg(m_analytic)
             .arg(m_contracts[0]),
         "Договор 17|от 01.02|42|True|Договор 17"},
        {QStringLiteral("b.Params(\"Партия\").Value & \"|\" & b.TransTax(%1).Addr1 & \"|\" & b.TransTax(%1).Sign").arg(m_tax),
         "7|стр. 010|-1"},
        {QStringLiteral("b.TransCurs.Count & \"|\" & b.TransCurs(1).CurBind & \"|\" & b.TransCurs(1).Rate & \"|\" & "
                        "b.TransCurs(1).Sum & \"|\" & b.TransCurs(1).Price"),
         "1|USD|90|10|3,3333"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(eval(c.expression), c.value) << qPrintable(c.expression);
    EXPECT_EQ(eval(QStringLiteral("b.Operation.Modified")), "False");

    // Clearing through the bindings: an empty code or name clears the side, an item of 0 the
    // sums; the same id again changes nothing.
    ASSERT_EQ(run(QStringLiteral(
                      "b.AccCrBind.ID = b.AccCrID : b.AgFromBind.ID = b.AgFromID : b.MiscBind(%1).ID = b.MiscID(%1)")
                      .arg(m_analytic)),
              "");
    EXPECT_EQ(eval(QStringLiteral("b.Operation.Modified")), "False");
    ASSERT_EQ(run(QStringLiteral("b.AccCrBind.Name = \"\" : b.AgFromBind.Name = \"\" : b.EntBind.ID = 0 : "
                                 "b.MiscBind(%1).ID = 0 : ok = b.Operation.Save")
                      .arg(m_analytic)),
              "");
    ASSERT_EQ(eval(QStringLiteral("ok")), "True") << qPrintable(messages());
    COperationHash::Remove(id);
    EXPECT_EQ(eval(QStringLiteral(
                       "Workarea.Operation(%1).Trans(1).AccCrID & \"|\" & Workarea.Operation(%1).Trans(1).AgFromID & \"|\" & "
                       "Workarea.Operation(%1).Trans(1).EntID & \"|\" & Workarea.Operation(%1).Trans(1).Sum & \"|\" & "
                       "Workarea.Operation(%1).Trans(1).MiscID(%2)")
                       .arg(id)
                       .arg(m_analytic)),
              "0|0|0|0|0");
}

TEST_F(Bindings, WrongValuesAreRefusedAndNothingChanges)
{
    ASSERT_EQ(run(QStringLiteral("Set op = Workarea.CreateOperation : Set t = op.Trans(1)")), "");
    struct Case {
        const char* statement;
        const char* error;
    };
    const Case cases[] = {
        {"t.AgToBind.Name = Date", "29004"}, // neither an id, nor a text, nor VoidValue
        {"t.AccDbBind.Code = Null", "29004"},
        {"t.EntBind.Name(0, 3) = \"Шкаф\"", "10000"}, // a like mode outside 0..2, before the search
        {"t.MiscBind(1).Name(0, -1) = 5", "10000"},
        {"t.AgToBind.BankAcc2(0) = \"x\"", "0"}, // no agent: nothing to convert
        {"x = t.AgToBind.BankAcc(0)", "10000"},
        {"t.TransCurs(1).CurID = 999", "29110"},
        {"x = t.TransCurs(0)", "10000"},
        // The selector dialogs come with other parts of the program.
        {"t.AgToBind.Name = G.VoidValue", "29090"},
        {"t.EntBind.Name = G.VoidValue", "29090"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(eval(QStringLiteral("E(\"%1\")")
                           .arg(QString::fromUtf8(c.statement).replace(QLatin1Char('"'), QStringLiteral("\"\"")))),
                  c.error)
            << c.statement;
    EXPECT_EQ(eval(QStringLiteral("op.Modified & \"|\" & t.AgToID & \"|\" & t.EntID & \"|\" & t.TransCurs(1).CurID")),
              "False|0|0|0");

    // A code no account bears is reported and clears the side; a text no agent matches is
    // reported and keeps it; a series needs the item first.
    ASSERT_EQ(run(QStringLiteral("t.AccDbBind.Code = \"10\" : t.AccDbBind.Code = \"99999\" : t.AgToBind.ID = 5 : "
                                 "t.AgToBind.Name = \"нет такого\" : t.SeriesBind.Code = \"\"")),
              "");
    EXPECT_EQ(messages(),
              QStringLiteral(
                  "Счет не найден|Корреспондент не найден|Перед выбором партии сначала установите объект учета"));
    EXPECT_EQ(eval(QStringLiteral("t.AccDbID & \"|\" & t.AgToID & \"|[\" & t.AccDbBind.CodeName & \"]\"")), "0|5|[]");

    // With a selector linked, VoidValue asks it from the current element and takes the choice.
    long askedKind = -1, askedCurrent = -1;
    extRegisterArea<CDocumentFactories>().selectElement = [&](SELECTOR_PARAMS& request, long kind) {
        askedKind = kind;
        askedCurrent = request.SelectedID;
        request.SelectedID = m_supplier;
        return true;
    };
    const std::string chosen = run(QStringLiteral("t.AgToBind.Name = G.VoidValue"));
    extRegisterArea<CDocumentFactories>().selectElement = nullptr;
    EXPECT_EQ(chosen, "");
    EXPECT_EQ(askedKind, 2);
    EXPECT_EQ(askedCurrent, 5);
    EXPECT_EQ(eval(QStringLiteral("t.AgToID")), std::to_string(m_supplier));

    // The own company's binding reads the own company; writes leave it as it is.
    ASSERT_EQ(run(QStringLiteral("Set mc = Workarea.MCBind : mc.ID = 5 : mc.Code = \"x\"")), "");
    EXPECT_EQ(eval(QStringLiteral("mc.Name & \"|\" & (mc.ID = Workarea.MCBind.ID) & \"|\" & (mc.ID <> 5)")),
              "ООО «Северный ветер»|True|True");
}

// A template script that names a row's item by its id: the row takes the item's unit unless it
// has one, and naming the same item again brings the item's unit back.
TEST_F(Bindings, ARowGivenAnItemIdTakesTheItemsUnit)
{
    UNIT_INFO unit, other;
    unit.Name = QStringLiteral("Ящик");
    unit.ShortName = QStringLiteral("ящ");
    other.Name = QStringLiteral("Коробка");
    other.ShortName = QStringLiteral("кор");
    ASSERT_TRUE(unit.DB_Save() && other.DB_Save());
    FULL_ENTITY_INFO item;
    item.ID = SHORT_ENTITY_INFO::DB_CreateNew(0, 1001, QStringLiteral("Гвозди в ящиках"), GUID_NULL);
    ASSERT_EQ(item.DB_Load(), LoadResultLoaded);
    item.UnitID = unit.ID;
    item.UnSelf = 1;
    ASSERT_TRUE(item.DB_Save());
    // Row 2 takes the unit; row 3 keeps the one it has until the same item is named again; no
    // item, no unit.
    ASSERT_EQ(run(QStringLiteral("Set op = Workarea.CreateOperation\n"
                                 "op.Trans(1, 2).EntID = %1 : a = op.Trans(1, 2).UnitID\n"
                                 "op.Trans(1, 3).UnitID = %2 : op.Trans(1, 3).EntID = %1 : b = op.Trans(1, 3).UnitID\n"
                                 "op.Trans(1, 3).EntID = %1 : c = op.Trans(1, 3).UnitID\n"
                                 "op.Trans(1, 4).EntID = 0 : d = op.Trans(1, 4).UnitID")
                      .arg(item.ID)
                      .arg(other.ID)),
              "");
    EXPECT_EQ(eval(QStringLiteral("a & \"|\" & b & \"|\" & c & \"|\" & d")),
              QStringLiteral("%1|%2|%1|0").arg(unit.ID).arg(other.ID).toStdString());
    EXPECT_EQ(messages(), QString());
}

TEST_F(Bindings, MiscAnalyticsAndCurrenciesAreCopiedBetweenTransactions)
{
    const QString setUp =
        QStringLiteral("Set op = Workarea.CreateOperation\n"
                       "op.Trans(1, 1).Sum = 900 : op.Trans(1, 2).Sum = 180\n"
                       "op.Trans(1, 1).MiscID(%1) = %2 : op.Trans(1, 2).MiscBind(%1).ID = %3\n"
                       "op.Trans(1, 1).TransCurs(1).CurID = 2 : op.Trans(1, 1).TransCurs(1).Rate = 90\n"
                       "op.Trans(1, 2).TransCurs(1).CurID = 3 : op.Trans(1, 2).TransCurs(1).Rate = 60\n"
                       "op.Trans(2, 1).Sum = 450 : op.Trans(2, 2).Sum = 180 : op.Trans(2, 3).Sum = 1\n"
                       "op.CopyMiscs %1, 2, 1 : op.CopyCurs 2, 1");
    ASSERT_EQ(run(setUp.arg(m_analytic).arg(m_contracts[0]).arg(m_contracts[1])), "");
    // The misc copy visits the source's rows and cuts the destination to them; the currency
    // copy takes row i's currency and rate from row i, and each part follows its own row's sum.
    EXPECT_EQ(eval(QStringLiteral(
                       "op.TransList(2).Rows & \"|\" & (op.Trans(2, 1).MiscID(%1) = %2) & \"|\" & (op.Trans(2, 2).MiscID(%1) = %3)")
                       .arg(m_analytic)
                       .arg(m_contracts[0])
                       .arg(m_contracts[1])),
              "2|True|True");
    EXPECT_EQ(
        eval(QStringLiteral(
            "op.Trans(2, 1).TransCurs(1).CurID & \"|\" & op.Trans(2, 1).TransCurs(1).Rate & \"|\" & "
            "op.Trans(2, 1).TransCurs(1).Sum & \"|\" & op.Trans(2, 2).TransCurs(1).CurID & \"|\" & op.Trans(2, 2).TransCurs(1).Sum")),
        "2|90|5|3|3");
    // A list-wide binding writes every row through the list.
    ASSERT_EQ(run(QStringLiteral("op.TransList(1).MiscBind(%1).ID = %2 : op.TransList(1).AccDbBind.Code = \"10\"")
                      .arg(m_analytic)
                      .arg(m_contracts[1])),
              "");
    EXPECT_EQ(eval(QStringLiteral("(op.Trans(1, 1).MiscID(%1) = %2) & \"|\" & (op.Trans(1, 2).MiscID(%1) = %2) & \"|\" & "
                                  "(op.Trans(1, 2).AccDbID = op.Trans(1, 1).AccDbID) & \"|\" & op.Trans(1, 2).AccDbBind")
                       .arg(m_analytic)
                       .arg(m_contracts[1])),
              "True|True|True|10");
    ASSERT_EQ(eval(QStringLiteral("op.Save")), "True") << qPrintable(messages());

    // A row moved down by an insertion is stored anew with its analytics and currencies, also
    // when they were never read since the load.
    const long id = std::stol(eval(QStringLiteral("op.ID")));
    COperationHash::Remove(id);
    ASSERT_EQ(run(QStringLiteral("Set o2 = Workarea.Operation(%1) : o2.TransList(1).InsertRow 1 : ok = o2.Save").arg(id)),
              "");
    ASSERT_EQ(eval(QStringLiteral("ok")), "True") << qPrintable(messages());
    COperationHash::Remove(id);
    EXPECT_EQ(eval(QStringLiteral(
                       "(Workarea.Operation(%1).Trans(1, 2).MiscID(%2) = %3) & \"|\" & Workarea.Operation(%1).Trans(1, 2).TransCurs(1).Rate")
                       .arg(id)
                       .arg(m_analytic)
                       .arg(m_contracts[1])),
              "True|90");
}

// A currency named with its rate takes the rate in force on the document's date, not today's;
// when the rate cannot be read the user is told and the part keeps what it had.
TEST_F(Bindings, ACurrencyNamedWithItsRateTakesTheRateOfTheDocumentsDate)
{
    RATES_NAME_INFO kind;
    kind.Name = QStringLiteral("Курс банка");
    ASSERT_TRUE(kind.DB_Save());
    const long usd = 2;
    COleDateTime january(2024, 1, 10, 0, 0, 0), today = COleDateTime::GetCurrentTime();
    COleCurrency then = COleCurrency::FromDouble(90), now = COleCurrency::FromDouble(100);
    ASSERT_TRUE(CURRENCY_INFO::DB_SetRate(usd, kind.ID, january, then));
    ASSERT_TRUE(CURRENCY_INFO::DB_SetRate(usd, kind.ID, today, now));
    ASSERT_EQ(run(QStringLiteral("Set op = Workarea.CreateOperation : op.Date = DateSerial(2024, 1, 20) : "
                                 "Set c = op.Trans(1).TransCurs(1) : c.CurBind.NameRate(%1) = \"USD\"")
                      .arg(kind.ID)),
              "");
    EXPECT_EQ(eval(QStringLiteral("c.CurID & \"|\" & c.Rate & \"|\" & c.RateKindID")),
              QStringLiteral("%1|90|%2").arg(usd).arg(kind.ID).toStdString());
    EXPECT_EQ(messages(), QString());

    // The rates cannot be read: said once, and neither the currency nor the rate changes.
    zdb::ConnectionSettings settings;
    settings.file = TestFolder() + QStringLiteral("/demo/demo.zdb");
    const auto other = zdb::Connection::open(settings);
    other->execDirect(QStringLiteral("ALTER TABLE rates RENAME TO rates_away"));
    ASSERT_EQ(run(QStringLiteral("c.CurBind.NameRate(%1) = \"EUR\"").arg(kind.ID)), "");
    other->execDirect(QStringLiteral("ALTER TABLE rates_away RENAME TO rates"));
    EXPECT_EQ(m_messages.size(), 1) << qPrintable(messages());
    EXPECT_EQ(eval(QStringLiteral("c.CurID & \"|\" & c.Rate")), QStringLiteral("%1|90").arg(usd).toStdString());
}

} // namespace

// A reference parameter of a folder, misc item, binder or template named by a text in its name:
// one element found is taken; none keeps the value and names the kind; several are offered in
// the list of found elements, where the user's choice is taken.
TEST_F(Bindings, ReferenceParametersFindFoldersMiscItemsBindersAndTemplatesByText)
{
    // The book is shared by the tests: names of this run only.
    const QString run_ = QStringLiteral("Зн%1").arg(QDateTime::currentMSecsSinceEpoch() % 100000000);
    SHORT_MISC_INFO analytic;
    analytic.Name = run_;
    analytic.Type = SHORT_MISC_INFO::kAnalyticType;
    ASSERT_TRUE(analytic.DB_CreateNew(0, GUID_NULL));
    struct Kind {
        long refKind;
        const char* notFound;
        std::vector<long> ids; // named run_ + "A1" and run_ + "A2"
    };
    std::vector<Kind> kinds = {{1, "Папка не найдена", {}},
                               {5, "Аналитика не найдена", {}},
                               {6, "Подшивка не найдена", {}},
                               {7, "Шаблон не найден", {}}};
    for (Kind& kind : kinds)
        for (const char* suffix : {"A1", "A2"}) {
            const QString name = run_ + QString::fromLatin1(suffix);
            long id = 0;
            switch (kind.refKind) {
            case 1: id = SHORT_FOLDER_INFO::DB_CreateNew(0, 0, name, GUID_NULL); break;
            case 5: {
                SHORT_MISC_INFO item;
                item.Name = name;
                item.Type = SHORT_MISC_INFO::kItem;
                item.MscNo = analytic.MscNo;
                ASSERT_TRUE(item.DB_CreateNew(analytic.ID, GUID_NULL));
                id = item.ID;
                break;
            }
            case 6: {
                SHORT_BINDER_INFO binder;
                binder.Name = name;
                binder.Type = 1;
                ASSERT_TRUE(binder.DB_CreateNew(0, GUID_NULL));
                id = binder.ID;
                break;
            }
            default: id = SHORT_TEMPLATE_INFO::DB_CreateNew(0, 1, name, GUID_NULL); break;
            }
            ASSERT_NE(id, 0) << kind.refKind << qPrintable(messages());
            kind.ids.push_back(id);
        }
    auto* params = new CParamCollection(nullptr);
    params->m_key = FullElementType{etDatabase, 1, 0}; // the book itself
    m_probe->Add(QStringLiteral("P"), params->GetIDispatch(false));

    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.refKind);
        m_messages.clear();
        // A misc reference searches the analytic of its root element.
        const QString create = QStringLiteral("Set R = P.CreateRef(\"%1 %2\", %2%3)")
                                   .arg(run_)
                                   .arg(kind.refKind)
                                   .arg(kind.refKind == 5 ? QStringLiteral(", %1").arg(analytic.ID) : QString());
        ASSERT_EQ(run(create), "");
        ASSERT_EQ(run(QStringLiteral("R.Value3 = \"%1A2\"").arg(run_)), "");
        EXPECT_EQ(eval(QStringLiteral("R.Value")), std::to_string(kind.ids[1])) << "found";
        ASSERT_EQ(run(QStringLiteral("R.Value3 = \"%1Q\"").arg(run_)), "");
        EXPECT_EQ(eval(QStringLiteral("R.Value")), std::to_string(kind.ids[1])) << "not found keeps the value";
        EXPECT_EQ(messages(), QString::fromUtf8(kind.notFound));
        bool offered = false;
        whileModal([&] {
            auto* list = dynamic_cast<CLikeFoundDialog*>(CWnd::FromHandlePermanent(QApplication::activeModalWidget()));
            ASSERT_TRUE(list);
            offered = list->list()->topLevelItemCount() == 2;
            for (int k = 0; k < list->list()->topLevelItemCount(); ++k)
                if (list->list()->topLevelItem(k)->data(0, Qt::UserRole).toLongLong() == kind.ids[0])
                    list->list()->setCurrentItem(list->list()->topLevelItem(k));
            list->OnOK();
        });
        ASSERT_EQ(run(QStringLiteral("R.Value3 = \"%1A\"").arg(run_)), "");
        EXPECT_TRUE(offered) << "several found are offered";
        EXPECT_EQ(eval(QStringLiteral("R.Value & \" \" & R.Value3")),
                  std::to_string(kind.ids[0]) + " " + (run_ + "A1").toStdString());
        // Only names and tags are searched.
        EXPECT_EQ(eval(QStringLiteral("E(\"R.Value3(\"\"Code\"\") = \"\"x\"\"\")")), "10000");
    }

    // The last reference is a template's: the field "Tag" (in any case) searches tags, not names.
    FULL_TEMPLATE_INFO tagged;
    tagged.ID = kinds.back().ids[1];
    ASSERT_EQ(tagged.DB_Load(), LoadResultLoaded);
    tagged.Tag = run_ + QStringLiteral("метка");
    ASSERT_TRUE(tagged.DB_Save());
    m_messages.clear();
    ASSERT_EQ(run(QStringLiteral("R.Value3(\"TAG\") = \"%1МЕТК\"").arg(run_)), "");
    EXPECT_EQ(eval(QStringLiteral("R.Value")), std::to_string(tagged.ID));
    ASSERT_EQ(run(QStringLiteral("R.Value3(\"Tag\") = \"%1A1\"").arg(run_)), "");
    EXPECT_EQ(eval(QStringLiteral("R.Value")), std::to_string(tagged.ID)) << "a name is no tag";
    EXPECT_EQ(messages(), QStringLiteral("Шаблон не найден"));
}

// An account reference parameter takes a code, a name or a tag, or the user's choice in the
// user's chart; a code no account bears is said and keeps the value.
TEST_F(Bindings, AnAccountReferenceParameterTakesACodeOrTheUsersChoice)
{
    const long account = AccountIdByCode(QStringLiteral("10"), extGetDefaultAccountPlan());
    ASSERT_NE(account, 0);
    auto* params = new CParamCollection(nullptr);
    params->m_key = FullElementType{etDatabase, 1, 0};
    m_probe->Add(QStringLiteral("P"), params->GetIDispatch(false));
    ASSERT_EQ(run(QStringLiteral("Set R = P.CreateRef(\"Счет %1\", 2)").arg(QDateTime::currentMSecsSinceEpoch())), "");
    ASSERT_EQ(run(QStringLiteral("R.Value3(\"code\") = \"10\" : R.Value3(\"Code\") = \"99999\"")), "");
    EXPECT_EQ(messages(), QStringLiteral("Счет не найден"));
    EXPECT_EQ(eval(QStringLiteral("R.Value")), std::to_string(account));
    // Only names, tags and codes name an account; an empty value is no account.
    EXPECT_EQ(eval(QStringLiteral("E(\"R.Value3(\"\"Kind\"\") = \"\"10\"\"\") & \" \" & E(\"R.Value3 = Empty\")")),
              "10000 29004");
    ASSERT_EQ(run(QStringLiteral("R.Value3(\"Code\") = \"\"")), "");
    EXPECT_EQ(eval(QStringLiteral("R.Value")), "0");

    // VoidValue offers every level, in the user's chart when there is one.
    SELECTOR_PARAMS asked;
    extRegisterArea<CDocumentFactories>().selectElement = [&](SELECTOR_PARAMS& request, long) {
        asked = request;
        request.SelectedID = account;
        return true;
    };
    const std::string chosen = run(QStringLiteral("R.Value3(\"Name\", 7) = G.VoidValue"));
    extRegisterArea<CDocumentFactories>().selectElement = nullptr;
    ASSERT_EQ(chosen, "");
    const long chart = extGetDefaultAccountPlan();
    EXPECT_EQ(asked.Flags, DWORD(chart ? 7 : 3));
    EXPECT_EQ(asked.RootID, chart ? chart : 7);
    EXPECT_EQ(eval(QStringLiteral("R.Value")), std::to_string(account));
}

// Counterparty and item references are named by any of the fields their searches know (a VAT
// number, a bar code) and read back by them; a field that the kind has not is refused. A misc
// value reads back its text attributes.
TEST_F(Bindings, AgentAndItemReferencesTakeEveryFieldTheirSearchesKnow)
{
    const QString run_ = QStringLiteral("%1").arg(QDateTime::currentMSecsSinceEpoch() % 100000000);
    FULL_AGENT_INFO agent;
    agent.ID = SHORT_AGENT_INFO::DB_CreateNew(0, 1, QStringLiteral("Контрагент ") + run_, GUID_NULL);
    ASSERT_NE(agent.ID, 0) << qPrintable(messages());
    ASSERT_EQ(agent.DB_Load(), LoadResultLoaded);
    agent.VatNo = QStringLiteral("ИНН") + run_;
    agent.Phone = QStringLiteral("+380 44 ") + run_;
    ASSERT_TRUE(agent.DB_Save()) << qPrintable(messages());
    FULL_ENTITY_INFO item;
    item.ID = SHORT_ENTITY_INFO::DB_CreateNew(0, 1001, QStringLiteral("Товар ") + run_, GUID_NULL);
    ASSERT_NE(item.ID, 0) << qPrintable(messages());
    ASSERT_EQ(item.DB_Load(), LoadResultLoaded);
    item.Bar = QStringLiteral("48") + run_;
    ASSERT_TRUE(item.DB_Save()) << qPrintable(messages());

    auto* params = new CParamCollection(nullptr);
    params->m_key = FullElementType{etDatabase, 1, 0};
    m_probe->Add(QStringLiteral("P"), params->GetIDispatch(false));
    ASSERT_EQ(run(QStringLiteral("Set RA = P.CreateRef(\"А%1\", 3) : Set RI = P.CreateRef(\"Т%1\", 4)").arg(run_)), "");
    m_messages.clear();
    ASSERT_EQ(run(QStringLiteral("RA.Value3(\"vatno\") = \"ИНН%1\" : RI.Value3(\"BAR\") = \"48%1\"").arg(run_)), "");
    EXPECT_EQ(messages(), QString()) << "both were found";
    EXPECT_EQ(eval(QStringLiteral("RA.Value & \" \" & RI.Value")),
              std::to_string(agent.ID) + " " + std::to_string(item.ID));
    EXPECT_EQ(eval(QStringLiteral("RA.Value3(\"Phone\") & \"|\" & RA.Value3(\"VatNo\") & \"|\" & RI.Value3(\"Bar\")")),
              QStringLiteral("+380 44 %1|ИНН%1|48%1").arg(run_).toStdString());
    // A field of the other kind, or of none, names nothing: the value stays.
    EXPECT_EQ(eval(QStringLiteral("E(\"RA.Value3(\"\"Bar\"\") = \"\"x\"\"\") & \" \" & "
                                  "E(\"RI.Value3(\"\"VatNo\"\") = \"\"x\"\"\") & \" \" & "
                                  "E(\"RI.Value3(\"\"Price\"\") = \"\"x\"\"\")")),
              "10000 10000 10000");
    EXPECT_EQ(eval(QStringLiteral("RA.Value & \" \" & RI.Value")),
              std::to_string(agent.ID) + " " + std::to_string(item.ID));
    // A misc value reads its text attributes by name.
    ASSERT_EQ(run(QStringLiteral("Set RM = P.CreateRef(\"М%1\", 5) : RM.Value3 = %2").arg(run_).arg(m_contracts[0])), "");
    EXPECT_EQ(eval(QStringLiteral("RM.Value3(\"string1\") & \"|\" & RM.Value3(\"String2\")")), "от 01.02|");
}

// A misc analytic that offers counterparties of one group searches a typed text among that
// group's counterparties only; one that offers items, among the items of its group.
TEST_F(Bindings, AReferenceAnalyticSearchesTheElementsOfItsFolder)
{
    const QString run_ = QStringLiteral("Сс%1").arg(QDateTime::currentMSecsSinceEpoch() % 100000000);
    const long agents = SHORT_AGENT_INFO::DB_CreateNew(0, 0, run_ + QStringLiteral("Группа"), GUID_NULL);
    const long agentIn = SHORT_AGENT_INFO::DB_CreateNew(agents, 1, run_ + QStringLiteral("Поставщик"), GUID_NULL);
    const long agentOut = SHORT_AGENT_INFO::DB_CreateNew(0, 1, run_ + QStringLiteral("Поставщик 2"), GUID_NULL);
    const long items = SHORT_ENTITY_INFO::DB_CreateNew(0, 0, run_ + QStringLiteral("Склад"), GUID_NULL);
    const long itemIn = SHORT_ENTITY_INFO::DB_CreateNew(items, 1001, run_ + QStringLiteral("Гвоздь"), GUID_NULL);
    const long itemOut = SHORT_ENTITY_INFO::DB_CreateNew(0, 1001, run_ + QStringLiteral("Гвоздь 2"), GUID_NULL);
    ASSERT_TRUE(agents && agentIn && agentOut && items && itemIn && itemOut) << qPrintable(messages());
    const auto analytic = [&](short refKind, long folder) {
        SHORT_MISC_INFO ref;
        ref.Name = run_ + QString::number(refKind);
        ref.RefKind = refKind;
        ref.RefFolderID = folder;
        EXPECT_TRUE(ref.DB_CreateRef()) << qPrintable(messages());
        return ref.ID;
    };
    const long byAgents = analytic(SHORT_MISC_INFO::kRefAgents, agents);
    const long byItems = analytic(SHORT_MISC_INFO::kRefEntities, items);
    auto* params = new CParamCollection(nullptr);
    params->m_key = FullElementType{etDatabase, 1, 0};
    m_probe->Add(QStringLiteral("P"), params->GetIDispatch(false));
    ASSERT_EQ(run(QStringLiteral("Set RA = P.CreateRef(\"%1A\", 5, %2) : Set RI = P.CreateRef(\"%1I\", 5, %3)")
                      .arg(run_)
                      .arg(byAgents)
                      .arg(byItems)),
              "");
    // Two would be found in the whole book: a list offered means the folder was not kept to.
    QTimer guard;
    QObject::connect(&guard, &QTimer::timeout, [] {
        if (auto* list = dynamic_cast<CLikeFoundDialog*>(CWnd::FromHandlePermanent(QApplication::activeModalWidget()))) {
            ADD_FAILURE() << "elements outside the analytic's folder were offered";
            list->OnCancel();
        }
    });
    guard.start(20);
    m_messages.clear();
    ASSERT_EQ(run(QStringLiteral("RA.Value3 = \"%1Поставщик\"").arg(run_)), "");
    EXPECT_EQ(eval(QStringLiteral("RA.Value")), std::to_string(agentIn));
    ASSERT_EQ(run(QStringLiteral("RI.Value3 = \"%1Гвоздь\"").arg(run_)), "");
    EXPECT_EQ(eval(QStringLiteral("RI.Value")), std::to_string(itemIn));
    EXPECT_EQ(messages(), QString());
    // Outside the folder is not found, in the counterparties' words.
    ASSERT_EQ(run(QStringLiteral("RA.Value3 = \"%1Поставщик 2\"").arg(run_)), "");
    EXPECT_EQ(eval(QStringLiteral("RA.Value")), std::to_string(agentIn));
    EXPECT_EQ(messages(), QStringLiteral("Корреспондент не найден"));
}

// Root keeps a template reference's search to the subtree of a group (the parameter's own root
// when none is given), and Like asks for a name that begins with the text (1) or is it (2).
TEST_F(Bindings, TemplateReferenceSearchKeepsToTheRootGroupAndTheLikeMode)
{
    const QString run_ = QStringLiteral("Тк%1").arg(QDateTime::currentMSecsSinceEpoch() % 100000000);
    const long group = SHORT_TEMPLATE_INFO::DB_CreateNew(0, 0, run_ + QStringLiteral("Группа"), GUID_NULL);
    const long inside = SHORT_TEMPLATE_INFO::DB_CreateNew(group, 1, run_ + QStringLiteral("Аренда"), GUID_NULL);
    const long outside = SHORT_TEMPLATE_INFO::DB_CreateNew(0, 1, run_ + QStringLiteral("Аренда офиса"), GUID_NULL);
    ASSERT_TRUE(group && inside && outside) << qPrintable(messages());
    auto* params = new CParamCollection(nullptr);
    params->m_key = FullElementType{etDatabase, 1, 0};
    m_probe->Add(QStringLiteral("P"), params->GetIDispatch(false));
    ASSERT_EQ(
        run(QStringLiteral("Set R = P.CreateRef(\"%1\", 7) : Set RG = P.CreateRef(\"%1G\", 7, %2)").arg(run_).arg(group)),
        "");

    struct Case {
        const char* assignment; // %1 the run's prefix, %2 the group, %3 the prefix less its letters
        long found; // 0: none found (the message says so)
    };
    const Case cases[] = {
        {"R.Value3(\"\", %2) = \"%1Аренда\"", inside}, // the one outside the group is not offered
        {"RG.Value3 = \"%1Аренда\"", inside}, // the parameter's own root
        {"R.Value3(\"\", %2) = \"%1Аренда офиса\"", 0},
        {"R.Value3(\"\", 0, 2) = \"%1Аренда\"", inside}, // the whole name only
        {"R.Value3(\"\", 0, 1) = \"%1Аренда о\"", outside}, // the name's beginning
        {"R.Value3(\"\", 0, 1) = \"%3Аренда\"", 0}, // inside the names, at no beginning
    };
    // A list offered here means that more was found than asked for: it is closed, and fails.
    QTimer guard;
    QObject::connect(&guard, &QTimer::timeout, [] {
        if (auto* list = dynamic_cast<CLikeFoundDialog*>(CWnd::FromHandlePermanent(QApplication::activeModalWidget()))) {
            ADD_FAILURE() << "several templates were offered";
            list->OnCancel();
        }
    });
    guard.start(20);
    for (const Case& c : cases) {
        const QString assignment = QString::fromUtf8(c.assignment)
                                       .replace(QLatin1String("%1"), run_)
                                       .replace(QLatin1String("%2"), QString::number(group))
                                       .replace(QLatin1String("%3"), run_.mid(2));
        SCOPED_TRACE(assignment.toStdString());
        m_messages.clear();
        ASSERT_EQ(run(QStringLiteral("R.Value = 0 : RG.Value = 0 : ") + assignment), "");
        const QString param = assignment.startsWith(QLatin1String("RG")) ? QStringLiteral("RG") : QStringLiteral("R");
        EXPECT_EQ(eval(param + QStringLiteral(".Value")), std::to_string(c.found));
        EXPECT_EQ(messages(), c.found ? QString() : QStringLiteral("Шаблон не найден"));
    }
}

// More than 100 elements found: the kind's message says to type more, and the list still offers
// them all.
TEST_F(Bindings, MoreThanAHundredFoundIsSaidBeforeTheList)
{
    const QString run_ = QStringLiteral("Мн%1").arg(QDateTime::currentMSecsSinceEpoch() % 100000000);
    struct Kind {
        long kind;
        const char* tooMany;
        std::function<long(long parent, const QString& name)> create;
        std::function<bool(const QString& text, long& id)> find;
    };
    const auto binder = [](long parent, const QString& name) {
        SHORT_BINDER_INFO b;
        b.Name = name;
        b.Type = parent ? 1 : 0;
        return b.DB_CreateNew(parent, GUID_NULL) ? b.ID : 0L;
    };
    const auto tree = [](long kind) {
        return [kind](const QString& text, long& id) { return PickTreeElementLike(kind, text, id); };
    };
    int accounts = 0;
    const auto account = [&](long parent, const QString& name) -> long {
        // A section of the default chart without a code, and accounts with codes unique in it.
        long planId = 0;
        QString planText;
        return SHORT_ACCOUNT_INFO::DB_CreateNew(parent ? parent : extGetSysParams()->DefaultPlan, 2,
                                                parent ? run_.mid(2) + QStringLiteral(".%1").arg(++accounts) : QString(),
                                                name, planId, planText, GUID_NULL);
    };
    long miscNo = 0;
    const auto misc = [&](long parent, const QString& name) -> long {
        SHORT_MISC_INFO m;
        m.Name = name;
        m.Type = parent ? SHORT_MISC_INFO::kItem : SHORT_MISC_INFO::kAnalyticType;
        m.MscNo = miscNo;
        if (!m.DB_CreateNew(parent, GUID_NULL))
            return 0;
        if (!parent)
            miscNo = m.MscNo;
        return m.ID;
    };
    const QString member = QStringLiteral("Test");
    const Kind kinds[] = {
        {etFolder, "Найдено слишком много похожих папок (>100)\nВведите более длинный фрагмент для поиска.",
         [](long parent, const QString& name) { return SHORT_FOLDER_INFO::DB_CreateNew(parent, 0, name, GUID_NULL); },
         tree(etFolder)},
        {etBinder, "Найдено слишком много похожих подшивок (>100)\nВведите более длинный фрагмент для поиска.", binder,
         tree(etBinder)},
        {etTemplate, "Найдено слишком много похожих шаблонов (>100)\nВведите более длинный фрагмент для поиска.",
         [](long parent, const QString& name) {
             return SHORT_TEMPLATE_INFO::DB_CreateNew(parent, parent ? 1 : 0, name, GUID_NULL);
         },
         tree(etTemplate)},
        {etAgent, "Найдено слишком много похожих корреспондентов (>100)\nВведите более длинный фрагмент для поиска.",
         [](long parent, const QString& name) {
             return SHORT_AGENT_INFO::DB_CreateNew(parent, parent ? 1 : 0, name, GUID_NULL);
         },
         [&](const QString& text, long& id) { return FindAgentLike(member, id, text, 0, 0, 0); }},
        {etEntity, "Найдено слишком много похожих объектов учета (>100)\nВведите более длинный фрагмент для поиска.",
         [](long parent, const QString& name) {
             return SHORT_ENTITY_INFO::DB_CreateNew(parent, parent ? 1001 : 0, name, GUID_NULL);
         },
         [&](const QString& text, long& id) { return FindEntityLike(member, 0, text, id, 0, 0); }},
        {etAccount, "Найдено слишком много похожих счетов (>100)\nВведите более длинный фрагмент для поиска.", account,
         [&](const QString& text, long& id) { return FindAccountLike(member, id, text, 0); }},
        {etMisc, "Найдено слишком много похожих элементов (>100)\nВведите более длинный фрагмент для поиска.", misc,
         [&](const QString& text, long& id) { return FindMiscLike(member, 0, text, id, miscNo, 0); }},
    };
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.kind);
        // Kept in a group of their own, whose name the search does not find.
        const long group = k.create(0, run_ + QStringLiteral("группа"));
        ASSERT_NE(group, 0) << qPrintable(messages());
        for (int i = 0; i < 101; ++i)
            ASSERT_NE(k.create(group, run_ + QStringLiteral("Элемент %1").arg(i)), 0) << qPrintable(messages());
        m_messages.clear();
        int listed = 0;
        whileModal([&] {
            auto* list = dynamic_cast<CLikeFoundDialog*>(CWnd::FromHandlePermanent(QApplication::activeModalWidget()));
            ASSERT_TRUE(list);
            listed = list->list()->topLevelItemCount();
            list->OnCancel();
        });
        long id = 7;
        EXPECT_FALSE(k.find(run_ + QStringLiteral("Элемент"), id));
        EXPECT_EQ(id, 7);
        EXPECT_EQ(listed, 101);
        EXPECT_EQ(messages(), QString::fromUtf8(k.tooMany));
    }
}
