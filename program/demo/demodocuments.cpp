/*
 * Fills a book that already holds its reference data with folders, operation templates, entry
 * dialogs and two months of documents. FillDemoDocuments runs the steps in a fixed order, because
 * each needs the IDs made by the ones before: folders and templates, then forms, then their
 * bindings, then the documents. Constant tables describe the documents, and DocumentMaker turns
 * each line of them into an operation with its transactions. The tables refer to folders,
 * accounts, counterparties and goods by name or code, looked up in maps of IDs, so spellings must
 * match exactly. The first step that fails sets the error and ends the run.
 */
#include "program/demo/demodocuments.h"

#include "program/demo/demodialogs.h"

#include "data/documents/folders.h"
#include "data/operations/autonum.h"
#include "data/operations/operations.h"
#include "data/operations/records.h"
#include "data/templates/forms.h"
#include "data/templates/templates.h"
#include "platform/core/currency.h"

#include <QDate>
#include <QDir>

#include <algorithm>
#include <array>
#include <vector>

namespace demodocuments {

QString text(const char16_t* s)
{
    return QString::fromUtf16(s);
}

// ---- templates -----------------------------------------------------------------------------------

enum TemplateKind { kCashReceipt, kBankPayment, kSale, kPurchase, kTemplateCount };

// One operation template with its VBScript. Its place in kTemplates is its TemplateKind, and
// kDialogKinds and kNumberings are read by the same index, so a new kind needs an entry at the
// same position in all three.
struct DemoTemplate {
    // Templates with the same group text share one group, which is made when the first of them is
    // reached.
    const char16_t* group;
    const char16_t* name;
    const char16_t* memo;
    // Must be one of kFolders: the ID is looked up by this text, both to file the documents and to
    // bind the template to the folder.
    const char16_t* folder; // where its documents go
    // OnApply sets the accounts of a new document and OnRecalc derives the rest.
    // DocumentMaker::make repeats the same accounts and VAT sums in C++ for the demo's own
    // documents, so a changed rule has to be changed in both places.
    const char16_t* script;
};

// The scripts fill the accounts when the template is applied; on every recalculation they derive
// the other rows and the document's sum from what the user typed in the first row.
constexpr DemoTemplate kTemplates[kTemplateCount] = {
    {u"Денежные средства", u"Приходный кассовый ордер",
     u"Поступление наличных от покупателя в кассу организации: Д 50.1 К 62.1.", u"Касса",
     uR"(' Приходный кассовый ордер: наличные от покупателя в кассу (Д 50.1 К 62.1).
' Покупатель указывается в поле "от кого" первой проводки.
Sub Template_OnApply(op)
    op.Name = "Приходный кассовый ордер"
    op.Trans(1).AccDbID = Workarea.GetAccID("50.1")
    op.Trans(1).AccCrID = Workarea.GetAccID("62.1")
End Sub

Sub Template_OnRecalc(op)
    op.Sum = op.Trans(1).Sum
End Sub
)"},
    {u"Денежные средства", u"Платежное поручение поставщику", u"Оплата поставщику с расчетного счета: Д 60.1 К 51.",
     u"Банк", uR"(' Платежное поручение: оплата поставщику с расчетного счета (Д 60.1 К 51).
' Поставщик указывается в поле "кому" первой проводки.
Sub Template_OnApply(op)
    op.Name = "Платежное поручение"
    op.Trans(1).AccDbID = Workarea.GetAccID("60.1")
    op.Trans(1).AccCrID = Workarea.GetAccID("51")
End Sub

Sub Template_OnRecalc(op)
    op.Sum = op.Trans(1).Sum
End Sub
)"},
    {u"Торговля", u"Реализация товаров (НДС 20%)",
     u"Отгрузка товаров покупателю: выручка Д 62.1 К 90.1 с НДС, начисление НДС Д 90.3 К 68.2.", u"Продажи",
     uR"(' Реализация товаров: выручка с НДС (Д 62.1 К 90.1) и НДС с выручки (Д 90.3 К 68.2).
' В первой проводке - покупатель, товар, количество и сумма с НДС; НДС выделяется
' по расчетной ставке 20/120.
Sub Template_OnApply(op)
    op.Name = "Реализация товаров"
    op.Trans(1).AccDbID = Workarea.GetAccID("62.1")
    op.Trans(1).AccCrID = Workarea.GetAccID("90.1")
    op.Trans(2).AccDbID = Workarea.GetAccID("90.3")
    op.Trans(2).AccCrID = Workarea.GetAccID("68.2")
End Sub

Sub Template_OnRecalc(op)
    Dim sale
    Set sale = op.Trans(1)
    op.Trans(2).AgToID = sale.AgToID
    op.Trans(2).Sum = Round2(sale.Sum * 20 / 120)
    op.Sum = sale.Sum
End Sub
)"},
    {u"Торговля", u"Поступление товаров (НДС 20%)",
     u"Приход товаров от поставщика: стоимость без НДС Д 41.1 К 60.1, входящий НДС Д 19.3 К 60.1.", u"Покупки",
     uR"(' Поступление товаров: стоимость без НДС (Д 41.1 К 60.1) и входящий НДС (Д 19.3 К 60.1).
' В первой проводке - поставщик, товар, количество и сумма без НДС; НДС 20% сверху.
Sub Template_OnApply(op)
    op.Name = "Поступление товаров"
    op.Trans(1).AccDbID = Workarea.GetAccID("41.1")
    op.Trans(1).AccCrID = Workarea.GetAccID("60.1")
    op.Trans(2).AccDbID = Workarea.GetAccID("19.3")
    op.Trans(2).AccCrID = Workarea.GetAccID("60.1")
End Sub

Sub Template_OnRecalc(op)
    Dim goods
    Set goods = op.Trans(1)
    op.Trans(2).AgFromID = goods.AgFromID
    op.Trans(2).Sum = Round2(goods.Sum * 20 / 100)
    op.Sum = goods.Sum + op.Trans(2).Sum
End Sub
)"},
};

// The dialog of each template's documents.
constexpr DemoDialogKind kDialogKinds[kTemplateCount] = {DemoDialogKind::CashReceipt, DemoDialogKind::BankPayment,
                                                         DemoDialogKind::Sale, DemoDialogKind::Purchase};

// The numbering of each kind's new documents, which goes on from the demo's own.
constexpr const char16_t* kNumberings[kTemplateCount] = {u"Приходные кассовые ордера", u"Платежные поручения",
                                                         u"Реализации товаров", u"Поступления товаров"};

// The first four are named by kTemplates and receive a template; the last takes the documents of
// kEntries and is looked up by the same literal in FillDemoDocuments.
constexpr const char16_t* kFolders[] = {u"Касса", u"Банк", u"Покупки", u"Продажи", u"Бухгалтерские справки"};

// ---- documents -----------------------------------------------------------------------------------

// One document of the two months: the first transaction as the user types it; the template's
// rules give the rest.
struct DemoDocument {
    int month; // 0 the previous month, 1 this one
    // A nominal day, which dayOf may move earlier in the current month. Days of the previous month
    // are used as they stand, so they must not pass 28, or the date would not exist in a short
    // February.
    int day;
    TemplateKind kind;
    // The key of the counterparty in DemoIds, spelled as the reference part of the book has it.
    const char16_t* agent;
    const char16_t* entity; // goods, for sales and purchases
    // Used with `entity` by sales and purchases only; money documents leave it 0 and the entity
    // null.
    int qty;
    qint64 amount; // roubles: the sum of a cash or bank document, the price of goods
    // Becomes the document's basis, and also names the document in the message when it can't be
    // saved.
    const char16_t* memo;
};

// These names are lookup keys as well as texts: each has to equal, letter for letter, the name
// under which DemoIds holds the item or counterparty.
constexpr const char16_t* kCabinet = u"Шкаф металлический ШМ-1";
constexpr const char16_t* kRack = u"Стеллаж складской СС-200";
constexpr const char16_t* kVolga = u"ООО «Торговый дом Волга»";
constexpr const char16_t* kUral = u"АО «Уралсталь»";
constexpr const char16_t* kTelecom = u"ПАО «Ростелеком»";
constexpr const char16_t* kStroy = u"ООО «Стройинвест»";
constexpr const char16_t* kAlfa = u"ООО «Альфа-Сервис»";
constexpr const char16_t* kKuznetsov = u"ИП Кузнецов Андрей Петрович";

// Purchase prices without VAT: a cabinet 8 500, a rack 5 200; sale prices with VAT: 14 400 and
// 8 640.
constexpr DemoDocument kDocuments[] = {
    {0, 3, kPurchase, kVolga, kCabinet, 10, 8500, u"Товарная накладная № 341"},
    {0, 4, kPurchase, kUral, kRack, 12, 5200, u"УПД № 1187"},
    {0, 5, kBankPayment, kVolga, nullptr, 0, 102000, u"Оплата по счету № 341, в т.ч. НДС 17 000,00"},
    {0, 6, kSale, kStroy, kCabinet, 4, 14400, u"Договор поставки № 12/П"},
    {0, 9, kSale, kAlfa, kRack, 5, 8640, u"Счет № 18"},
    {0, 10, kBankPayment, kUral, nullptr, 0, 74880, u"Оплата по УПД № 1187, в т.ч. НДС 12 480,00"},
    {0, 12, kSale, kKuznetsov, kCabinet, 2, 14400, u"Счет № 21"},
    {0, 13, kCashReceipt, kKuznetsov, nullptr, 0, 28800, u"Оплата по счету № 21"},
    {0, 14, kCashReceipt, kAlfa, nullptr, 0, 43200, u"Оплата по счету № 18"},
    {0, 15, kBankPayment, kTelecom, nullptr, 0, 4800, u"Услуги связи за месяц, в т.ч. НДС 800,00"},
    {0, 17, kPurchase, kVolga, kCabinet, 6, 8500, u"Товарная накладная № 392"},
    {0, 20, kSale, kStroy, kRack, 6, 8640, u"Договор поставки № 12/П"},
    {0, 24, kSale, kAlfa, kCabinet, 3, 14400, u"Счет № 27"},
    {0, 27, kCashReceipt, kAlfa, nullptr, 0, 43200, u"Оплата по счету № 27"},
    {1, 2, kBankPayment, kVolga, nullptr, 0, 61200, u"Оплата по накладной № 392, в т.ч. НДС 10 200,00"},
    {1, 3, kPurchase, kUral, kRack, 10, 5200, u"УПД № 1302"},
    {1, 5, kSale, kKuznetsov, kRack, 4, 8640, u"Счет № 31"},
    {1, 6, kCashReceipt, kKuznetsov, nullptr, 0, 34560, u"Оплата по счету № 31"},
    {1, 8, kSale, kStroy, kCabinet, 5, 14400, u"Договор поставки № 12/П"},
    {1, 10, kPurchase, kVolga, kCabinet, 8, 8500, u"Товарная накладная № 415"},
    {1, 11, kSale, kAlfa, kRack, 3, 8640, u"Счет № 35"},
    {1, 12, kCashReceipt, kAlfa, nullptr, 0, 25920, u"Оплата по счету № 35"},
    {1, 15, kBankPayment, kTelecom, nullptr, 0, 4800, u"Услуги связи за месяц, в т.ч. НДС 800,00"},
    {1, 16, kSale, kAlfa, kCabinet, 2, 14400, u"Счет № 38"},
    {1, 18, kBankPayment, kUral, nullptr, 0, 62400, u"Оплата по УПД № 1302, в т.ч. НДС 10 400,00"},
    {1, 19, kCashReceipt, kAlfa, nullptr, 0, 28800, u"Оплата по счету № 38"},
    {1, 22, kSale, kKuznetsov, kCabinet, 1, 14400, u"Счет № 40"},
    {1, 23, kCashReceipt, kKuznetsov, nullptr, 0, 14400, u"Оплата по счету № 40"},
};

// Documents without a template: the founder's contribution that the business starts from, and the
// cash takings handed in to the bank.
struct DemoEntry {
    int month;
    int day;
    const char16_t* name;
    // Account codes as the chart writes them. A code that the chart lacks reads as ID 0 and stops
    // the filling in save().
    const char16_t* debit;
    const char16_t* credit;
    // Whole roubles. The takings handed in must not exceed the cash received by then: the previous
    // month's receipts are 28 800 + 43 200 + 43 200 = 115 200, of which 100 000 goes to the bank
    // on the 28th.
    qint64 amount;
    const char16_t* memo;
};

// The position gives the document number, counting from 1, and the size of the table sets where
// the numbering of new notes starts: four entries here, so the next is 5.
constexpr DemoEntry kEntries[] = {
    {0, 1, u"Объявлен уставный капитал", u"75.1", u"80", 300000, u"Решение единственного участника № 1"},
    {0, 2, u"Поступил вклад в уставный капитал", u"51", u"75.1", 300000, u"Выписка банка"},
    {0, 28, u"Сдача наличной выручки в банк", u"51", u"50.1", 100000, u"Объявление на взнос наличными № 4"},
    {1, 20, u"Сдача наличной выручки в банк", u"51", u"50.1", 80000, u"Объявление на взнос наличными № 7"},
};

// The second argument is the fractional part, so sums made here have no kopecks. LONG has 32 bits,
// which limits an amount to about 2.1 billion.
COleCurrency roubles(qint64 amount)
{
    return COleCurrency(LONG(amount), 0);
}

// The last day of this month that the demo's documents name.
constexpr int kLastDay = 23;

// A day of the previous month (0) or of this one (1). The book holds no document dated after the
// day it is made: before the 23rd this month's days close up into the days gone by, in their order.
COleDateTime dayOf(int month, int day)
{
    const QDate today = QDate::currentDate();
    // Month 0 goes back one month and month 1 stays. Only the year and month of the result are
    // used; addMonths shortens the day where needed, so 31 March still gives February.
    const QDate first = today.addMonths(month - 1);
    // Maps days 1 to 23 onto 1 to today in integer arithmetic. On the 12th, day 23 gives 1 + 22 *
    // 11 / 22 = 12 and day 10 gives 1 + 99 / 22 = 5; on the 1st every day becomes 1. Later days
    // never come out before earlier ones, though several may share a date. A document dated after
    // the 23rd would need kLastDay raised.
    if (month == 1 && today.day() < kLastDay)
        day = 1 + (day - 1) * (today.day() - 1) / (kLastDay - 1);
    return COleDateTime(first.year(), first.month(), day, 0, 0, 0);
}

// The transaction `index` (0-based) of an operation: each is a list of its own with one row, as a
// script's op.Trans(index + 1) makes it.
TRANSACTION_INFO row(short index, const COleDateTime& date, long debit, long credit, const COleCurrency& sum)
{
    // Only what every transaction has is set here; the caller adds the counterparty, and goodsRow
    // the goods, quantity and price.
    TRANSACTION_INFO t;
    t.ListIndex = index;
    t.Date = COleVariant(date);
    t.AccDbID = debit;
    t.AccCrID = credit;
    t.Sum = COleVariant(sum);
    return t;
}

// Builds and saves one document per call of make(). It computes the rows itself, so they have to
// agree with what the template's OnRecalc would give for the same first row. It keeps the IDs by
// reference and the error by pointer: both must outlive it, and the error must not be null.
class DocumentMaker {
public:
    DocumentMaker(const DemoIds& ids, QString* error) : m_ids(ids), m_error(error) {}

    // An unknown code gives 0, which save() turns into an error.
    long account(const char16_t* code) const { return m_ids.accounts.value(text(code)); }

    // The transactions that the template's script makes of the first row, and the document sum.
    bool make(const DemoDocument& d, long templateId, long formId, long folder, int number)
    {
        const COleDateTime date = dayOf(d.month, d.day);
        const long agent = m_ids.agents.value(text(d.agent));
        OPERATION_SAVE_INFO op;
        op.Date = COleVariant(date);
        op.DocNo = QString::number(number);
        op.Memo = text(d.memo);
        // The template and form are stored with the document, as they are in one entered through
        // the dialog; the form is also what makes the folder's list show it.
        op.TemplateID = templateId;
        op.FormID = formId;
        op.NewFolderID = folder;
        op.DoneState = osDone;
        const COleCurrency amount = roubles(d.amount);
        // The counterparty stands on the side of its settlement account: AgToID where 60.1 or 62.1
        // is debited (payment, sale), AgFromID where it is credited (receipt, purchase). The
        // dialogs check the same field of the first row before they save.
        switch (d.kind) {
        case kCashReceipt: {
            op.Name = QStringLiteral("Приходный кассовый ордер");
            TRANSACTION_INFO t = row(0, date, account(u"50.1"), account(u"62.1"), amount);
            t.AgFromID = agent;
            op.Trans.push_back(t);
            op.Sum = COleVariant(amount);
            break;
        }
        case kBankPayment: {
            op.Name = QStringLiteral("Платежное поручение");
            TRANSACTION_INFO t = row(0, date, account(u"60.1"), account(u"51"), amount);
            t.AgToID = agent;
            op.Trans.push_back(t);
            op.Sum = COleVariant(amount);
            break;
        }
        case kSale: {
            op.Name = QStringLiteral("Реализация товаров");
            // The price already includes VAT, so price times quantity is the document's whole sum:
            // 4 cabinets at 14 400 make 57 600.
            const COleCurrency total = roubles(d.amount * d.qty);
            TRANSACTION_INFO goods = goodsRow(date, account(u"62.1"), account(u"90.1"), total, d);
            goods.AgToID = agent;
            // VAT at 20/120 of the total is a sixth of it: 57 600 / 6 = 9 600. The division is in
            // whole roubles and exact because both sale prices, 14 400 and 8 640, divide by 6; a
            // price that doesn't could lose its kopecks here, while the script rounds to two
            // places.
            TRANSACTION_INFO vat = row(1, date, account(u"90.3"), account(u"68.2"), roubles(d.amount * d.qty / 6));
            vat.AgToID = agent;
            op.Trans.push_back(goods);
            op.Trans.push_back(vat);
            op.Sum = COleVariant(total);
            break;
        }
        case kPurchase: {
            op.Name = QStringLiteral("Поступление товаров");
            // VAT goes on top, a fifth of the net sum: 10 cabinets at 8 500 make 85 000, the tax
            // 17 000 and the document 102 000, which is exactly what the payment for invoice 341
            // in kDocuments pays. Changing a price or quantity means changing the matching payment
            // too.
            const qint64 net = d.amount * d.qty, tax = net / 5;
            TRANSACTION_INFO goods = goodsRow(date, account(u"41.1"), account(u"60.1"), roubles(net), d);
            goods.AgFromID = agent;
            TRANSACTION_INFO vat = row(1, date, account(u"19.3"), account(u"60.1"), roubles(tax));
            vat.AgFromID = agent;
            op.Trans.push_back(goods);
            op.Trans.push_back(vat);
            op.Sum = COleVariant(roubles(net + tax));
            break;
        }
        default: break;
        }
        return save(op, text(d.memo));
    }

    // A document without a template: one transaction with no counterparty, whose sum is also the
    // document's. The entry's name serves both as the operation's name and in the error message.
    bool make(const DemoEntry& e, long folder, long formId, int number)
    {
        const COleDateTime date = dayOf(e.month, e.day);
        OPERATION_SAVE_INFO op;
        op.Date = COleVariant(date);
        op.FormID = formId;
        op.Name = text(e.name);
        op.DocNo = QString::number(number);
        op.Memo = text(e.memo);
        op.NewFolderID = folder;
        op.DoneState = osDone;
        op.Sum = COleVariant(roubles(e.amount));
        op.Trans.push_back(row(0, date, account(e.debit), account(e.credit), roubles(e.amount)));
        return save(op, text(e.name));
    }

private:
    // The first row of a sale or purchase. The caller passes the sum, which has to equal quantity
    // times price, as the goods dialog stores it; the price is with VAT for a sale and without it
    // for a purchase.
    TRANSACTION_INFO goodsRow(const COleDateTime& date, long debit, long credit, const COleCurrency& sum,
                              const DemoDocument& d) const
    {
        TRANSACTION_INFO t = row(0, date, debit, credit, sum);
        t.EntID = m_ids.entities.value(text(d.entity));
        // The quantity is held as a currency value too, here always in whole units.
        t.Qty = COleVariant(COleCurrency(d.qty, 0));
        t.Price = COleVariant(roubles(d.amount));
        return t;
    }

    // Checks every row's accounts before anything is written, so a wrong code is reported as such
    // and not as a failed save.
    bool save(OPERATION_SAVE_INFO& op, const QString& what)
    {
        for (const TRANSACTION_INFO& t : op.Trans)
            if (!t.AccDbID || !t.AccCrID) {
                *m_error = QStringLiteral("A demo document names an account that the chart lacks: %1.").arg(what);
                return false;
            }
        // The save counts as done only when the operation also has its ID afterwards.
        if (DB_Operation_Save(op) && op.ID)
            return true;
        *m_error = QStringLiteral("The demo document %1 could not be saved.").arg(what);
        return false;
    }

    const DemoIds& m_ids;
    QString* m_error;
};

} // namespace demodocuments

// Expects `error` to be non-null, since failures write to it directly. `folder` is where the
// dialog files go, and their paths are appended to `files`. A failure returns at once and undoes
// nothing here: what earlier steps made stays for the caller to clear away.
bool FillDemoDocuments(const DemoIds& ids, const QString& folder, QStringList& files, QString* error)
{
    // From folder name to ID; the forms, the templates' binding and the documents all find their
    // folder here.
    QMap<QString, long> folders;
    for (const char16_t* name : demodocuments::kFolders) {
        const long id = SHORT_FOLDER_INFO::DB_CreateNew(0, 0, demodocuments::text(name), GUID_NULL);
        if (!id) {
            *error = QStringLiteral("The folder %1 could not be made.").arg(demodocuments::text(name));
            return false;
        }
        folders[demodocuments::text(name)] = id;
    }

    QMap<QString, long> groups;
    std::array<long, demodocuments::kTemplateCount> templates{};
    for (int k = 0; k < demodocuments::kTemplateCount; ++k) {
        const demodocuments::DemoTemplate& t = demodocuments::kTemplates[k];
        const QString group = demodocuments::text(t.group);
        // The four templates share two groups, so each group is made once. A group that could not
        // be made has ID 0, which leaves the template's ID at 0 and ends in the error below.
        if (!groups.contains(group))
            groups[group] = SHORT_TEMPLATE_INFO::DB_CreateNew(0, 0, group, GUID_NULL);
        FULL_TEMPLATE_INFO info;
        info.ID = groups[group]
                      ? SHORT_TEMPLATE_INFO::DB_CreateNew(groups[group], 1, demodocuments::text(t.name), GUID_NULL)
                      : 0;
        // The new record is read back before the memo is set, so that saving writes the whole
        // record and not an otherwise empty one. The script is saved by a call of its own.
        bool made = info.ID && info.DB_Load() == LoadResultLoaded;
        info.Memo = demodocuments::text(t.memo);
        made = made && info.DB_Save() && info.DB_SaveScript(demodocuments::text(t.script), false);
        if (!made) {
            *error = QStringLiteral("The template %1 could not be made.").arg(demodocuments::text(t.name));
            return false;
        }
        templates[size_t(k)] = info.ID;
    }

    // Each kind of document is entered through a dialog of its own: a project item of the book
    // bound to the template, its file beside the book. Documents of a form are what the folders'
    // document lists show.
    // A form: its project item in the folder of its documents, its numbering, which goes on from
    // the demo's own `made` documents, and its dialog's file.
    const DemoBookLanguage language;
    // The language object lives until the function returns, so the Russian texts are in place for
    // every dialog written below, and each return restores the former libraries.
    if (!language.error().isEmpty()) {
        *error = language.error();
        return false;
    }
    // Gives the form's ID, or 0 with the error already set, so callers just return false.
    const auto makeForm = [&](const DemoDialog& dialog, const QString& numberingName, const QString& folderName,
                              int made) -> long {
        FORM_ITEM_INFO form;
        form.Type = FORM_ITEM_INFO::kDialog;
        form.Name = demodocuments::text(dialog.name);
        form.ShortName = demodocuments::text(dialog.shortName);
        form.Memo = demodocuments::text(dialog.memo);
        const QString dialogPath = QDir(folder).absoluteFilePath(demodocuments::text(dialog.file));
        // Named beside the book, so that a moved or copied book finds its own dialogs.
        form.FileName = demodocuments::text(dialog.file);
        // Listed before the file is written, so after a failure the list may name a file that does
        // not exist, but it misses none that was begun.
        files << dialogPath;
        FORM_AUTONUM_INFO numbering;
        numbering.Name = numberingName;
        // The demo's documents take 1 to `made`; with ten sales the next new one is number 11.
        numbering.Number = 1 + made;
        if (!numbering.DB_Save() || !numbering.ID) {
            *error = QStringLiteral("The numbering %1 could not be made.").arg(numbering.Name);
            return 0;
        }
        // The numbering has to be saved first, as the form refers to it by ID.
        form.AutonumID = numbering.ID;
        // The form must exist before its file is written, because the dialog's script carries the
        // form's ID as kFormID. The folder is set after creation and stored by the second save.
        bool ok = DB_Form_CreateNew(form) && form.ID;
        form.FolderID = folders.value(folderName);
        ok = ok && form.DB_Save() && WriteDemoDialog(dialog, dialogPath, form.ID);
        if (!ok) {
            *error = QStringLiteral("The dialog %1 could not be made.").arg(demodocuments::text(dialog.name));
            return 0;
        }
        return form.ID;
    };
    std::array<long, demodocuments::kTemplateCount> forms{};
    for (int k = 0; k < demodocuments::kTemplateCount; ++k) {
        // Counted from the table, so adding a document moves the start of the numbering along with
        // it.
        const int made = int(std::count_if(std::begin(demodocuments::kDocuments), std::end(demodocuments::kDocuments),
                                           [k](const demodocuments::DemoDocument& d) { return d.kind == k; }));
        const long form =
            makeForm(DemoDialogOf(demodocuments::kDialogKinds[k]), demodocuments::text(demodocuments::kNumberings[k]),
                     demodocuments::text(demodocuments::kTemplates[k].folder), made);
        FULL_TEMPLATE_INFO bound;
        bound.ID = templates[size_t(k)];
        if (!form)
            return false;
        // Loaded again so that the save keeps the name and memo written earlier and changes only
        // the form. This is a second pass because the forms are made after all the templates.
        const bool loaded = bound.DB_Load() == LoadResultLoaded;
        bound.FormID = form;
        if (!loaded || !bound.DB_Save()) {
            *error = QStringLiteral("The template %1 could not be bound to its dialog.")
                         .arg(demodocuments::text(demodocuments::kTemplates[k].name));
            return false;
        }
        forms[size_t(k)] = form;
    }
    // The accounting notes are documents of a form of their own, so that their folder lists them.
    const long noteForm = makeForm(DemoDialogOf(DemoDialogKind::AccountingNote), QStringLiteral("Бухгалтерские справки"),
                                   QStringLiteral("Бухгалтерские справки"), int(std::size(demodocuments::kEntries)));
    if (!noteForm)
        return false;

    // A new document in a folder comes from the folder's template, through its dialog.
    for (int k = 0; k < demodocuments::kTemplateCount; ++k) {
        // Each template has a folder of its own, so no binding overwrites another; the folder of
        // accounting notes gets no template.
        FULL_FOLDER_INFO card;
        card.ID = folders.value(demodocuments::text(demodocuments::kTemplates[k].folder));
        const bool bound = card.DB_Load() == LoadResultLoaded;
        card.TemplateID = templates[size_t(k)];
        if (!bound || !card.DB_Save()) {
            *error = QStringLiteral("The folder %1 could not be bound to its template.")
                         .arg(demodocuments::text(demodocuments::kTemplates[k].folder));
            return false;
        }
    }

    demodocuments::DocumentMaker maker(ids, error);
    // One counter per kind, raised before use, so each kind runs from 1 without gaps and ends at
    // the count that its numbering was started from.
    std::array<int, demodocuments::kTemplateCount> numbers{};
    for (const demodocuments::DemoEntry& e : demodocuments::kEntries)
        if (!maker.make(e, folders.value(QStringLiteral("Бухгалтерские справки")), noteForm,
                        int(&e - demodocuments::kEntries) + 1))
            return false;
    // The table is in date order and numbers are given in table order, so within a kind they rise
    // with the dates. A new line belongs at its date, not at the end.
    for (const demodocuments::DemoDocument& d : demodocuments::kDocuments) {
        const demodocuments::DemoTemplate& t = demodocuments::kTemplates[d.kind];
        if (!maker.make(d, templates[size_t(d.kind)], forms[size_t(d.kind)],
                        folders.value(demodocuments::text(t.folder)), ++numbers[size_t(d.kind)]))
            return false;
    }
    return true;
}
