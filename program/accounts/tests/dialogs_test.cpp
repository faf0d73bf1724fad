// The dialogs of currencies, rates, rate kinds, banks and autonumbering rules on the demo book: what they list, what
// an edit writes and reads back, what a refused right leaves, and the frame's commands.
#include "program/shell/tests/programtest.h"

#include "base/foundation/spellnumber.h"
#include "base/ui/appdata.h"
#include "data/access/accessmessages.h"
#include "data/access/acl.h"
#include "data/reference/accounts.h"
#include "data/reference/agents.h"
#include "data/reference/assets.h"
#include "data/reference/entities.h"
#include "data/reference/banks.h"
#include "data/reference/currencies.h"
#include "data/operations/autonum.h"
#include "data/session/datasource.h"
#include "platform/ui/tests/modal.h"
#include "platform/ui/tests/pictures.h"
#include "program/accounts/bank.h"
#include "program/accounts/dialogcommands.h"
#include "program/accounts/agenttype.h"
#include "program/accounts/autonum.h"
#include "program/accounts/autonumdialogs.h"
#include "program/accounts/bankaccountdialogs.h"
#include "program/accounts/bankcollections.h"
#include "program/accounts/bankdialogs.h"
#include "program/accounts/currency.h"
#include "program/accounts/currencydialogs.h"
#include "program/accounts/elementobjects.h"
#include "program/accounts/ratekinds.h"
#include "program/accounts/register.h"
#include "program/accounts/selectaccounts.h"
#include "program/accounts/simplecurrency.h"
#include "program/shell/accounthash.h"
#include "program/shell/commandhooks.h"
#include "program/shell/elements.h"
#include "program/shell/ids.h"
#include "program/shell/mainframe.h"
#include "program/shell/node.h"
#include "program/shell/objecthooks.h"
#include "program/shell/tests/scriptprobe.h"
#include "program/shell/elementkinds.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDateTime>
#include <QHeaderView>
#include <QImage>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTest>
#include <QTreeWidget>

#include <algorithm>
#include <map>
#include <vector>

namespace {

QStringList column(const QTreeWidget* list, int c)
{
    QStringList texts;
    for (int k = 0; k < list->topLevelItemCount(); ++k)
        texts << list->topLevelItem(k)->text(c);
    return texts;
}

class CUpdateProbe : public CCmdUI {
public:
    bool enabled = false;
    void Enable(BOOL on) override { enabled = on; }
};

bool visible(const CWnd& dlg, int id)
{
    const QWidget* w = dlg.GetDlgItemWidget(id);
    return w && w->isVisible();
}

void type(const CWnd& dlg, int id, const QString& text)
{
    auto* edit = qobject_cast<QLineEdit*>(dlg.GetDlgItemWidget(id));
    ASSERT_TRUE(edit) << id;
    edit->setText(text);
    edit->setModified(true);
}

// The look of a dialog, kept beside the test program for a person to see.
void picture(QWidget* w, const QString& name)
{
    QDir().mkpath(QStringLiteral("pictures"));
    w->grab().save(QStringLiteral("pictures/%1.png").arg(name));
}

// The dialog the modal loop runs now.
template <class T>
T* modal()
{
    return dynamic_cast<T*>(CWnd::FromHandlePermanent(QApplication::activeModalWidget()));
}

class ReferenceDialogs : public ProgramTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(ProgramTest::SetUp());
        // The book keeps one default rate kind from the first test on: the default cannot go.
        CRateKindHash::RemoveAll();
        m_kind = CRateKindHash::DefaultID();
        if (!m_kind) {
            RATES_NAME_INFO kind;
            kind.Name = QStringLiteral("ЦБ");
            kind.Flags = 1;
            ASSERT_TRUE(kind.DB_Save());
            m_kind = kind.ID;
            CRateKindHash::RemoveAll();
        }
        m_kindName = CRateKindHash::Lookup(m_kind)->m_name;
        CCurrencyHash::ReleaseAll();
        m_usd = CCurrencyHash::FindByCode(QStringLiteral("USD"));
        ASSERT_GT(m_usd, 1);
    }
    void TearDown() override
    {
        // The demo book is shared: each test leaves it as it found it.
        extGetAppData()->m_dwMode &= ~1u;
        extGetIDataSource()->Mode |= CIDataSource::ModeAdmin;
        for (long id : m_banks)
            if (id) {
                BANK_INFO info;
                info.ID = id;
                info.DB_Remove();
            }
        // Read from the book, not through a rate list, whose period would stay the run's choice
        // for the next test's lists.
        struct Rates : DBC_RATE_QUERY {
            std::vector<long> ids;
            void OnRow(RATE_INFO& r) override { ids.push_back(r.ID); }
        } rates;
        RATE_QUERY query;
        query.CurrencyID = m_usd;
        query.RateKindID = m_kind;
        query.Date = COleDateTime(DATE(0));
        rates.Query(query);
        for (long id : rates.ids)
            RATE_INFO::DB_Delete(id);
        ProgramTest::TearDown(); // the book's close ends its caches
    }
    static void asUser()
    {
        extGetIDataSource()->Mode &= ~CIDataSource::ModeAdmin;
        extGetAcl().Clear();
    }
    // An agent "Поставщик" and a bank of the book, for its accounts; 0 for a failure.
    long supplierWithBank(long& bank)
    {
        BANK_INFO info;
        info.Code = QStringLiteral("044525225");
        info.Name = QStringLiteral("Сбербанк");
        if (!info.DB_Create())
            return 0;
        m_banks.push_back(bank = info.ID);
        return SHORT_AGENT_INFO::DB_CreateNew(0, 1, QStringLiteral("Поставщик"), GUID_NULL);
    }
    long m_kind = 0, m_usd = 0;
    QString m_kindName;
    std::vector<long> m_banks;
};

TEST_F(ReferenceDialogs, CurrenciesListTheBookAndHideRatesForTheBaseCurrency)
{
    RateChoice choice;
    choice.currencyId = kBaseCurrency;
    whileModal([&] {
        auto* dlg = modal<CCurrenciesDialog>();
        ASSERT_TRUE(dlg);
        const QStringList names = column(dlg->list(), 1);
        EXPECT_EQ(names.value(0), QStringLiteral("руб.")) << "the base currency first";
        for (const char* name : {"USD", "EUR", "CNY"})
            EXPECT_TRUE(names.contains(QString::fromUtf8(name))) << name;
        const QIcon base = dlg->list()->topLevelItem(0)->icon(0), other = dlg->list()->topLevelItem(1)->icon(0);
        EXPECT_TRUE(ShowsPicture(base) && ShowsPicture(other));
        EXPECT_NE(PictureOf(base), PictureOf(other)) << "the base currency stands out";
        EXPECT_EQ(reflist::SelectedId(dlg->list()), kBaseCurrency);
        EXPECT_FALSE(visible(*dlg, 11002));
        EXPECT_FALSE(visible(*dlg, 1031));
        EXPECT_TRUE(visible(*dlg, 1083));
        EXPECT_FALSE(dlg->GetDlgItem(30105)->IsWindowEnabled()) << "the base currency cannot go";
        dlg->OnOK();
    });
    ASSERT_TRUE(CCurrenciesDialog::SelectCurrency(choice));
    EXPECT_EQ(choice.currencyId, kBaseCurrency);
    EXPECT_EQ(choice.rateKindId, 0);
    EXPECT_EQ(choice.rate.m_cur.int64, 0);
}

// The service menu's currencies list what the book holds when they open: a currency that another
// user made after this program read its currencies is there.
TEST_F(ReferenceDialogs, TheMenusCurrenciesShowWhatTheBookHoldsNow)
{
    RegisterAccountDialogCommands();
    ASSERT_GT(CCurrencyHash::FindByCode(QStringLiteral("EUR")), 0); // the currencies are read
    CURRENCY_INFO info; // made by someone else: this program's cache does not know it
    info.FullName = QStringLiteral("Фунт стерлингов");
    info.ShortName = QStringLiteral("GBP");
    info.Code = QStringLiteral("826");
    info.Denom = 1;
    ASSERT_TRUE(info.DB_Save());
    QStringList names;
    whileModal([&] {
        auto* dlg = modal<CCurrenciesDialog>();
        ASSERT_TRUE(dlg);
        names = column(dlg->list(), 1);
        dlg->EndDialog(IDCANCEL);
    });
    extGetMainFrame()->SendMessage(WM_COMMAND, ID_CURRENCIES_COMMAND);
    CURRENCY_INFO::DB_Delete(info.ID);
    EXPECT_TRUE(names.contains(QStringLiteral("GBP"))) << qPrintable(names.join(u','));
}

// A rate added in the currencies dialog is listed, chosen with its kind, and is in the book; a
// missing value keeps the rate dialog open with its message.
TEST_F(ReferenceDialogs, ARateAddedIsListedChosenAndStored)
{
    CCurrenciesDialog dlg;
    dlg.m_nCurrencyID = m_usd;
    whileModal([&] {
        EXPECT_TRUE(visible(dlg, 11002));
        auto* kinds = qobject_cast<QComboBox*>(dlg.GetDlgItemWidget(1031));
        EXPECT_EQ(kinds->currentText(), QLatin1Char('*') + m_kindName);
        EXPECT_TRUE(ShowsPicture(kinds->itemIcon(kinds->currentIndex()))) << "the default kind's picture";
        EXPECT_EQ(dlg.Rates().list()->topLevelItemCount(), 0);
        whileModal([&] {
            auto* rate = modal<CRateDialog>();
            ASSERT_TRUE(rate);
            EXPECT_EQ(rate->GetDlgItemText(11064), QStringLiteral("руб. за 1 USD"));
            type(*rate, 11003, QString());
            rate->OnOK();
            EXPECT_TRUE(rate->GetDlgItemWidget(11003)->isVisible()) << "still open";
            type(*rate, 11003, QStringLiteral("92,5"));
            picture(rate->GetSafeHwnd(), QStringLiteral("rate"));
            rate->OnOK();
        });
        dlg.Rates().Add();
        ASSERT_EQ(dlg.Rates().list()->topLevelItemCount(), 1);
        EXPECT_EQ(dlg.Rates().list()->topLevelItem(0)->text(1),
                  CCurrencyHash::FormatSum(m_usd, COleCurrency(92, 5000), false));
        picture(dlg.GetSafeHwnd(), QStringLiteral("currencies"));
        dlg.OnOK();
    });
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(m_messages, QStringList{AfxLoadString(28015)});
    EXPECT_EQ(dlg.m_nCurrencyID, m_usd);
    EXPECT_EQ(dlg.m_nRateKindID, m_kind);
    EXPECT_EQ(dlg.m_rate.m_cur.int64, 925000);
    COleDateTime today = COleDateTime::GetCurrentTime();
    EXPECT_EQ(CURRENCY_INFO::DB_GetRate(m_usd, m_kind, today).m_cur.int64, 925000);

    // The rate history of the currency offers the same rate; OK needs a rate row.
    RateChoice choice;
    choice.currencyId = m_usd;
    whileModal([&] {
        auto* rates = modal<CRatesDialog>();
        ASSERT_TRUE(rates);
        EXPECT_EQ(rates->GetWindowText(), QStringLiteral("Курсы USD"));
        ASSERT_EQ(rates->Rates().list()->topLevelItemCount(), 1);
        rates->Rates().list()->clearSelection();
        rates->OnOK();
        EXPECT_TRUE(rates->Rates().list()->isVisible()) << "no rate chosen: still open";
        reflist::Select(rates->Rates().list(), 0);
        rates->OnOK();
    });
    ASSERT_TRUE(CRatesDialog::ShowForCurrency(choice));
    EXPECT_EQ(choice.rateKindId, m_kind);
    EXPECT_EQ(choice.rate.m_cur.int64, 925000);
}

// A currency changed in its dialog is written, and the list and the cache show it; the words
// for amounts in words go through their own dialog.
TEST_F(ReferenceDialogs, ACurrencyEditedIsWrittenAndShown)
{
    CCurrenciesDialog dlg;
    dlg.m_bSelect = false;
    dlg.m_nCurrencyID = m_usd;
    whileModal([&] {
        EXPECT_FALSE(visible(dlg, IDOK)) << "kept, not chosen";
        whileModal([&] {
            auto* one = modal<CSingleCurrencyDialog>();
            ASSERT_TRUE(one);
            EXPECT_TRUE(one->GetWindowText().endsWith(QStringLiteral(" [%1]").arg(m_usd)));
            EXPECT_EQ(qobject_cast<QComboBox*>(one->GetDlgItemWidget(1031))->currentText(), QStringLiteral("1"));
            type(*one, 1046, QStringLiteral("Доллар Соединенных Штатов"));
            qobject_cast<QComboBox*>(one->GetDlgItemWidget(1031))->setCurrentIndex(2);
            whileModal([&] {
                auto* spell = modal<CCurrencySpellDialog>();
                ASSERT_TRUE(spell);
                type(*spell, 3040, QStringLiteral("доллар"));
                type(*spell, 3041, QStringLiteral("доллара"));
                type(*spell, 3042, QStringLiteral("долларов США"));
                picture(spell->GetSafeHwnd(), QStringLiteral("currency_spell"));
                spell->OnOK();
            });
            picture(one->GetSafeHwnd(), QStringLiteral("currency"));
            one->SendMessage(WM_COMMAND, 3032);
            one->OnOK();
        });
        dlg.OnEditCurrency();
        EXPECT_EQ(dlg.list()->selectedItems().value(0)->text(2), QStringLiteral("Доллар Соединенных Штатов"));
        dlg.EndDialog(IDCANCEL);
    });
    dlg.DoModal();
    CCurrencyHash::ReleaseAll();
    const CCurrencyImpl* usd = CCurrencyHash::GetCurrency(m_usd);
    ASSERT_TRUE(usd);
    EXPECT_EQ(usd->m_fullName, QStringLiteral("Доллар Соединенных Штатов"));
    EXPECT_EQ(usd->m_denom, 100);
    // The demo's words for the cents stay; the unit's forms are what was typed, one word each,
    // stored in the order amounts are spelled from: for 5 and more, for 1, for 2 to 4.
    EXPECT_EQ(usd->m_inWords, QStringLiteral("1\tдолларов\tдоллар\tдоллара\t1\tцентов\tцент\tцента"))
        << "one word per form";
    // Put back for the other tests.
    CURRENCY_INFO info;
    info.ID = m_usd;
    info.Code = usd->m_code;
    info.ShortName = usd->m_shortName;
    info.FullName = QStringLiteral("Доллар США");
    info.Denom = 1;
    info.InWords = QStringLiteral("1\tдолларов\tдоллар\tдоллара\t1\tцентов\tцент\tцента");
    ASSERT_TRUE(info.DB_Save());
}

// The words of a currency as the user reads the dialog: the demo's dollar is masculine there, and
// its forms typed by the boxes' labels are stored as the spelling of amounts reads them.
TEST_F(ReferenceDialogs, TheWordsDialogSaysWhatTheSpellingReads)
{
    const QString demo = QStringLiteral("1\tдолларов\tдоллар\tдоллара\t1\tцентов\tцент\tцента");
    CCurrenciesDialog dlg;
    dlg.m_bSelect = false;
    dlg.m_nCurrencyID = m_usd;
    QString ticked;
    whileModal([&] {
        whileModal([&] {
            auto* one = modal<CSingleCurrencyDialog>();
            ASSERT_TRUE(one);
            whileModal([&] {
                auto* spell = modal<CCurrencySpellDialog>();
                ASSERT_TRUE(spell);
                QWidget* w = spell->GetSafeHwnd();
                const int middle = w->width() / 2;
                for (auto* radio : w->findChildren<QAbstractButton*>())
                    if (radio->isChecked() && radio->x() < middle)
                        ticked = radio->text().remove(QLatin1Char('&'));
                // The edit box on the line of a label of the whole unit's group.
                const auto box = [&](const QString& label) -> QLineEdit* {
                    for (auto* l : w->findChildren<QLabel*>())
                        if (l->text() == label && l->x() < middle)
                            for (auto* e : w->findChildren<QLineEdit*>())
                                if (e->x() < middle && e->geometry().contains(e->x() + 1, l->geometry().center().y()))
                                    return e;
                    return nullptr;
                };
                const std::pair<const char*, const char*> forms[] = {{"1:", "доллар"},
                                                                     {"2, 3, 4:", "доллара"},
                                                                     {"5 и более:", "долларов"}};
                for (auto [label, word] : forms) {
                    QLineEdit* e = box(QString::fromUtf8(label));
                    ASSERT_TRUE(e) << label;
                    e->setText(QString::fromUtf8(word));
                }
                spell->OnOK();
            });
            one->SendMessage(WM_COMMAND, 3032);
            one->OnOK();
        });
        dlg.OnEditCurrency();
        dlg.EndDialog(IDCANCEL);
    });
    dlg.DoModal();
    EXPECT_EQ(ticked, QStringLiteral("Мужской род"));
    CCurrencyHash::ReleaseAll();
    const CCurrencyImpl* usd = CCurrencyHash::GetCurrency(m_usd);
    ASSERT_TRUE(usd);
    EXPECT_EQ(usd->m_inWords, demo);
    EXPECT_TRUE(
        extSpellMoney(COleCurrency(21, 0), usd->m_inWords, 0, 0).startsWith(QStringLiteral("Двадцать один доллар ")));
    EXPECT_TRUE(extSpellMoney(COleCurrency(5, 0), usd->m_inWords, 0, 0).startsWith(QStringLiteral("Пять долларов ")));
}

// A new currency's row shows its code and names at once; a rate kind added and the kinds dialog
// left by Escape (its Cancel is disabled by then) is in the currencies dialog's box.
TEST_F(ReferenceDialogs, ANewCurrencyAndANewRateKindShowAtOnce)
{
    CCurrenciesDialog dlg;
    dlg.m_bSelect = false;
    dlg.m_nCurrencyID = m_usd;
    QStringList row, kinds;
    int ended = 0;
    whileModal([&] {
        whileModal([&] {
            auto* one = modal<CSingleCurrencyDialog>();
            ASSERT_TRUE(one);
            type(*one, 1037, QStringLiteral("826"));
            type(*one, 1045, QStringLiteral("GBP"));
            type(*one, 1046, QStringLiteral("Фунт стерлингов"));
            one->OnOK();
        });
        dlg.OnNewCurrency();
        if (QTreeWidgetItem* item = dlg.list()->currentItem())
            row = QStringList{item->text(0), item->text(1), item->text(2)};
        reflist::SelectId(dlg.list(), m_usd);
        dlg.UpdateControls();
        whileModal([&] {
            auto* kindsDialog = modal<CRateSetupDialog>();
            ASSERT_TRUE(kindsDialog);
            whileModal([&] {
                auto* one = modal<CRateSingleDialog>();
                ASSERT_TRUE(one);
                type(*one, 1045, QStringLiteral("Коммерческий"));
                one->OnOK();
            });
            kindsDialog->OnNew();
            QTest::keyClick(kindsDialog->GetSafeHwnd(), Qt::Key_Escape);
        });
        auto* kindsButton = qobject_cast<QAbstractButton*>(dlg.GetDlgItemWidget(3151));
        ASSERT_TRUE(kindsButton && kindsButton->isVisible());
        kindsButton->click();
        auto* box = qobject_cast<QComboBox*>(dlg.GetDlgItemWidget(1031));
        ASSERT_TRUE(box);
        for (int k = 0; k < box->count(); ++k)
            kinds << box->itemText(k);
        dlg.EndDialog(IDCANCEL);
        ++ended;
    });
    dlg.DoModal();
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(row, (QStringList{"826", "GBP", "Фунт стерлингов"}));
    EXPECT_TRUE(kinds.contains(QStringLiteral("Коммерческий"))) << qPrintable(kinds.join(u'|'));
    CCurrencyHash::ReleaseAll();
    if (const long gbp = CCurrencyHash::FindByCode(QStringLiteral("GBP")))
        CURRENCY_INFO::DB_Delete(gbp);
    CCurrencyHash::ReleaseAll();
    std::vector<LONG> ids;
    CRateKindHash::CollectIDs(ids);
    for (LONG id : ids)
        if (const CRateKind* kind = CRateKindHash::Lookup(id); kind && kind->m_name == QStringLiteral("Коммерческий"))
            RATES_NAME_INFO::DB_Delete(id);
    CRateKindHash::RemoveAll();
}

// Without the right to the currencies a new currency is refused where it is written: the dialog
// stays open with the message, and nothing reaches the book or the list.
TEST_F(ReferenceDialogs, ARefusedRightKeepsTheDialogAndTheData)
{
    asUser();
    CCurrenciesDialog dlg;
    dlg.m_bSelect = false;
    whileModal([&] {
        const int before = dlg.list()->topLevelItemCount();
        whileModal([&] {
            auto* one = modal<CSingleCurrencyDialog>();
            ASSERT_TRUE(one);
            type(*one, 1037, QStringLiteral("826"));
            type(*one, 1045, QStringLiteral("GBP"));
            one->OnOK();
            EXPECT_TRUE(one->GetDlgItemWidget(1045)->isVisible()) << "still open";
            EXPECT_EQ(one->GetDlgItemText(1045), QStringLiteral("GBP")) << "what was typed stays";
            one->EndDialog(IDCANCEL);
        });
        dlg.OnNewCurrency();
        EXPECT_EQ(dlg.list()->topLevelItemCount(), before);
        dlg.EndDialog(IDCANCEL);
    });
    dlg.DoModal();
    EXPECT_EQ(m_messages, QStringList{AccessLoadString(IDS_ACCESS_DENIED)});
    CCurrencyHash::ReleaseAll();
    EXPECT_EQ(CCurrencyHash::FindByCode(QStringLiteral("GBP")), 0);
}

// The rate kinds: the default kind cannot be deleted, a new default kind takes the mark from the
// old one (which then can go), and after a change the dialog can only be closed.
TEST_F(ReferenceDialogs, RateKindsMoveTheDefaultMarkAndKeepTheDefaultKind)
{
    CRateSetupDialog dlg;
    const auto defaults = [&] {
        QStringList marked;
        for (int k = 0; k < dlg.list()->topLevelItemCount(); ++k)
            if (reflist::Image(dlg.list()->topLevelItem(k)) == 33)
                marked << dlg.list()->topLevelItem(k)->text(0);
        return marked;
    };
    whileModal([&] {
        const int before = dlg.list()->topLevelItemCount();
        EXPECT_EQ(defaults(), QStringList{m_kindName});
        reflist::SelectId(dlg.list(), m_kind);
        dlg.OnDelete();
        EXPECT_EQ(dlg.list()->topLevelItemCount(), before);
        EXPECT_TRUE(dlg.GetDlgItem(IDCANCEL)->IsWindowEnabled());
        whileModal([&] {
            auto* one = modal<CRateSingleDialog>();
            ASSERT_TRUE(one);
            EXPECT_TRUE(one->GetDlgItem(11040)->IsWindowEnabled());
            type(*one, 1045, QStringLiteral("Биржевой"));
            qobject_cast<QAbstractButton*>(one->GetDlgItemWidget(11040))->click();
            EXPECT_FALSE(one->GetDlgItem(11040)->IsWindowEnabled()) << "a default cannot be taken back here";
            picture(one->GetSafeHwnd(), QStringLiteral("rate_kind"));
            one->OnOK();
        });
        dlg.OnNew();
        EXPECT_EQ(dlg.list()->topLevelItemCount(), before + 1);
        EXPECT_EQ(defaults(), QStringList{"Биржевой"});
        const QTreeWidgetItem* made = dlg.list()->topLevelItem(reflist::RowOfId(dlg.list(), CRateKindHash::DefaultID()));
        const QTreeWidgetItem* former = dlg.list()->topLevelItem(reflist::RowOfId(dlg.list(), m_kind));
        ASSERT_TRUE(made && former);
        EXPECT_TRUE(ShowsPicture(made->icon(0)) && ShowsPicture(former->icon(0)));
        EXPECT_NE(PictureOf(made->icon(0)), PictureOf(former->icon(0))) << "the default kind stands out";
        picture(dlg.GetSafeHwnd(), QStringLiteral("rate_kinds"));
        EXPECT_FALSE(dlg.GetDlgItem(IDCANCEL)->IsWindowEnabled());
        EXPECT_EQ(dlg.GetDlgItem(IDOK)->GetWindowText(), AfxLoadString(IDS_CLOSE));
        reflist::SelectId(dlg.list(), m_kind);
        m_answers = {IDOK};
        dlg.OnDelete(); // no longer the default
        EXPECT_EQ(dlg.list()->topLevelItemCount(), before);
        EXPECT_EQ(reflist::RowOfId(dlg.list(), m_kind), -1);
        dlg.OnOK();
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(m_messages, (QStringList{AfxLoadString(28084), AfxLoadString(28018)}));
    const CRateKind* kind = CRateKindHash::Lookup(CRateKindHash::DefaultID());
    ASSERT_TRUE(kind);
    EXPECT_EQ(kind->m_name, QStringLiteral("Биржевой"));
    EXPECT_FALSE(CRateKindHash::Lookup(m_kind)) << "deleted in the book";
}

TEST_F(ReferenceDialogs, TheWordsForAmountsReadAndWriteTheirEightFields)
{
    struct Case {
        const char16_t* stored;
        int wholeSelector;
        const char16_t* firstWhole;
        const char16_t* written;
    } cases[] = {
        {u"1\tгривна\tгривны\tгривен\t1\tкопейка\tкопейки\tкопеек", 1, u"гривна",
         u"1\tгривна\tгривны\tгривен\t1\tкопейка\tкопейки\tкопеек"},
        {u"7\t_\t_\t_\t0\tцент\tцента\tцентов", 0, u"", u"0\t_\t_\t_\t0\tцент\tцента\tцентов"},
        {u"", 0, u"", u"0\t_\t_\t_\t0\t_\t_\t_"},
        {u"0\tевро", 0, u"евро", u"0\tевро\t_\t_\t0\t_\t_\t_"},
    };
    for (const Case& c : cases) {
        const CurrencySpell spell = CurrencySpell::Parse(QString::fromUtf16(c.stored));
        EXPECT_EQ(spell.wholeSelector, c.wholeSelector);
        EXPECT_EQ(spell.whole[0], QString::fromUtf16(c.firstWhole));
        EXPECT_EQ(spell.ToText(), QString::fromUtf16(c.written));
    }
}

// Banks: a new bank needs a code and a name; the list sorts by a column both ways, finds by the
// digits typed, and a deletion selects the row that takes the place.
TEST_F(ReferenceDialogs, BanksAreAddedSortedFoundAndDeleted)
{
    for (auto [code, name, city] :
         {std::tuple{"044525225", "Сбербанк", "Москва"}, std::tuple{"040349602", "Кубань", "Краснодар"}}) {
        BANK_INFO info;
        info.Code = QString::fromUtf8(code);
        info.Name = QString::fromUtf8(name);
        info.City = QString::fromUtf8(city);
        ASSERT_TRUE(info.DB_Create());
        m_banks.push_back(info.ID);
    }
    CBankDialog dlg;
    dlg.m_bSelect = false;
    whileModal([&] {
        const int before = dlg.list()->topLevelItemCount();
        CBankDialog::Sort().column = 0;
        CBankDialog::Sort().descending = false;
        dlg.SortBy(1);
        QStringList names = column(dlg.list(), 1);
        EXPECT_TRUE(std::is_sorted(names.begin(), names.end())) << qPrintable(names.join(','));
        dlg.SortBy(1);
        names = column(dlg.list(), 1);
        EXPECT_TRUE(std::is_sorted(names.rbegin(), names.rend())) << qPrintable(names.join(','));
        for (int key : {Qt::Key_0, Qt::Key_4, Qt::Key_0, Qt::Key_3, Qt::Key_4, Qt::Key_9})
            dlg.OnFindKey(key);
        EXPECT_EQ(reflist::SelectedId(dlg.list()), m_banks[1]);
        dlg.OnFindKey(Qt::Key_Backspace);
        EXPECT_TRUE(dlg.m_strFind.isEmpty()) << "the whole search goes";

        whileModal([&] {
            auto* one = modal<CBankItemDialog>();
            ASSERT_TRUE(one);
            type(*one, 1045, QStringLiteral("Альфа-Банк"));
            one->OnOK(); // no code
            type(*one, 3160, QStringLiteral("044525593"));
            type(*one, 11093, QStringLiteral("Москва"));
            picture(one->GetSafeHwnd(), QStringLiteral("bank"));
            one->OnOK();
        });
        dlg.OnNew();
        ASSERT_EQ(dlg.list()->topLevelItemCount(), before + 1);
        m_banks.push_back(reflist::SelectedId(dlg.list()));
        EXPECT_EQ(reflist::SelectedRow(dlg.list()), before) << "the new bank is the new last row";
        picture(dlg.GetSafeHwnd(), QStringLiteral("banks"));
        const CBank* added = CBankHash::GetBank(m_banks[2], true);
        ASSERT_TRUE(added);
        EXPECT_EQ(added->m_city, QStringLiteral("Москва"));

        m_answers = {IDOK};
        dlg.OnDelete();
        EXPECT_EQ(dlg.list()->topLevelItemCount(), before);
        EXPECT_EQ(reflist::SelectedRow(dlg.list()), before - 1) << "the new last row";
        dlg.EndDialog(IDCANCEL);
    });
    dlg.DoModal();
    EXPECT_EQ(m_messages, (QStringList{AfxLoadString(29108), AfxLoadString(28039)}));
    CBankHash::RemoveAll();
    EXPECT_FALSE(CBankHash::GetBank(m_banks[2], true)) << "the deleted bank is gone from the book";
}

// The banks list as a user works it: a header click sorts (by the correspondent bank's code with
// the banks that have none first, both ways), digits typed in the list find a bank by its code
// and Backspace or the keypad's point forget them all, and Insert, F2 and Delete open the bank
// dialog or ask before deleting.
TEST_F(ReferenceDialogs, TheBanksListAnswersItsKeysAndHeaderClicks)
{
    const QString stamp =
        QStringLiteral("8%1").arg(QDateTime::currentMSecsSinceEpoch() % 1000000, 6, 10, QLatin1Char('0'));
    const QString codeA = stamp + QStringLiteral("1"), codeB = stamp + QStringLiteral("2");
    BANK_INFO a;
    a.Code = codeA;
    a.Name = QStringLiteral("Корреспондент");
    ASSERT_TRUE(a.DB_Create());
    BANK_INFO b;
    b.Code = codeB;
    b.Name = QStringLiteral("Филиал");
    b.CorrBankID = a.ID;
    ASSERT_TRUE(b.DB_Create());
    m_banks = {b.ID, a.ID}; // the bank that names its correspondent goes first
    CBankDialog::Sort() = {};
    CBankDialog dlg;
    dlg.m_bSelect = false;
    whileModal([&] {
        QTreeWidget* list = dlg.list();
        dlg.GetSafeHwnd()->resize(1400, 500);
        QCoreApplication::processEvents();
        QHeaderView* header = list->header();
        for (const bool descending : {false, true}) {
            QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                              QPoint(header->sectionViewportPosition(6) + 5, header->height() / 2));
            EXPECT_EQ(CBankDialog::Sort().column, 6);
            EXPECT_EQ(CBankDialog::Sort().descending, descending);
            const QStringList corr = column(list, 6);
            EXPECT_TRUE(std::is_partitioned(corr.begin(), corr.end(), [](const QString& t) { return t.isEmpty(); }))
                << "banks without a correspondent first: " << qPrintable(corr.join(','));
            QStringList named = corr.filter(QRegularExpression(QStringLiteral(".")));
            if (descending)
                std::reverse(named.begin(), named.end());
            EXPECT_TRUE(std::is_sorted(named.begin(), named.end())) << qPrintable(named.join(','));
        }

        list->setFocus();
        QTest::keyClicks(list, codeB);
        EXPECT_EQ(reflist::SelectedId(list), b.ID);
        QTest::keyClick(list, Qt::Key_Backspace);
        QTest::keyClicks(list, codeA);
        EXPECT_EQ(reflist::SelectedId(list), a.ID) << "Backspace forgot every digit";
        QTest::keyClick(list, Qt::Key_Period, Qt::KeypadModifier);
        QTest::keyClicks(list, codeB);
        EXPECT_EQ(reflist::SelectedId(list), b.ID) << "so did the keypad's point";

        QString opened;
        for (const Qt::Key key : {Qt::Key_Insert, Qt::Key_F2}) {
            bool shown = false;
            QTest::keyClick(list, key); // posted: the dialog opens in the wait below
            whileModal([&] {
                if (auto* one = modal<CBankItemDialog>()) {
                    shown = true;
                    opened += one->GetDlgItemText(3160) + QLatin1Char('|');
                    one->EndDialog(IDCANCEL);
                }
            });
            EXPECT_TRUE(QTest::qWaitFor([&] { return shown; })) << key;
        }
        EXPECT_EQ(opened, QStringLiteral("|%1|").arg(codeB)) << "a new bank, then the selected one";
        m_answers = {IDCANCEL};
        QTest::keyClick(list, Qt::Key_Delete);
        EXPECT_TRUE(QTest::qWaitFor([&] { return m_messages.size() == 1; }));
        EXPECT_TRUE(column(list, 0).contains(codeB)) << "Cancel keeps the bank";
        m_answers = {IDOK};
        QTest::keyClick(list, Qt::Key_Delete);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !column(list, 0).contains(codeB); }));
        dlg.EndDialog(IDCANCEL);
    });
    dlg.DoModal();
    EXPECT_EQ(m_messages, (QStringList{AfxLoadString(28039), AfxLoadString(28039)}));
    CBankDialog::Sort() = {};
    m_banks = {a.ID}; // the other one is gone
}

// In a book opened read-only a bank is not written: the bank dialog stays open and the book keeps
// the bank as it was. Picking a bank answers its id.
TEST_F(ReferenceDialogs, AReadOnlyBookKeepsTheBankAndPickingAnswersItsId)
{
    BANK_INFO info;
    info.Code = QStringLiteral("044525225");
    info.Name = QStringLiteral("Сбербанк");
    ASSERT_TRUE(info.DB_Create());
    m_banks.push_back(info.ID);
    extGetAppData()->m_dwMode |= 1;
    CBankItemDialog one;
    one.m_nID = info.ID;
    whileModal([&] {
        EXPECT_EQ(one.GetDlgItemText(1045), QStringLiteral("Сбербанк"));
        type(one, 1045, QStringLiteral("ПАО Сбербанк"));
        one.OnOK();
        EXPECT_TRUE(one.GetDlgItemWidget(1045)->isVisible()) << "still open";
        one.EndDialog(IDCANCEL);
    });
    EXPECT_EQ(one.DoModal(), IDCANCEL);
    EXPECT_EQ(m_messages, QStringList{AccessLoadString(IDS_ACCESS_DENIED)});
    BANK_INFO stored;
    stored.ID = info.ID;
    ASSERT_EQ(stored.DB_Load(), LoadResultLoaded);
    EXPECT_EQ(QString(stored.Name), QStringLiteral("Сбербанк"));

    long picked = 0;
    whileModal([&] {
        auto* dlg = modal<CBankDialog>();
        ASSERT_TRUE(dlg);
        EXPECT_FALSE(dlg->GetDlgItem(IDOK)->IsWindowEnabled()) << "nothing selected yet";
        reflist::SelectId(dlg->list(), info.ID);
        EXPECT_TRUE(dlg->GetDlgItem(IDOK)->IsWindowEnabled()) << "follows the selection";
        dlg->OnOK();
    });
    ASSERT_TRUE(CBankDialog::SelectBank(picked));
    EXPECT_EQ(picked, info.ID);
}

// A script's Browse of an agent's bank accounts offers those in use only, starts at the one it
// names, and answers the place of the one picked, also after the user moved it; without the right
// to the agent a move is refused and the order stays.
TEST_F(ReferenceDialogs, ScriptsBrowseAnAgentsAccountsInUse)
{
    long bank = 0;
    const long agent = supplierWithBank(bank);
    ASSERT_NE(agent, 0);
    auto* accounts = new CBankAccounts(agent);
    for (auto [number, active] : {std::pair{"40702810000000000001", false}, std::pair{"40702810000000000002", true},
                                  std::pair{"40702810000000000003", true}})
        ASSERT_TRUE(accounts->AddItem(QString::fromUtf8(number), QString(), bank, QString(), 0, 0, active));
    auto probe = std::make_unique<ScriptProbe>();
    probe->Add(QStringLiteral("Accs"), accounts->GetIDispatch(false));
    whileModal([&] {
        auto* dlg = modal<CSelectBankAccDialog>();
        ASSERT_TRUE(dlg);
        EXPECT_EQ(column(dlg->list(), 0), (QStringList{"40702810000000000002", "40702810000000000003"}));
        EXPECT_EQ(dlg->list()->selectedItems().value(0)->text(0), QStringLiteral("40702810000000000003"));
        EXPECT_EQ(dlg->list()->topLevelItem(0)->text(1), QStringLiteral("Сбербанк"));
        EXPECT_TRUE(ShowsPicture(dlg->list()->topLevelItem(0)->icon(0)));
        EXPECT_FALSE(dlg->GetDlgItem(33237)->IsWindowEnabled()) << "the last row cannot go down";
        picture(dlg->GetSafeHwnd(), QStringLiteral("bank_accounts"));
        dlg->OnMove(true);
        EXPECT_EQ(column(dlg->list(), 0), (QStringList{"40702810000000000003", "40702810000000000002"}));
        EXPECT_EQ(reflist::SelectedRow(dlg->list()), 0) << "the selection moves with the account";
        dlg->OnOK();
    });
    EXPECT_EQ(probe->Eval(QStringLiteral("Accs.Browse(3)")), "2");
    auto* reread = new CBankAccounts(agent);
    EXPECT_EQ(reread->At(1)->m_accountNo, QStringLiteral("40702810000000000003")) << "the order is the book's";
    reread->ExternalRelease();

    asUser();
    whileModal([&] {
        auto* dlg = modal<CSelectBankAccDialog>();
        ASSERT_TRUE(dlg);
        reflist::Select(dlg->list(), 1);
        dlg->OnMove(true);
        EXPECT_EQ(column(dlg->list(), 0), (QStringList{"40702810000000000003", "40702810000000000002"}));
        dlg->EndDialog(IDCANCEL);
    });
    EXPECT_EQ(probe->Eval(QStringLiteral("Accs.Browse()")), "0");
    EXPECT_EQ(m_messages, QStringList{AccessLoadString(IDS_ACCESS_DENIED)});
    probe.reset();
}

// Insert, F2 and Delete pressed in the list of an agent's accounts add, change and delete, as
// the buttons do.
TEST_F(ReferenceDialogs, TheAccountsListsKeysAddChangeAndDelete)
{
    long bank = 0;
    const long agent = supplierWithBank(bank);
    ASSERT_NE(agent, 0);
    auto* accounts = new CBankAccounts(agent);
    ASSERT_TRUE(accounts->AddItem(QStringLiteral("40702810000000000001"), QString(), bank, QString(), 0, 0, true));
    auto probe = std::make_unique<ScriptProbe>();
    probe->Add(QStringLiteral("Accs"), accounts->GetIDispatch(false));
    whileModal([&] {
        auto* dlg = modal<CSelectBankAccDialog>();
        ASSERT_TRUE(dlg);
        QTreeWidget* list = dlg->list();
        reflist::Select(list, 0);
        // Each key opens its dialog (the account's editor, cancelled) or asks its question.
        for (const Qt::Key key : {Qt::Key_Insert, Qt::Key_F2}) {
            list->setFocus();
            QTest::keyClick(list, key);
            bool editor = false;
            whileModal([&] {
                if (auto* open = modal<CExtraAccountDlg>()) {
                    editor = true;
                    open->EndDialog(IDCANCEL);
                }
            });
            EXPECT_TRUE(QTest::qWaitFor([&] { return editor; })) << key;
        }
        m_answers = {IDOK};
        QTest::keyClick(list, Qt::Key_Delete);
        EXPECT_TRUE(QTest::qWaitFor([&] { return list->topLevelItemCount() == 0; }));
        dlg->EndDialog(IDCANCEL);
    });
    probe->Eval(QStringLiteral("Accs.Browse()"));
    EXPECT_EQ(m_messages, QStringList{AfxLoadString(28222)});
    probe.reset();
}

TEST(SimpleCurrency, TheThirdFigureFollowsTheOtherTwo)
{
    const auto cy = [](double v) { return COleCurrency::FromDouble(v); };
    struct Case {
        long denom;
        bool reverse;
        double sum, amount, rate; // the two given and the one worked out, by what is asked
        char asked; // 'S', 'A' or 'R'
        double expected;
    } cases[] = {
        {100, false, 3000, 0, 30, 'A', 10000},
        {100, false, 0, 10000, 30, 'S', 3000},
        {100, false, 3000, 10000, 0, 'R', 30},
        {1, false, 100, 0, 0, 'R', 0}, // no amount: no rate
        {1, false, 100, 0, 0, 'A', 0}, // a quotient by a zero rate is 0
        {1, true, 0, 50, 0, 'R', 0}, // reversed, no sum: no rate
        {10, true, 0, 20, 4, 'S', 50}, // S = A x D / R
        {10, true, 50, 0, 4, 'A', 20}, // A = S x R / D
        {1, false, 0, 3, cy(0.3333).ToDouble(), 'S', 0.9999},
    };
    for (const Case& c : cases) {
        const SimpleCurrencyMath m{c.denom, c.reverse};
        const COleCurrency got = c.asked == 'S'   ? m.Sum(cy(c.amount), cy(c.rate))
                                 : c.asked == 'A' ? m.Amount(cy(c.sum), cy(c.rate))
                                                  : m.Rate(cy(c.sum), cy(c.amount));
        EXPECT_EQ(got.ToDouble(), c.expected) << c.asked << " denom " << c.denom << (c.reverse ? " reversed" : "");
    }
}

// The dialog: a currency typed by its short name brings its rate and the amount; the base
// currency typed changes nothing; a locked rate follows the sum; an emptied currency clears the
// amount and the rate.
TEST_F(ReferenceDialogs, TheSimpleCurrencyDialogWorksOutTheThirdFigure)
{
    COleDateTime today = COleDateTime::GetCurrentTime();
    COleCurrency rate = COleCurrency(90, 0);
    ASSERT_TRUE(CURRENCY_INFO::DB_SetRate(m_usd, m_kind, today, rate));
    CCurrencyHash::ReleaseAll();
    CSimpleCurrencyDialog::LockRate() = false;
    CSimpleCurrencyDialog dlg;
    dlg.m_sum = COleCurrency(900, 0);
    whileModal([&] {
        EXPECT_FALSE(dlg.GetDlgItem(11003)->IsWindowEnabled());
        type(dlg, 3054, QStringLiteral("руб"));
        dlg.TakeCurrencyText();
        EXPECT_EQ(dlg.m_nCurrencyID, 0) << "the base currency is not foreign";
        type(dlg, 3054, QStringLiteral("usd"));
        dlg.TakeCurrencyText();
        EXPECT_EQ(dlg.m_nCurrencyID, m_usd);
        EXPECT_EQ(dlg.m_rate, rate);
        EXPECT_EQ(dlg.m_amount, COleCurrency(10, 0));
        EXPECT_TRUE(dlg.GetDlgItem(11006)->IsWindowEnabled());
        EXPECT_EQ(dlg.GetDlgItemText(11065), QStringLiteral("руб. за 1 USD"));

        dlg.SetLockRate(true);
        EXPECT_FALSE(dlg.GetDlgItem(11006)->IsWindowEnabled());
        type(dlg, 11005, QStringLiteral("1000"));
        dlg.TakeSum();
        EXPECT_EQ(dlg.m_amount, COleCurrency(10, 0)) << "the amount stays";
        EXPECT_EQ(dlg.m_rate, COleCurrency(100, 0));
        // Text that is no amount is not taken for 0: the figures stay and the field shows its value.
        type(dlg, 11005, QStringLiteral("тысяча"));
        dlg.TakeSum();
        EXPECT_EQ(dlg.m_sum, COleCurrency(1000, 0));
        EXPECT_EQ(dlg.m_rate, COleCurrency(100, 0));
        EXPECT_EQ(dlg.GetDlgItemText(11005), extFormatSum(COleCurrency(1000, 0), false));
        picture(dlg.GetSafeHwnd(), QStringLiteral("simple_currency"));
        dlg.OnOK();
    });
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.m_sum, COleCurrency(1000, 0));

    CSimpleCurrencyDialog again;
    again.m_nCurrencyID = m_usd;
    again.m_sum = COleCurrency(500, 0);
    again.m_amount = COleCurrency(5, 0);
    whileModal([&] {
        EXPECT_EQ(again.m_rate, COleCurrency(100, 0)) << "worked out from sum and amount";
        EXPECT_TRUE(qobject_cast<QAbstractButton*>(again.GetDlgItemWidget(11040))->isChecked()) << "kept";
        type(again, 3054, QString());
        again.TakeCurrencyText();
        EXPECT_EQ(again.m_nCurrencyID, 0);
        EXPECT_EQ(again.m_amount, COleCurrency());
        EXPECT_FALSE(again.GetDlgItem(11003)->IsWindowEnabled());
        EXPECT_TRUE(again.GetDlgItemText(11006).isEmpty());
        again.EndDialog(IDCANCEL);
    });
    again.DoModal();
    CSimpleCurrencyDialog::LockRate() = false;
}

TEST_F(ReferenceDialogs, TheFrameOpensTheCurrenciesAndTheBanks)
{
    RegisterAccountObjects();
    for (UINT id : {UINT(ID_CURRENCIES_COMMAND), UINT(ID_BANKS_COMMAND)}) {
        const CShellCommand* command = extFindShellCommand(id);
        ASSERT_TRUE(command && command->run) << id;
        whileModal([] {
            QWidget* w = QApplication::activeModalWidget();
            ASSERT_TRUE(w);
            qobject_cast<QDialog*>(w)->reject();
        });
        command->run();
    }
}

// The frame's autonumbering command keeps the rules in place, driven by the list's keys: a new
// rule (Insert) written with its preview, an edit (F2) read back, a delete asked first; the same
// list picks a rule for SelectAutonum by a double click;
// a user without the database's right finds the command disabled.
TEST_F(ReferenceDialogs, AutonumberingRulesAreKeptFromTheFrame)
{
    RegisterAccountObjects();
    const CShellCommand* command = extFindShellCommand(ID_AUTONUMS_COMMAND);
    ASSERT_TRUE(command && command->run && command->update);
    const auto rowOf = [](CAutonumDlg* dlg, const QString& name) {
        const QStringList names = column(dlg->list(), 0);
        return int(names.indexOf(name));
    };
    long id = 0;
    QString preview, caption;
    whileModal([&] {
        auto* dlg = modal<CAutonumDlg>();
        ASSERT_TRUE(dlg);
        EXPECT_FALSE(visible(*dlg, IDOK)) << "the changes are written at once";
        EXPECT_EQ(dlg->GetDlgItemText(IDCANCEL), AfxLoadString(IDS_CLOSE));
        dlg->list()->clearSelection();
        EXPECT_FALSE(dlg->GetDlgItem(30111)->IsWindowEnabled());
        // The list has the focus as the dialog opens: Insert there makes a rule, F2 changes the
        // selected one.
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == dlg->list(); }))
            << "the focus begins in "
            << (QApplication::focusWidget() ? qPrintable(QApplication::focusWidget()->objectName()) : "nothing");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Insert);
        whileModal([&] {
            auto* item = modal<CAutonumItemDlg>();
            ASSERT_TRUE(item);
            caption = item->GetWindowText();
            type(*item, IDC_AUTONUM_PREFIX, QStringLiteral("INV-"));
            type(*item, IDC_AUTONUM_NUMBER, QStringLiteral("12"));
            type(*item, IDC_AUTONUM_SUFFIX, QStringLiteral("/A"));
            preview = item->GetDlgItemText(IDC_AUTONUM_PREVIEW);
            type(*item, IDC_AUTONUM_NAME, QStringLiteral("Счета на оплату"));
            picture(item->GetSafeHwnd(), QStringLiteral("autonum_item"));
            item->OnOK();
        });
        ASSERT_TRUE(QTest::qWaitFor([&] { return rowOf(dlg, QStringLiteral("Счета на оплату")) >= 0; }));
        const int row = rowOf(dlg, QStringLiteral("Счета на оплату"));
        EXPECT_EQ(reflist::SelectedRow(dlg->list()), row) << "the new rule is selected";
        EXPECT_EQ(dlg->list()->topLevelItem(row)->text(2), QStringLiteral("12"));
        id = reflist::Id(dlg->list()->topLevelItem(row));
        QTest::keyClick(dlg->list(), Qt::Key_F2);
        whileModal([&] {
            auto* item = modal<CAutonumItemDlg>();
            ASSERT_TRUE(item);
            EXPECT_EQ(item->GetDlgItemText(IDC_AUTONUM_PREFIX), QStringLiteral("INV-"));
            type(*item, IDC_AUTONUM_NUMBER, QStringLiteral("40"));
            item->OnOK();
        });
        EXPECT_TRUE(QTest::qWaitFor([&] { return dlg->list()->topLevelItem(row)->text(2) == QStringLiteral("40"); }));
        picture(dlg->GetSafeHwnd(), QStringLiteral("autonums"));
        dlg->EndDialog(IDCANCEL);
    });
    command->run();
    EXPECT_EQ(caption, QStringLiteral("Автонумерация [Новый]"));
    EXPECT_EQ(preview, QStringLiteral("INV-12/A"));
    FORM_AUTONUM_INFO stored;
    stored.ID = id;
    ASSERT_TRUE(stored.DB_Load());
    EXPECT_EQ(stored.Name.toQString(), QStringLiteral("Счета на оплату"));
    EXPECT_EQ(stored.Suffix.toQString(), QStringLiteral("/A"));
    EXPECT_EQ(stored.Number, 40);
    EXPECT_EQ(GetAutonumName(id), QStringLiteral("Счета на оплату")) << "the names are read anew";

    // Selection mode: a double click on a rule takes it.
    long chosen = 0;
    whileModal([&] {
        auto* dlg = modal<CAutonumDlg>();
        ASSERT_TRUE(dlg);
        EXPECT_TRUE(visible(*dlg, IDOK));
        QTreeWidget* list = dlg->list();
        QTreeWidgetItem* rule = list->topLevelItem(rowOf(dlg, QStringLiteral("Счета на оплату")));
        ASSERT_TRUE(rule);
        list->scrollToItem(rule);
        const QPoint at = list->visualItemRect(rule).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
    });
    ASSERT_TRUE(SelectAutonum(chosen));
    EXPECT_EQ(chosen, id);

    // The Delete key asks nothing without a selected rule, and asks first with one: Cancel keeps
    // the rule, OK removes it.
    whileModal([&] {
        auto* dlg = modal<CAutonumDlg>();
        ASSERT_TRUE(dlg);
        const auto pressDelete = [dlg] {
            QTest::keyClick(dlg->list(), Qt::Key_Delete);
            for (int i = 0; i < 5; ++i)
                QCoreApplication::processEvents();
        };
        const int rows = dlg->list()->topLevelItemCount();
        m_messages.clear();
        dlg->list()->clearSelection();
        pressDelete();
        EXPECT_TRUE(m_messages.isEmpty());
        EXPECT_EQ(dlg->list()->topLevelItemCount(), rows);
        reflist::Select(dlg->list(), rowOf(dlg, QStringLiteral("Счета на оплату")));
        m_answers = {IDCANCEL};
        pressDelete();
        EXPECT_EQ(m_messages.size(), 1) << "asked first";
        EXPECT_GE(rowOf(dlg, QStringLiteral("Счета на оплату")), 0);
        m_answers = {IDOK};
        pressDelete();
        EXPECT_LT(rowOf(dlg, QStringLiteral("Счета на оплату")), 0);
        dlg->EndDialog(IDCANCEL);
    });
    command->run();
    EXPECT_FALSE(stored.DB_Load()) << "deleted";

    CUpdateProbe update;
    command->update(&update);
    EXPECT_TRUE(update.enabled);
    asUser();
    command->update(&update);
    EXPECT_FALSE(update.enabled) << "the database's right 0x80 is needed";
}

} // namespace

// The tree's change of an agent's type: the dialog offers the four types, a new type is written
// and kept by the cached agent, the same type writes nothing; groups and the own company are
// not changed, and a user without the right to edit the agent is told so before any dialog.
TEST_F(ReferenceDialogs, AnAgentsTypeIsChangedFromTheTree)
{
    RegisterAccountObjects();
    const auto command = AreaTreeCommand(etAgent, ID_CHANGE_TYPE);
    ASSERT_TRUE(command);
    const auto change = [&](long id) { return command(id); };
    const long agent = SHORT_AGENT_INFO::DB_CreateNew(0, 1, QStringLiteral("Смена типа"), GUID_NULL);
    ASSERT_NE(agent, 0);
    const auto storedType = [&] {
        FULL_AGENT_INFO a;
        a.ID = agent;
        EXPECT_EQ(a.DB_Load(), LoadResultLoaded);
        return int(a.Type);
    };
    whileModal([&] {
        auto* dlg = modal<CAgentTypeDialog>();
        ASSERT_TRUE(dlg);
        auto* box = qobject_cast<QComboBox*>(dlg->GetDlgItemWidget(IDC_AGENT_TYPE));
        ASSERT_TRUE(box);
        QStringList names;
        for (int k = 0; k < box->count(); ++k)
            names << box->itemText(k);
        EXPECT_EQ(names, (QStringList{"Предприятие", "Подразделение", "Сотрудник", "Физическое лицо"}));
        EXPECT_EQ(box->currentIndex(), 0) << "the agent's own type";
        EXPECT_EQ(dlg->GetDlgItemText(-2), QStringLiteral("Смена типа"));
        // Each type shows its own picture: an enterprise is no person, a department no one man.
        std::vector<QImage> pictures;
        for (int k = 0; k < box->count(); ++k) {
            pictures.push_back(box->itemIcon(k).pixmap(16, 16).toImage());
            EXPECT_FALSE(pictures.back().isNull()) << k;
            for (int j = 0; j < k; ++j)
                EXPECT_NE(pictures[size_t(j)], pictures.back())
                    << box->itemText(j).toStdString() << " and " << box->itemText(k).toStdString();
        }
        picture(dlg->GetSafeHwnd(), QStringLiteral("agent_type"));
        box->setCurrentIndex(2);
        dlg->OnOK();
    });
    EXPECT_TRUE(change(agent));
    EXPECT_EQ(storedType(), 3);
    EXPECT_EQ(CElementRegistry::GetAgentNode(agent)->m_type, 3) << "the cached agent follows";
    whileModal([&] { modal<CAgentTypeDialog>()->OnOK(); });
    EXPECT_FALSE(change(agent)) << "the same type again";
    whileModal([&] { modal<CAgentTypeDialog>()->EndDialog(IDCANCEL); });
    EXPECT_FALSE(change(agent));
    EXPECT_EQ(storedType(), 3);
    EXPECT_TRUE(m_messages.isEmpty()) << m_messages.join('|').toStdString();

    // No dialog opens for these: a group, the own company, a user without the right.
    const long group = SHORT_AGENT_INFO::DB_CreateNew(0, 0, QStringLiteral("Группа"), GUID_NULL);
    const long own = SHORT_AGENT_INFO::DB_CreateNew(0, 5, QStringLiteral("Своя"), GUID_NULL);
    EXPECT_FALSE(change(group));
    EXPECT_FALSE(change(own));
    asUser();
    EXPECT_FALSE(change(agent));
    EXPECT_EQ(m_messages, (QStringList{AfxLoadString(IDS_OWN_COMPANY_TYPE), AccessLoadString(IDS_ACCESS_DENIED)}));
    EXPECT_EQ(storedType(), 3);
}

// Scripts reach an agent's bank accounts through the agent, the same collection each time,
// read again after a window changed them; and an entity's fixed-asset card.
TEST_F(ReferenceDialogs, ScriptsReadAnAgentsBankAccountsAndAnAssetCard)
{
    RegisterAccountObjects();
    const long agent = SHORT_AGENT_INFO::DB_CreateNew(0, 1, QStringLiteral("Счета агента"), GUID_NULL);
    BANK_INFO bank;
    bank.Code = QStringLiteral("044525999");
    bank.Name = QStringLiteral("Тестбанк");
    ASSERT_TRUE(bank.DB_Create());
    m_banks.push_back(bank.ID);
    auto* accounts = new CBankAccounts(agent);
    ASSERT_TRUE(accounts->AddItem(QStringLiteral("40702810000000000011"), QString(), bank.ID, QString(), 0, 0, true));
    accounts->ExternalRelease();
    auto probe = std::make_unique<ScriptProbe>();
    probe->Add(QStringLiteral("A"), CElementRegistry::GetAgentDisp(agent));
    EXPECT_EQ(probe->Eval(QStringLiteral("A.BankAccounts.Count & \" \" & A.BankAccounts(1).AccountNo & \" \" & "
                                         "(A.BankAccounts Is A.BankAccounts)")),
              "1 40702810000000000011 True");
    accounts = new CBankAccounts(agent);
    ASSERT_TRUE(accounts->AddItem(QStringLiteral("40702810000000000012"), QString(), bank.ID, QString(), 0, 0, true));
    accounts->ExternalRelease();
    EXPECT_EQ(probe->Eval(QStringLiteral("A.BankAccounts.Count")), "2") << "another list's new account reaches it";
    ReleaseAgentBankAccounts(agent);
    EXPECT_EQ(probe->Eval(QStringLiteral("A.BankAccounts.Count")), "2");

    // The card of an asset without one reads empty; another kind of item has none.
    const long machine = SHORT_ENTITY_INFO::DB_CreateNew(0, 1010, QStringLiteral("Станок"), GUID_NULL);
    const long flour = SHORT_ENTITY_INFO::DB_CreateNew(0, 1004, QStringLiteral("Мука"), GUID_NULL);
    probe->Add(QStringLiteral("M"), CElementRegistry::GetEntityDisp(machine));
    probe->Add(QStringLiteral("F"), CElementRegistry::GetEntityDisp(flour));
    EXPECT_EQ(probe->Eval(
                  QStringLiteral("(F.Asset Is Nothing) & \" [\" & M.Asset.Code & \"] \" & M.Asset.UsefulLife & \" \" & "
                                 "CDbl(M.Asset.DateIn) & \" \" & M.Asset.TypeName & \" \" & (M.Asset Is M.Asset)")),
              "True [] 0 0 Asset True");
    // The same value marks nothing and Save writes nothing; a change is written, and the card
    // stays marked after the write.
    ASSERT_EQ(probe->Run(QStringLiteral("Set C = M.Asset : C.Code = \"\" : C.DateIn = CDate(0)")), "");
    EXPECT_EQ(probe->Eval(QStringLiteral("C.Modified & \" \" & C.Save")), "False True");
    ASSERT_EQ(probe->Run(QStringLiteral("C.Code = \"ОС-17\" : C.UsefulLife = 60 : C.DateIn = DateSerial(2024, 5, 2)")),
              "");
    EXPECT_EQ(probe->Eval(QStringLiteral("C.Modified & \" \" & C.Save & \" \" & C.Modified")), "True True True");
    ASSET_INFO card;
    card.EntID = machine;
    ASSERT_EQ(card.DB_Load(), LoadResultLoaded);
    EXPECT_EQ(card.Code.toQString(), QStringLiteral("ОС-17"));
    EXPECT_EQ(COleCurrency(card.UsefulLife).m_cur.int64, 600000);
    EXPECT_EQ(COleDateTime(card.DateIn), COleDateTime(2024, 5, 2, 0, 0, 0));
    ASSERT_EQ(probe->Run(QStringLiteral("C.Code = \"x\" : C.Reload")), "");
    EXPECT_EQ(probe->Eval(QStringLiteral("C.Code & \" \" & C.Modified")), "ОС-17 False");
    probe.reset();
    EXPECT_TRUE(m_messages.isEmpty()) << m_messages.join('|').toStdString();
}

// The choice of several accounts: the codes given are shown chosen, an account is chosen only
// once, removing drops it, and OK gives the codes in their order.
TEST_F(ReferenceDialogs, SeveralAccountsAreChosenOnceEach)
{
    const QString code = QStringLiteral("ПС%1").arg(QDateTime::currentMSecsSinceEpoch() % 1000000);
    const long plan = SHORT_ACCOUNT_INFO::DB_CreateNewPlan(code, QStringLiteral("План для выбора"), GUID_NULL);
    ASSERT_NE(plan, 0);
    std::vector<long> ids;
    // A debit, a credit and an off-balance account, each with its image.
    const std::pair<const char*, short> accounts[] = {{"50", 0}, {"51", 1}, {"52", 3}};
    for (auto [c, type] : accounts) {
        long planOut = 0;
        QString planText;
        ids.push_back(SHORT_ACCOUNT_INFO::DB_CreateNew(plan, type, QString::fromLatin1(c), QStringLiteral("Счет ") + c,
                                                       planOut, planText, GUID_NULL));
        ASSERT_NE(ids.back(), 0);
    }
    QString text = QStringLiteral(" 51 ,50");
    whileModal([&] {
        auto* dlg = modal<CSelectAccountsDlg>();
        ASSERT_TRUE(dlg);
        EXPECT_EQ(column(dlg->chosen(), 0), (QStringList{"51 Счет 51", "50 Счет 50"}));
        QTreeWidgetItem* root = dlg->chart()->topLevelItem(0);
        ASSERT_EQ(root->childCount(), 3);
        const auto image = [](int index) {
            return extGetAppData()->GetTreeImageList().ExtractIcon(index).pixmap(16).toImage();
        };
        for (auto [k, index] : {std::pair{0, 30}, std::pair{1, 31}, std::pair{2, 34}})
            EXPECT_EQ(root->child(k)->icon(0).pixmap(16).toImage(), image(index)) << k;
        EXPECT_EQ(dlg->chosen()->topLevelItem(0)->icon(0).pixmap(16).toImage(), image(31));
        dlg->chart()->setCurrentItem(root->child(0)); // 50, chosen already
        dlg->OnAdd();
        EXPECT_EQ(dlg->chosen()->topLevelItemCount(), 2) << "no second item";
        EXPECT_EQ(dlg->chosen()->currentItem()->text(0), QStringLiteral("50 Счет 50")) << "the selection stays";
        dlg->chart()->setCurrentItem(root->child(2));
        dlg->OnAdd();
        dlg->chart()->setCurrentItem(root);
        dlg->OnAdd();
        EXPECT_EQ(dlg->chosen()->topLevelItemCount(), 3) << "the chart itself is no account";
        root->setExpanded(false);
        QApplication::processEvents();
        EXPECT_TRUE(root->isExpanded()) << "the chart stays open";
        picture(dlg->GetSafeHwnd(), QStringLiteral("select_accounts"));
        dlg->chosen()->setCurrentItem(dlg->chosen()->topLevelItem(0));
        dlg->OnRemove();
        dlg->OnOK();
    });
    ASSERT_TRUE(SelectAccountList(plan, text));
    EXPECT_EQ(text, QStringLiteral("50,52"));
    whileModal([&] { modal<CSelectAccountsDlg>()->EndDialog(IDCANCEL); });
    EXPECT_FALSE(SelectAccountList(plan, text));
    EXPECT_EQ(text, QStringLiteral("50,52"));
}

// The account-list service that other libraries reach through the main window: ids become
// codes and codes ids, codes are checked, ids sorted by code, and the chart of one id found.
TEST_F(ReferenceDialogs, AccountListsAreConvertedThroughTheMainWindow)
{
    RegisterAccountObjects();
    const QString tag = QStringLiteral("Л%1").arg(QDateTime::currentMSecsSinceEpoch() % 100000);
    const long plan = SHORT_ACCOUNT_INFO::DB_CreateNewPlan(tag, QStringLiteral("План списков"), GUID_NULL);
    ASSERT_NE(plan, 0);
    std::map<QString, long> id; // by code
    for (const QString& code : {tag + QStringLiteral("A"), tag + QStringLiteral("b"), tag + QStringLiteral("C")}) {
        long planOut = 0;
        QString planText;
        id[code] = SHORT_ACCOUNT_INFO::DB_CreateNew(plan, 0, code, code, planOut, planText, GUID_NULL);
        ASSERT_NE(id[code], 0);
    }
    CAccountHash::Invalidate();
    const QString a = tag + QStringLiteral("A"), b = tag + QStringLiteral("b"), c = tag + QStringLiteral("C");
    CMainFrame* frame = extGetMainFrame();
    ASSERT_TRUE(frame);
    const auto send = [&](WPARAM wParam, ACCOUNT_LIST& list) {
        return frame->SendMessage(WM_ZEM_ACCOUNTLIST, wParam, reinterpret_cast<LPARAM>(&list));
    };

    struct Case {
        const char* what;
        WPARAM wParam;
        ACCOUNT_LIST in;
        LRESULT result;
        QString text;
        std::vector<long> ids;
        long plan;
    };
    const QString ids = QStringLiteral("%1;0;x; %2").arg(id[c]).arg(id[a]);
    const Case cases[] = {
        {"ids to codes, 0 and words dropped", 12, {0, ids, {}}, 1, c + QLatin1Char(',') + a, {}, 0},
        {"only the low word counts", 0x50000 | 12, {0, QString::number(id[b]), {}}, 1, b, {}, 0},
        {"codes to ids of the chart",
         13,
         {plan, QStringLiteral(" %1 ,nothing,%2").arg(b, a), {7}},
         1,
         QString(),
         {7, id[b], id[a]},
         plan},
        {"no chart: a code of any chart", 13, {0, c, {}}, 1, QString(), {id[c]}, 0},
        {"another chart refuses the code", 13, {plan + 100000, c, {}}, 1, QString(), {}, plan + 100000},
        {"an empty text is valid", 14, {0, QString(), {}}, 1, QString(), {}, 0},
        {"every code known", 14, {0, QStringLiteral("%1, %2").arg(a, c), {}}, 1, QStringLiteral("%1, %2").arg(a, c), {}, 0},
        {"one code unknown", 14, {0, a + QStringLiteral(",nothing"), {}}, 0, a + QStringLiteral(",nothing"), {}, 0},
        {"ids sorted by code without case", 16, {0, QString(), {id[c], id[b], id[a]}}, 1, QString(), {id[a], id[b], id[c]}, 0},
        {"the chart of one id", 17, {0, QString(), {id[b]}}, 1, QString(), {id[b]}, plan},
        {"two ids: no chart", 17, {5, QString(), {id[a], id[b]}}, 0, QString(), {id[a], id[b]}, 5},
        {"an operation past 5", 18, {5, a, {}}, 0, a, {}, 5},
    };
    for (const Case& k : cases) {
        ACCOUNT_LIST list = k.in;
        EXPECT_EQ(send(k.wParam, list), k.result) << k.what;
        EXPECT_EQ(list.Text, k.text) << k.what;
        EXPECT_EQ(list.IDs, k.ids) << k.what;
        EXPECT_EQ(list.PlanID, k.plan) << k.what;
    }

    // The dialog: OK gives the codes chosen, Cancel leaves the list.
    ACCOUNT_LIST list{plan, a, {}};
    whileModal([&] { modal<CSelectAccountsDlg>()->OnOK(); });
    EXPECT_EQ(send(15, list), 1);
    EXPECT_EQ(list.Text, a);
    whileModal([&] { modal<CSelectAccountsDlg>()->EndDialog(IDCANCEL); });
    EXPECT_EQ(send(15, list), 0);
    EXPECT_TRUE(m_messages.isEmpty()) << m_messages.join('|').toStdString();
}

// A bank account's ledger account: chosen in the element selector over the default chart, or
// typed by its code; a code no account bears keeps the account chosen before.
TEST_F(ReferenceDialogs, ABankAccountsLedgerAccountIsChosenOrTyped)
{
    const long plan =
        SHORT_ACCOUNT_INFO::DB_CreateNewPlan(QStringLiteral("ПБ%1").arg(QDateTime::currentMSecsSinceEpoch() % 1000000),
                                             QStringLiteral("План банка"), GUID_NULL);
    long planOut = 0;
    QString planText;
    const long settlement = SHORT_ACCOUNT_INFO::DB_CreateNew(plan, 0, QStringLiteral("5199"),
                                                             QStringLiteral("Расчетный"), planOut, planText, GUID_NULL);
    ASSERT_NE(settlement, 0);
    SELECTOR_PARAMS asked;
    long askedKind = -1;
    auto& select = extRegisterArea<CDocumentFactories>().selectElement;
    const auto kept = select;
    select = [&](SELECTOR_PARAMS& request, long kind) {
        asked = request;
        askedKind = kind;
        request.SelectedID = settlement;
        return true;
    };
    CExtraAccountDlg dlg;
    dlg.m_strAccountNo = QStringLiteral("40702810000000000099");
    whileModal([&] {
        dlg.OnLedgerDots();
        EXPECT_EQ(askedKind, etAccount);
        EXPECT_TRUE(asked.Flags & 2) << "groups of accounts too";
        EXPECT_EQ(dlg.m_nAccID, settlement);
        EXPECT_EQ(dlg.GetDlgItemText(11095), QStringLiteral("5199 Расчетный"));
        dlg.FindLedgerAccount(QStringLiteral("нет-такого"));
        EXPECT_EQ(dlg.m_nAccID, settlement) << "kept";
        dlg.FindLedgerAccount(QString());
        EXPECT_EQ(dlg.m_nAccID, 0);
        EXPECT_EQ(dlg.GetDlgItemText(11095), QString());
        dlg.FindLedgerAccount(QStringLiteral("5199"));
        EXPECT_EQ(dlg.m_nAccID, settlement);
        dlg.EndDialog(IDCANCEL);
    });
    dlg.DoModal();
    select = kept;
    EXPECT_EQ(m_messages, QStringList{QStringLiteral("Счет не найден")});
}
