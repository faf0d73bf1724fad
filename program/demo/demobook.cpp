/*
 * Makes a new SQLite book with its link file and fills it with sample reference data, and with
 * documents when asked. CreateDemoBook creates the schema, writes the link, opens the book through
 * the shared data source and then runs the fill functions in order. Those functions turn the
 * constant tables below into records and collect the new ids by code or name, and later steps find
 * accounts, items and the base currency through these ids. A failing step leaves its message in
 * the error text and ends the filling, and the files made so far are deleted.
 */
#include "program/demo/demobook.h"

#include "program/demo/demodocuments.h"

#include "data/reference/accounts.h"
#include "data/reference/agents.h"
#include "data/reference/currencies.h"
#include "data/reference/entities.h"
#include "data/session/datasource.h"
#include "data/session/sysparams.h"
#include "data/values/prices.h"
#include "database/connection.h"
#include "database/error.h"
#include "database/schema.h"
#include "platform/oledb/connstring.h"
#include "platform/oledb/udl.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>

#include <functional>

namespace {

// The standard chart of accounts for organisations: sections, accounts with their kinds
// (0 debit, 1 credit, 2 both sides, 3 off-balance) and sub-accounts.
struct DemoAccount {
    // Also the key under which fillChart records the new account's id. The codes 50.1 and 51 are
    // looked up later and have to stay in the chart.
    const char16_t* code; // empty: a section
    const char16_t* name;
    short type;
    // Decides the parent: a row goes under the latest row one level higher, and a section goes
    // under the plan itself.
    int level; // 0 section, 1 account, 2 sub-account
};

// The order of rows builds the tree, so a parent must come before its children. If 10.1 stood
// before 10, it would be put under 09, the last account made until then.
constexpr DemoAccount kChart[] = {
    {u"", u"Раздел I. Внеоборотные активы", 2, 0},
    {u"01", u"Основные средства", 0, 1},
    {u"02", u"Амортизация основных средств", 1, 1},
    {u"03", u"Доходные вложения в материальные ценности", 0, 1},
    {u"04", u"Нематериальные активы", 0, 1},
    {u"05", u"Амортизация нематериальных активов", 1, 1},
    {u"07", u"Оборудование к установке", 0, 1},
    {u"08", u"Вложения во внеоборотные активы", 0, 1},
    {u"08.1", u"Приобретение земельных участков", 0, 2},
    {u"08.2", u"Приобретение объектов природопользования", 0, 2},
    {u"08.3", u"Строительство объектов основных средств", 0, 2},
    {u"08.4", u"Приобретение объектов основных средств", 0, 2},
    {u"08.5", u"Приобретение нематериальных активов", 0, 2},
    {u"08.6", u"Перевод молодняка животных в основное стадо", 0, 2},
    {u"08.7", u"Приобретение взрослых животных", 0, 2},
    {u"08.8", u"Выполнение научно-исследовательских, опытно-конструкторских и технологических работ", 0, 2},
    {u"09", u"Отложенные налоговые активы", 0, 1},
    {u"", u"Раздел II. Производственные запасы", 2, 0},
    {u"10", u"Материалы", 0, 1},
    {u"10.1", u"Сырье и материалы", 0, 2},
    {u"10.2", u"Покупные полуфабрикаты и комплектующие изделия, конструкции и детали", 0, 2},
    {u"10.3", u"Топливо", 0, 2},
    {u"10.4", u"Тара и тарные материалы", 0, 2},
    {u"10.5", u"Запасные части", 0, 2},
    {u"10.6", u"Прочие материалы", 0, 2},
    {u"10.7", u"Материалы, переданные в переработку на сторону", 0, 2},
    {u"10.8", u"Строительные материалы", 0, 2},
    {u"10.9", u"Инвентарь и хозяйственные принадлежности", 0, 2},
    {u"10.10", u"Специальная оснастка и специальная одежда на складе", 0, 2},
    {u"10.11", u"Специальная оснастка и специальная одежда в эксплуатации", 0, 2},
    {u"11", u"Животные на выращивании и откорме", 0, 1},
    {u"14", u"Резервы под снижение стоимости материальных ценностей", 1, 1},
    {u"15", u"Заготовление и приобретение материальных ценностей", 0, 1},
    {u"16", u"Отклонение в стоимости материальных ценностей", 2, 1},
    {u"19", u"Налог на добавленную стоимость по приобретенным ценностям", 0, 1},
    {u"19.1", u"НДС при приобретении основных средств", 0, 2},
    {u"19.2", u"НДС по приобретенным нематериальным активам", 0, 2},
    {u"19.3", u"НДС по приобретенным материально-производственным запасам", 0, 2},
    {u"", u"Раздел III. Затраты на производство", 2, 0},
    {u"20", u"Основное производство", 0, 1},
    {u"21", u"Полуфабрикаты собственного производства", 0, 1},
    {u"23", u"Вспомогательные производства", 0, 1},
    {u"25", u"Общепроизводственные расходы", 0, 1},
    {u"26", u"Общехозяйственные расходы", 0, 1},
    {u"28", u"Брак в производстве", 0, 1},
    {u"29", u"Обслуживающие производства и хозяйства", 0, 1},
    {u"", u"Раздел IV. Готовая продукция и товары", 2, 0},
    {u"40", u"Выпуск продукции (работ, услуг)", 2, 1},
    {u"41", u"Товары", 0, 1},
    {u"41.1", u"Товары на складах", 0, 2},
    {u"41.2", u"Товары в розничной торговле", 0, 2},
    {u"41.3", u"Тара под товаром и порожняя", 0, 2},
    {u"42", u"Торговая наценка", 1, 1},
    {u"43", u"Готовая продукция", 0, 1},
    {u"44", u"Расходы на продажу", 0, 1},
    {u"45", u"Товары отгруженные", 0, 1},
    {u"46", u"Выполненные этапы по незавершенным работам", 0, 1},
    {u"", u"Раздел V. Денежные средства", 2, 0},
    {u"50", u"Касса", 0, 1},
    {u"50.1", u"Касса организации", 0, 2},
    {u"50.2", u"Операционная касса", 0, 2},
    {u"50.3", u"Денежные документы", 0, 2},
    {u"51", u"Расчетные счета", 0, 1},
    {u"52", u"Валютные счета", 0, 1},
    {u"55", u"Специальные счета в банках", 0, 1},
    {u"55.1", u"Аккредитивы", 0, 2},
    {u"55.2", u"Чековые книжки", 0, 2},
    {u"55.3", u"Депозитные счета", 0, 2},
    {u"57", u"Переводы в пути", 0, 1},
    {u"58", u"Финансовые вложения", 0, 1},
    {u"58.1", u"Паи и акции", 0, 2},
    {u"58.2", u"Долговые ценные бумаги", 0, 2},
    {u"58.3", u"Предоставленные займы", 0, 2},
    {u"58.4", u"Вклады по договору простого товарищества", 0, 2},
    {u"59", u"Резервы под обесценение финансовых вложений", 1, 1},
    {u"", u"Раздел VI. Расчеты", 2, 0},
    {u"60", u"Расчеты с поставщиками и подрядчиками", 2, 1},
    {u"60.1", u"Расчеты с поставщиками и подрядчиками", 2, 2},
    {u"60.2", u"Расчеты по авансам выданным", 2, 2},
    {u"62", u"Расчеты с покупателями и заказчиками", 2, 1},
    {u"62.1", u"Расчеты с покупателями и заказчиками", 2, 2},
    {u"62.2", u"Расчеты по авансам полученным", 2, 2},
    {u"63", u"Резервы по сомнительным долгам", 1, 1},
    {u"66", u"Расчеты по краткосрочным кредитам и займам", 1, 1},
    {u"67", u"Расчеты по долгосрочным кредитам и займам", 1, 1},
    {u"68", u"Расчеты по налогам и сборам", 2, 1},
    {u"68.1", u"Налог на доходы физических лиц", 2, 2},
    {u"68.2", u"Налог на добавленную стоимость", 2, 2},
    {u"68.4", u"Налог на прибыль организаций", 2, 2},
    {u"69", u"Расчеты по социальному страхованию и обеспечению", 2, 1},
    {u"69.1", u"Расчеты по социальному страхованию", 2, 2},
    {u"69.2", u"Расчеты по пенсионному обеспечению", 2, 2},
    {u"69.3", u"Расчеты по обязательному медицинскому страхованию", 2, 2},
    {u"70", u"Расчеты с персоналом по оплате труда", 1, 1},
    {u"71", u"Расчеты с подотчетными лицами", 2, 1},
    {u"73", u"Расчеты с персоналом по прочим операциям", 2, 1},
    {u"73.1", u"Расчеты по предоставленным займам", 2, 2},
    {u"73.2", u"Расчеты по возмещению материального ущерба", 2, 2},
    {u"75", u"Расчеты с учредителями", 2, 1},
    {u"75.1", u"Расчеты по вкладам в уставный (складочный) капитал", 2, 2},
    {u"75.2", u"Расчеты по выплате доходов", 2, 2},
    {u"76", u"Расчеты с разными дебиторами и кредиторами", 2, 1},
    {u"76.1", u"Расчеты по имущественному и личному страхованию", 2, 2},
    {u"76.2", u"Расчеты по претензиям", 2, 2},
    {u"76.3", u"Расчеты по причитающимся дивидендам и другим доходам", 2, 2},
    {u"76.4", u"Расчеты по депонированным суммам", 2, 2},
    {u"77", u"Отложенные налоговые обязательства", 1, 1},
    {u"79", u"Внутрихозяйственные расчеты", 2, 1},
    {u"79.1", u"Расчеты по выделенному имуществу", 2, 2},
    {u"79.2", u"Расчеты по текущим операциям", 2, 2},
    {u"79.3", u"Расчеты по договору доверительного управления имуществом", 2, 2},
    {u"", u"Раздел VII. Капитал", 2, 0},
    {u"80", u"Уставный капитал", 1, 1},
    {u"81", u"Собственные акции (доли)", 0, 1},
    {u"82", u"Резервный капитал", 1, 1},
    {u"83", u"Добавочный капитал", 1, 1},
    {u"84", u"Нераспределенная прибыль (непокрытый убыток)", 2, 1},
    {u"86", u"Целевое финансирование", 1, 1},
    {u"", u"Раздел VIII. Финансовые результаты", 2, 0},
    {u"90", u"Продажи", 2, 1},
    {u"90.1", u"Выручка", 2, 2},
    {u"90.2", u"Себестоимость продаж", 2, 2},
    {u"90.3", u"Налог на добавленную стоимость", 2, 2},
    {u"90.4", u"Акцизы", 2, 2},
    {u"90.9", u"Прибыль / убыток от продаж", 2, 2},
    {u"91", u"Прочие доходы и расходы", 2, 1},
    {u"91.1", u"Прочие доходы", 2, 2},
    {u"91.2", u"Прочие расходы", 2, 2},
    {u"91.9", u"Сальдо прочих доходов и расходов", 2, 2},
    {u"94", u"Недостачи и потери от порчи ценностей", 0, 1},
    {u"96", u"Резервы предстоящих расходов", 1, 1},
    {u"97", u"Расходы будущих периодов", 0, 1},
    {u"98", u"Доходы будущих периодов", 1, 1},
    {u"98.1", u"Доходы, полученные в счет будущих периодов", 1, 2},
    {u"98.2", u"Безвозмездные поступления", 1, 2},
    {u"98.3", u"Предстоящие поступления задолженности по недостачам, выявленным за прошлые годы", 1, 2},
    {u"98.4",
     u"Разница между суммой, подлежащей взысканию с виновных лиц, и балансовой стоимостью по недостачам ценностей", 1, 2},
    {u"99", u"Прибыли и убытки", 2, 1},
    {u"", u"Забалансовые счета", 3, 0},
    {u"001", u"Арендованные основные средства", 3, 1},
    {u"002", u"Товарно-материальные ценности, принятые на ответственное хранение", 3, 1},
    {u"003", u"Материалы, принятые в переработку", 3, 1},
    {u"004", u"Товары, принятые на комиссию", 3, 1},
    {u"005", u"Оборудование, принятое для монтажа", 3, 1},
    {u"006", u"Бланки строгой отчетности", 3, 1},
    {u"007", u"Списанная в убыток задолженность неплатежеспособных дебиторов", 3, 1},
    {u"008", u"Обеспечения обязательств и платежей полученные", 3, 1},
    {u"009", u"Обеспечения обязательств и платежей выданные", 3, 1},
    {u"010", u"Износ основных средств", 3, 1},
    {u"011", u"Основные средства, сданные в аренду", 3, 1},
};

struct DemoAgent {
    const char16_t* group; // empty: at the top
    const char16_t* name;
    short type; // 1 enterprise, 4 private person, 5 own company
};

// The groups have no rows of their own; fillTree makes each at its first mention. One row has type
// 5, and its id becomes the book's own company; with several such rows the last would win.
constexpr DemoAgent kAgents[] = {
    {u"", u"ООО «Северный ветер»", 5},
    {u"Поставщики", u"АО «Уралсталь»", 1},
    {u"Поставщики", u"ООО «Торговый дом Волга»", 1},
    {u"Поставщики", u"ПАО «Ростелеком»", 1},
    {u"Покупатели", u"ООО «Стройинвест»", 1},
    {u"Покупатели", u"ИП Кузнецов Андрей Петрович", 4},
    {u"Покупатели", u"ООО «Альфа-Сервис»", 1},
};

// The item types the demo's items are of (the program names and draws each type its own way).
enum : short { kServiceType = 1002, kMaterialType = 1003, kGoodsType = 1004 };

struct DemoEntity {
    const char16_t* group;
    const char16_t* name;
    short type;
};

// The names are the keys of the ids that fillPrices looks up, so an item renamed here must be
// renamed in kPrices too.
constexpr DemoEntity kEntities[] = {
    {u"Материалы", u"Лист стальной 2 мм", kMaterialType},
    {u"Материалы", u"Краска эмаль ПФ-115, белая", kMaterialType},
    {u"Материалы", u"Электроды сварочные 3 мм", kMaterialType},
    {u"Товары", u"Шкаф металлический ШМ-1", kGoodsType},
    {u"Товары", u"Стеллаж складской СС-200", kGoodsType},
    {u"Услуги", u"Доставка по городу", kServiceType},
    {u"Услуги", u"Монтаж оборудования", kServiceType},
};

struct DemoPrice {
    const char16_t* entity;
    // Whole roubles; fillPrices casts the value to LONG, so it has to fit 32 bits.
    qint64 roubles; // with VAT
};

constexpr DemoPrice kPrices[] = {
    {u"Шкаф металлический ШМ-1", 14400},
    {u"Стеллаж складской СС-200", 8640},
};

struct DemoCurrency {
    const char16_t* code;
    const char16_t* shortName;
    const char16_t* fullName;
    // The zero also steers fillCurrencies: that row's id is handed back as the rouble and no rate
    // is saved for it. Just one row may have it.
    double rate; // roubles for one unit on the first day of the month (0: the base currency)
    // Amounts in words: gender (1 masculine, 0 feminine) and the forms for many, one and few,
    // of the unit and then of its hundredth, as the currency dialog stores them.
    const char16_t* inWords;
};

// In the rouble's row the three unit forms serve amounts such as 5 рублей, 1 рубль and 2 рубля;
// the kopeck has its own gender mark and forms after them.
constexpr DemoCurrency kCurrencies[] = {
    {u"643", u"руб.", u"Российский рубль", 0, u"1\tрублей\tрубль\tрубля\t0\tкопеек\tкопейка\tкопейки"},
    {u"840", u"USD", u"Доллар США", 92.5, u"1\tдолларов\tдоллар\tдоллара\t1\tцентов\tцент\tцента"},
    {u"978", u"EUR", u"Евро", 99.8, u"1\tевро\tевро\tевро\t1\tцентов\tцент\tцента"},
    {u"156", u"CNY", u"Китайский юань", 12.7, u"1\tюаней\tюань\tюаня\t1\tфэней\tфэнь\tфэня"},
};

QString text(const char16_t* s)
{
    return QString::fromUtf16(s);
}

// The book's cash and bank accounts are those that the cash and bank documents post to.
bool markMoneyAccounts(const QMap<QString, long>& ids, CDBSysParams& params, QString* error)
{
    // Both lists are emptied first, so that each ends up with exactly the one account set below.
    params.CashAccounts.RemoveAll();
    params.BankAccounts.RemoveAll();
    // A code missing from the map would give the id 0 here, which is why fillChart has to have run
    // to its end before this step.
    params.CashAccounts.SetAt(ids.value(QStringLiteral("50.1")));
    params.BankAccounts.SetAt(ids.value(QStringLiteral("51")));
    if (params.WriteAccounts())
        return true;
    *error = QStringLiteral("The cash and bank accounts could not be named.");
    return false;
}

// Makes the plan, then its rows from the top of kChart down, and records the id of each account
// and sub-account by code. It stops at the first failure and leaves the rows already made, since
// the caller deletes the whole book.
bool fillChart(QMap<QString, long>& ids, QString* error)
{
    const long plan = SHORT_ACCOUNT_INFO::DB_CreateNewPlan(QStringLiteral("94н"),
                                                           QStringLiteral("План счетов бухгалтерского учета"), GUID_NULL);
    if (!plan) {
        *error = QStringLiteral("The chart of accounts could not be made.");
        return false;
    }
    extGetIDataSource()->SysParams.SetDefaultPlan(plan);
    // The slot for a level holds the id that a row of that level is put under: the plan for
    // sections, the latest section for accounts, the latest account for sub-accounts. For 08.1 the
    // third slot holds the id of 08.
    long parents[3] = {plan, 0, 0};
    for (const DemoAccount& a : kChart) {
        // Filled anew for each row because the call takes them as arguments; nothing here reads
        // them afterwards.
        long planId = 0;
        QString planText;
        const long id = SHORT_ACCOUNT_INFO::DB_CreateNew(parents[a.level], a.type, text(a.code), text(a.name), planId,
                                                         planText, GUID_NULL);
        if (!id) {
            *error = QStringLiteral("The account %1 could not be made.").arg(text(a.code));
            return false;
        }
        // Becomes the parent of the rows one level down. Sub-accounts are left out: they have no
        // children, and their index would be 3, past the end of the array.
        if (a.level < 2)
            parents[a.level + 1] = id;
        // Sections stay out of the map, because it is keyed by account code.
        if (a.level > 0)
            ids[text(a.code)] = id;
    }
    return true;
}

// Makes a two-level tree for either kind of record. Info supplies DB_CreateNew and Item the group
// and name, while typeOf reads the type. Callers name both template arguments: Info appears in no
// parameter, and a lambda passed for typeOf would not let Item be deduced through it.
template <class Info, class Item>
bool fillTree(const Item* items, size_t count, short groupType, const std::function<short(const Item&)>& typeOf,
              QMap<QString, long>& ids, QString* error, long* ownCompany = nullptr)
{
    // Local to one call, so groups of agents and groups of items never share an id even under the
    // same name.
    QMap<QString, long> groups;
    for (size_t k = 0; k < count; ++k) {
        const Item& item = items[k];
        long parent = 0;
        const QString group = text(item.group);
        if (!group.isEmpty()) {
            // The first row of a group makes it and later rows reuse its id: the three suppliers
            // cause one group to be made, not three.
            if (!groups.contains(group))
                groups[group] = Info::DB_CreateNew(0, groupType, group, GUID_NULL);
            parent = groups[group];
        }
        const long id = Info::DB_CreateNew(parent, typeOf(item), text(item.name), GUID_NULL);
        // The second condition catches a group that could not be made. Its id is 0, the same as
        // the top level, so the item would otherwise land there and pass as a success.
        if (!id || (!group.isEmpty() && !parent)) {
            *error = QStringLiteral("The element %1 could not be made.").arg(text(item.name));
            return false;
        }
        // Keyed by name alone, without the group: a name used twice would keep just the later id.
        // Ids of groups are not recorded.
        ids[text(item.name)] = id;
        // Only the call for agents passes ownCompany. Type 5 has its meaning there, and a null
        // pointer keeps the test from applying to items.
        if (ownCompany && typeOf(item) == 5)
            *ownCompany = id;
    }
    return true;
}

// The currencies with a default rate kind and this month's rates, so that amounts in currency
// can be tried at once (rates are kept per kind: a book without a kind takes none).
bool fillCurrencies(QString* error, long* rouble)
{
    // Saved before the currencies, because each rate below is stored under this kind's id.
    RATES_NAME_INFO kind;
    kind.Name = QStringLiteral("Курс ЦБ");
    kind.Flags = 1;
    if (!kind.DB_Save() || !kind.ID) {
        *error = QStringLiteral("The rate kind could not be made.");
        return false;
    }
    const QDate today = QDate::currentDate();
    // Rates are dated the first of the current month, so a book made on 17 May has rates from 1
    // May and documents dated earlier in that month are covered.
    const COleDateTime firstOfMonth(today.year(), today.month(), 1, 0, 0, 0);
    for (const DemoCurrency& c : kCurrencies) {
        CURRENCY_INFO info;
        info.Code = text(c.code);
        info.ShortName = text(c.shortName);
        info.FullName = text(c.fullName);
        // Fits the table's rates, which are given for one unit of the currency.
        info.Denom = 1;
        info.InWords = text(c.inWords);
        if (!info.DB_Save() || !info.ID) {
            *error = QStringLiteral("The currency %1 could not be made.").arg(text(c.fullName));
            return false;
        }
        if (!c.rate)
            *rouble = info.ID;
        RATE_INFO rate;
        rate.Date = firstOfMonth;
        rate.Rate = COleCurrency::FromDouble(c.rate);
        // The test of c.rate comes first, so for the base currency DB_Save is not called and its
        // zero rate is not taken for a failure.
        if (c.rate && !rate.DB_Save(info.ID, kind.ID)) {
            *error = QStringLiteral("The rate of %1 could not be made.").arg(text(c.fullName));
            return false;
        }
    }
    return true;
}

// The default price list with the sale price of the goods, with VAT, from the first day of the
// previous month (the demo's documents sell at these prices), so that a sale entered through its
// dialog finds the price of the goods chosen.
bool fillPrices(const QMap<QString, long>& entities, long rouble, QString* error)
{
    // Just the year and month are used. On 31 March addMonths gives the last day of February, and
    // the prices start on 1 February; in January they start on 1 December of the year before.
    const QDate start = QDate::currentDate().addMonths(-1);
    const COleDateTime from(start.year(), start.month(), 1, 0, 0, 0);
    PRICE_LIST_INFO list;
    list.Name = QStringLiteral("Основной прайс-лист");
    PRICE_ITEM_INFO kind;
    kind.Name = QStringLiteral("Цена продажи с НДС");
    // Needs the id that fillCurrencies hands back, so the currencies have to be made before the
    // prices.
    kind.CurrencyID = rouble;
    // The order matters, as each step uses ids that earlier ones produce: the list is saved before
    // it is made the default, and the price kind is saved before it is joined to the list. The
    // first failure skips the rest.
    bool made = list.DB_Update() && list.ID && PRICE_LIST_INFO::DB_SetDefault(list.ID) && kind.DB_Update() && kind.ID
                && kind.DB_InsertToPrice(list.ID);
    for (const DemoPrice& p : kPrices) {
        PRICE_BODY_INFO price;
        price.EntityID = entities.value(text(p.entity));
        price.PriceKindID = kind.ID;
        price.Date = COleVariant(from);
        // The second argument is the fraction, so 14400 becomes exactly 14400 roubles without
        // passing through a floating-point number.
        price.Price = COleVariant(COleCurrency(LONG(p.roubles), 0));
        // After a failure the loop goes on, but nothing more is saved because made is tested
        // first. An item name absent from the map gives the id 0 and fails here, before a price is
        // stored for no item.
        made = made && price.EntityID && price.DB_SetSingle(list.ID);
    }
    if (!made)
        *error = QStringLiteral("The price list could not be made.");
    return made;
}

} // namespace

// Returns true with both files written and the data source closed again. Neither file may exist
// beforehand. The function works through the program's shared data source, so the demo book is the
// one open there while it is filled.
bool CreateDemoBook(const QString& zdbPath, const QString& udlPath, QString* error, DemoContent content)
{
    QString ignored;
    // Bound to the caller's string or to a local one, so the steps below can write a message
    // without testing for null.
    QString& err = error ? *error : ignored;
    // This comes before any clean-up can run, so a failure later deletes files made by this call
    // and not a book that was there already.
    if (QFileInfo::exists(zdbPath) || QFileInfo::exists(udlPath)) {
        err = QStringLiteral("The demo book exists already.");
        return false;
    }
    QDir().mkpath(QFileInfo(zdbPath).absolutePath());
    // The names ending in -wal and -shm are the side files SQLite may keep beside a database; one
    // left behind could be taken up by a later book of the same name.
    QStringList files = {zdbPath, zdbPath + QStringLiteral("-wal"), zdbPath + QStringLiteral("-shm"), udlPath};
    // Captures the list by reference, so paths added to it later are removed too. Removing a file
    // that does not exist merely returns false, which lets every failure use the same clean-up.
    const auto cleanUp = [&] {
        for (const QString& f : files)
            QFile::remove(f);
    };
    try {
        zdb::ConnectionSettings s;
        s.engine = zdb::Engine::SQLite;
        s.file = QFileInfo(zdbPath).absoluteFilePath();
        // The connection variable ends with this block, before the data source opens the same file
        // or, after an error, before the clean-up deletes it.
        auto conn = zdb::Connection::createFile(s);
        zdb::createSchema(*conn);
    } catch (const zdb::Error& e) {
        err = e.text();
        cleanUp();
        return false;
    }
    oledb::ConnectionString cs = *oledb::ConnectionString::parse(QStringLiteral("Provider=SQLite"));
    // A book beside its link is named relative to it: the folder can be moved or copied whole.
    const QFileInfo zdb(zdbPath);
    // With both files in one folder just the file name is stored, for example demo.zdb; with the
    // link in another folder the full path is stored.
    cs.set(QStringLiteral("Data Source"),
           zdb.absolutePath() == QFileInfo(udlPath).absolutePath() ? zdb.fileName() : zdb.absoluteFilePath());
    if (!oledb::WriteUdlFile(udlPath, cs.toString(), &err)) {
        cleanUp();
        return false;
    }
    CIDataSource* ds = extGetIDataSource();
    if (!ds->Open(udlPath)) {
        err = QStringLiteral("The new book could not be opened.");
        cleanUp();
        return false;
    }
    long ownCompany = 0, rouble = 0;
    DemoIds ids;
    // The && chain stops at the first failure and keeps its message. Items and currencies come
    // before the prices, which need the ids of both, and the chart comes before the cash and bank
    // accounts are named. The own company is set only when the agents gave one.
    bool filled =
        fillChart(ids.accounts, &err)
        && fillTree<SHORT_AGENT_INFO, DemoAgent>(
            kAgents, std::size(kAgents), 0, [](const DemoAgent& a) { return a.type; }, ids.agents, &err, &ownCompany)
        && fillTree<SHORT_ENTITY_INFO, DemoEntity>(
            kEntities, std::size(kEntities), 0, [](const DemoEntity& e) { return e.type; }, ids.entities, &err)
        && fillCurrencies(&err, &rouble) && fillPrices(ids.entities, rouble, &err)
        && (!ownCompany || ds->SysParams.SetMyCompany(ownCompany))
        && markMoneyAccounts(ids.accounts, ds->SysParams, &err);
    // Documents come last because they are made from the ids collected above. The list of files
    // goes along with them, and the clean-up below reads it.
    if (filled && content == DemoContent::WithDocuments)
        filled = FillDemoDocuments(ids, QFileInfo(zdbPath).absolutePath(), files, &err);
    // Closed on success and failure alike, and before the clean-up, since Windows does not
    // normally delete a database file that is still open.
    ds->Close();
    if (!filled)
        cleanUp();
    return filled;
}
