// What every procedure declares it needs, checked where it runs: a user without the right is
// refused by the book whatever the client does, on both engines, with an ordinary logon name.

#include "database/access/userrights.h"
#include "database/error.h"
#include "database/registry.h"
#include "database/tests/engine_param.h"

#include <QRandomGenerator>
#include <functional>
#include <set>
#include <cstring>

using namespace zdb;

namespace procedure_rights_test {

const QString kDenied = QStringLiteral("Доступ запрещен!");
constexpr double kDay = 46096; // 15.03.2026

Call run(Connection& conn, const char* name, QVariantList args = {})
{
    return zdbtest::callProcedure(conn, name, std::move(args));
}

// The refusal's text, or an empty string when the call went through (or failed otherwise).
QString refusal(Connection& conn, const char* name, QVariantList args)
{
    try {
        if (!conn.begin())
            throw std::runtime_error("no transaction");
        run(conn, name, std::move(args));
        conn.rollback();
    } catch (const Error& e) {
        conn.rollback();
        return e.kind() == Error::Kind::Refused ? e.text() : QString();
    }
    return {};
}

// The header of a document save: (id, date, ... folder of a new one (24), ... state (27)).
QVariantList header(int id, double date, int folder, int state)
{
    QVariantList args(30);
    args[0] = id;
    args[1] = date;
    args[2] = qlonglong(10000);
    args[6] = 2;
    args[23] = folder;
    args[26] = state ? QVariant(state) : QVariant();
    return args;
}

TEST(ProcedureNeeds, EveryProcedureDeclaresWhatItNeeds)
{
    QStringList undeclared;
    for (const Procedure* p : allProcedures())
        if (!p->needs.declared())
            undeclared << QString::fromLatin1(p->name);
    EXPECT_TRUE(undeclared.isEmpty()) << qPrintable(undeclared.join(u' '));
}

// The catalogue finds a procedure by its name: a second registration would hide the first one's
// declaration.
TEST(ProcedureNeeds, EveryProcedureIsRegisteredOnce)
{
    QStringList seen, twice;
    for (const Procedure* p : allProcedures()) {
        const QString name = QString::fromLatin1(p->name).toLower();
        if (seen.contains(name))
            twice << name;
        seen << name;
    }
    EXPECT_TRUE(twice.isEmpty()) << qPrintable(twice.join(u' '));
}

class ProcedureRightsTest : public zdbtest::EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        if (IsSkipped())
            return;
        // Ordinary names (no leading "_"), unique on the shared server.
        const quint32 tag = QRandomGenerator::global()->generate() % 1000000;
        adminName_ = QStringLiteral("zadm%1").arg(tag);
        userName_ = QStringLiteral("clerk%1").arg(tag);
        if (GetParam() == Engine::SQLite) {
            // The first user of a single-file book administers it.
            run(*conn_, "bp_user_create", {adminName_, "7315"});
            admin_ = logon(adminName_);
        } else {
            admin_ = std::move(conn_);
        }
        run(*admin_, "bp_user_create", {userName_, "7315"});
        user_ = logon(userName_);
        ASSERT_FALSE(user_->dialect().isAdmin(*user_));

        // A folder with a document in a state, and one transaction of it.
        folder_ = run(*admin_, "bp_folder_createnew", {"Касса", 0, 0, QVariant()}).returnValue().value_or(0);
        {
            Call c = run(*admin_, "bp_state_update", {0, "Проведён", "П", 1});
            ASSERT_TRUE(c.results().at(0).next());
            state_ = int(c.results().at(0).integer(0));
        }
        op_ = run(*admin_, "bp_operation_update", header(0, kDay, folder_, state_)).returnValue().value_or(0);
        QVariantList t(24);
        t[0] = 0;
        t[1] = op_;
        t[10] = qlonglong(10000);
        transaction_ = run(*admin_, "bp_trans_update", t).returnValue().value_or(0);
        ASSERT_NE(op_, 0);
        ASSERT_NE(transaction_, 0);
    }
    void TearDown() override
    {
        user_.reset();
        admin_.reset();
        conn_.reset();
        EngineTest::TearDown();
    }

    std::unique_ptr<Connection> logon(const QString& name) { return db_->connectAs(name, QStringLiteral("7315")); }

    // Arguments of each kind that pass the runner's check; those that name what the procedure
    // needs a right on name the document, its transaction, or an element that exists.
    QVariantList argumentsFor(const Procedure& p) const
    {
        QVariantList args;
        for (const char* k = p.args; *k; ++k) {
            switch (*k) {
            case 'i': args << 1; break;
            case 'n':
            case 'd': args << kDay; break;
            case 'm': args << qlonglong(10000); break;
            case 't': args << QStringLiteral("x"); break;
            default: args << QVariant();
            }
        }
        const Needs& n = p.needs;
        if (n.who == Needs::Who::Document)
            args[n.arg] = op_;
        else if (n.who == Needs::Who::Row)
            args[n.arg] = transaction_;
        else if (n.who == Needs::Who::Element && n.arg >= 0)
            args[n.arg] = n.kind == 0 ? folder_ : 1;
        return args;
    }

    void grant(int kind, int id, int word) { run(*admin_, "bp_acl_setflag", {userName_, kind, id, word, 0}); }

    QString adminName_, userName_;
    std::unique_ptr<Connection> admin_, user_;
    int folder_ = 0, state_ = 0, op_ = 0, transaction_ = 0;
};
ZDB_BOTH_ENGINES(ProcedureRightsTest);

// Every procedure that asks for more than a logon refuses a user who holds no right at all, with
// the message the windows show, before it changes anything.
TEST_P(ProcedureRightsTest, AUserWithoutTheDeclaredRightIsRefusedByEveryProcedure)
{
    int asked = 0;
    for (const Procedure* p : allProcedures()) {
        if (p->needs.who == Needs::Who::Anyone)
            continue;
        ++asked;
        EXPECT_EQ(refusal(*user_, p->name, argumentsFor(*p)), kDenied) << p->name;
    }
    EXPECT_GT(asked, 100);
    // Nothing of it reached the book: the document is as it was.
    Call c = run(*admin_, "bp_operation_load", {op_});
    ASSERT_TRUE(c.results().at(0).next());
}

// A user who works read-only (restriction bit 2) is refused every procedure that changes the book,
// even those open to every user.
TEST_P(ProcedureRightsTest, AReadOnlyUserIsRefusedEveryChange)
{
    run(*admin_, "bp_right_mask", {userName_, 2, -5});
    for (const Procedure* p : allProcedures()) {
        if (p->needs.writes) {
            EXPECT_EQ(refusal(*user_, p->name, argumentsFor(*p)), kDenied) << p->name;
        }
    }
    EXPECT_EQ(refusal(*user_, "bp_sys_load", {}), QString());
}

// Rights given to a group reach its members; a restriction binds the user through any holder the
// user is, a group as well as the user's own name, and no one else; an administrator's
// restriction is read too.
TEST_P(ProcedureRightsTest, GroupsAndRestrictionsReachTheirMembersOnly)
{
    const QString group = userName_ + QStringLiteral("g"), other = userName_ + QStringLiteral("o");
    run(*admin_, "sp_addrole", {group});
    run(*admin_, "bp_user_create", {other, "7315"});
    run(*admin_, "bp_acl_setflag", {group, 0, folder_, 0x2000 | 0x1, 0});
    run(*admin_, "bp_state_flag", {2, state_, group, 2});
    const QVariantList save = header(op_, kDay, 0, state_);
    EXPECT_EQ(refusal(*user_, "bp_operation_update", save), kDenied);
    run(*admin_, "bp_user_include", {userName_, group});
    EXPECT_EQ(refusal(*user_, "bp_operation_update", save), QString());
    const struct {
        QString holder;
        bool refused;
    } cases[] = {{other, false}, {group, true}, {userName_, true}};
    for (const auto& c : cases) {
        run(*admin_, "bp_right_mask", {c.holder, 2, -5});
        EXPECT_EQ(refusal(*user_, "bp_operation_update", save), c.refused ? kDenied : QString())
            << c.holder.toStdString();
        run(*admin_, "bp_right_mask", {c.holder, 0, -5});
    }
    run(*admin_, "bp_right_mask", {admin_->user(), 0x40, -5});
    std::optional<UserRights> local;
    EXPECT_EQ(userRights(*admin_, local).restriction, 0x40u);
}

TEST_P(ProcedureRightsTest, TheClosedPeriodAndTheBooksSettingsAreTheAdministrators)
{
    EXPECT_EQ(refusal(*user_, "bp_sys_setperiod", {kDay + 10, QVariant()}), kDenied);
    run(*admin_, "bp_sys_setperiod", {kDay + 10, QVariant()});
    // A save dated in the closed period is refused to everyone, the administrator too.
    const QString closed = refusal(*admin_, "bp_operation_update", header(0, kDay, folder_, 0));
    EXPECT_TRUE(closed.contains(QStringLiteral("open period"))) << qPrintable(closed);
    EXPECT_EQ(refusal(*admin_, "bp_operation_update", header(0, kDay + 11, folder_, 0)), QString());
}

TEST_P(ProcedureRightsTest, NumberingNeedsItsRightOfTheReferenceArea)
{
    const QVariantList rule{0, "Кассовые ордера", "КО-", "", 1};
    EXPECT_EQ(refusal(*user_, "bp_autonum_update", rule), kDenied);
    grant(11, 2, 0x80);
    EXPECT_EQ(refusal(*user_, "bp_autonum_update", rule), QString());
    grant(11, 2, 0x800000); // a deny of the same bit wins
    EXPECT_EQ(refusal(*user_, "bp_autonum_update", rule), kDenied);

    // A number goes only to a writer of a folder whose form the rule numbers.
    const int id = run(*admin_, "bp_autonum_update", rule).returnValue().value_or(0);
    ASSERT_NE(id, 0);
    EXPECT_EQ(refusal(*user_, "bp_operation_autonum", {id}), kDenied);
    EXPECT_EQ(refusal(*admin_, "bp_operation_autonum", {id}), QString());
    admin_
        ->scriptStatement(QStringLiteral("INSERT INTO forms (form_type, form_name, autonum_id, folder_id) "
                                         "VALUES (0, 'Ордер', ?, ?)"))
        .run({id, folder_});
    EXPECT_EQ(refusal(*user_, "bp_operation_autonum", {id}), kDenied); // she may not write there yet
    grant(0, folder_, 0x1000);
    EXPECT_EQ(refusal(*user_, "bp_operation_autonum", {id}), QString());
}

// A document is saved with the right of its folder and of its state; one right short is refused.
TEST_P(ProcedureRightsTest, ADocumentSaveNeedsItsFolderAndStateRights)
{
    const QVariantList save = header(op_, kDay, 0, state_);
    EXPECT_EQ(refusal(*user_, "bp_operation_update", save), kDenied);
    // Every transaction a deletion names is asked for, not only the first.
    EXPECT_EQ(refusal(*user_, "bp_trans_delete7", {0, transaction_, 0, 0, 0, 0, 0}), kDenied);
    grant(0, folder_, 0x2000 | 0x1);
    EXPECT_EQ(refusal(*user_, "bp_operation_update", save), kDenied); // the state's right is missing
    run(*admin_, "bp_state_flag", {2, state_, userName_, 2});
    EXPECT_EQ(refusal(*user_, "bp_operation_update", save), QString());
    // A new document needs the right to create in its folder.
    EXPECT_EQ(refusal(*user_, "bp_operation_update", header(0, kDay, folder_, 0)), kDenied);
    grant(0, folder_, 0x2000 | 0x1000 | 0x1);
    EXPECT_EQ(refusal(*user_, "bp_operation_update", header(0, kDay, folder_, 0)), QString());
    // A right on the parent folder reaches the folders below it.
    const int child = run(*admin_, "bp_folder_createnew", {"Банк", 0, folder_, QVariant()}).returnValue().value_or(0);
    EXPECT_EQ(refusal(*user_, "bp_folder_rename", {child, "Банк 2"}), kDenied);
    grant(0, folder_, 0x2000 | 0x1000 | 0x4 | 0x1);
    EXPECT_EQ(refusal(*user_, "bp_folder_rename", {child, "Банк 2"}), QString());
}

// A document in a state goes on only to the states the user was given as its next ones; the
// administrator takes it anywhere.
TEST_P(ProcedureRightsTest, AStateChangesOnlyToTheNextStatesTheUserWasGiven)
{
    grant(0, folder_, 0x2000 | 0x1);
    run(*admin_, "bp_state_flag", {2, state_, userName_, 2});
    Call made = run(*admin_, "bp_state_update", {0, "Отменён", "О", 2});
    ASSERT_TRUE(made.results().at(0).next());
    const int next = int(made.results().at(0).integer(0));
    EXPECT_EQ(refusal(*user_, "bp_operation_update", header(op_, kDay, 0, state_)), QString()); // no walk
    EXPECT_EQ(refusal(*user_, "bp_operation_update", header(op_, kDay, 0, next)), kDenied);
    EXPECT_EQ(refusal(*user_, "bp_operation_update", header(op_, kDay, 0, 0)), kDenied);
    run(*admin_, "bp_state_flag", {5, state_, userName_, next});
    EXPECT_EQ(refusal(*user_, "bp_operation_update", header(op_, kDay, 0, next)), QString());
    EXPECT_EQ(refusal(*user_, "bp_operation_update", header(op_, kDay, 0, 0)), kDenied);
    EXPECT_EQ(refusal(*admin_, "bp_operation_update", header(op_, kDay, 0, 0)), QString());
}

TEST_P(ProcedureRightsTest, AFolderTheUserMayNotSeeIsNotListed)
{
    const QVariantList list{0, folder_, kDay - 10, kDay + 10, 1, 1, 0, 0};
    EXPECT_EQ(refusal(*user_, "bp_folder_load", {folder_}), kDenied);
    EXPECT_EQ(refusal(*user_, "bp_doclist_load", list), kDenied);
    grant(0, 0, 0x1); // every folder visible ...
    EXPECT_EQ(refusal(*user_, "bp_doclist_load", list), QString());
    grant(0, folder_, 0x10000); // ... but this one
    EXPECT_EQ(refusal(*user_, "bp_folder_load", {folder_}), kDenied);
    EXPECT_EQ(refusal(*user_, "bp_doclist_load", list), kDenied);
    // The administrator sees every folder.
    EXPECT_EQ(refusal(*admin_, "bp_doclist_load", list), QString());
}

// The journal, the document lists and the nested templates answer each user with what the user's
// access lists and document states let them see; the administrator sees everything.
TEST_P(ProcedureRightsTest, ListsLeaveOutWhatAccessListsAndStatesHide)
{
    const int hidden = run(*admin_, "bp_folder_createnew", {"Сейф", 0, 0, QVariant()}).returnValue().value_or(0);
    const int plain = run(*admin_, "bp_operation_update", header(0, kDay, folder_, 0)).returnValue().value_or(0);
    const int inHidden = run(*admin_, "bp_operation_update", header(0, kDay, hidden, 0)).returnValue().value_or(0);
    ASSERT_NE(plain, 0);
    ASSERT_NE(inHidden, 0);
    for (int op : {plain, inHidden}) { // the lists by the transactions' dates need one each
        QVariantList t(24);
        t[0] = 0;
        t[1] = op;
        t[10] = qlonglong(10000);
        run(*admin_, "bp_trans_update", t);
    }
    grant(0, 0, 0x1); // every folder visible ...
    grant(0, hidden, 0x10000); // ... but this one

    auto ids = [&](Connection& conn, const char* name, const QVariantList& args) {
        Call c = run(conn, name, args);
        std::set<int> out;
        while (c.results().at(0).next())
            out.insert(int(c.results().at(0).integer(0)));
        return out;
    };
    // The lists of every document of the period, and the view of those made without a template.
    const QVariantList journal{-1, 0, kDay - 10, kDay + 10, 0};
    const QVariantList docs{-1, 0, kDay - 10, kDay + 10, 1, 0, 0, 0};
    const std::pair<const char*, QVariantList> lists[] = {{"bp_journal_load", journal},
                                                          {"bp_journal_load2", journal},
                                                          {"bp_doclist_load", docs},
                                                          {"bp_doclist_load2", docs},
                                                          {"bp_journal_load2", {30, 0, kDay - 10, kDay + 10, 0}}};
    for (const auto& [name, args] : lists) {
        // The document in a state that gives her no view right stays out, as does the hidden folder's.
        EXPECT_EQ(ids(*user_, name, args), (std::set<int>{plain})) << name;
        EXPECT_EQ(ids(*admin_, name, args), (std::set<int>{op_, plain, inHidden})) << name;
    }
    run(*admin_, "bp_state_flag", {2, state_, userName_, 1});
    for (const auto& [name, args] : lists)
        EXPECT_EQ(ids(*user_, name, args), (std::set<int>{op_, plain})) << name;

    // A template that her access list hides is not among a group's nested ones.
    auto make = [&](const char* name, int type, int parent) {
        return run(*admin_, "bp_template_createnew", {name, type, parent, QVariant()}).returnValue().value_or(0);
    };
    const int group = make("Банк", 0, 0);
    const int shown = make("Приход", 1, group), secret = make("Расход", 1, group);
    grant(6, 0, 0x1);
    grant(6, secret, 0x10000);
    EXPECT_EQ(ids(*user_, "bp_template_nested", {group}), (std::set<int>{shown}));
    EXPECT_EQ(ids(*admin_, "bp_template_nested", {group}), (std::set<int>{shown, secret}));
}

// The reading procedures answer with what the user may see: a hidden folder's documents are not
// loaded, listed or reported, nor is the folder's name; a document in a state that gives her no
// view right is not loaded either. The administrator reads everything.
TEST_P(ProcedureRightsTest, ReadsKeepToTheUsersAccessList)
{
    const int hidden = run(*admin_, "bp_folder_createnew", {"Сейф", 0, 0, QVariant()}).returnValue().value_or(0);
    const int plain = run(*admin_, "bp_operation_update", header(0, kDay, folder_, 0)).returnValue().value_or(0);
    const int inHidden = run(*admin_, "bp_operation_update", header(0, kDay, hidden, 0)).returnValue().value_or(0);
    auto firstInt = [](Call&& c) {
        if (c.returnValue())
            return *c.returnValue();
        ResultSet& rs = c.results().at(0);
        return rs.next() ? int(rs.integer(0)) : 0;
    };
    const int chart = firstInt(run(*admin_, "bp_accplan_createnew", {"П", "План", QVariant()}));
    const int cash = firstInt(run(*admin_, "bp_account_createnew", {"50", "Касса", 1, chart, QVariant()}));
    const int sales = firstInt(run(*admin_, "bp_account_createnew", {"70", "Продажи", 1, chart, QVariant()}));
    int hiddenRow = 0;
    for (int op : {plain, inHidden}) {
        QVariantList t(24);
        t[0] = 0;
        t[1] = op;
        t[5] = cash;
        t[6] = sales;
        t[10] = qlonglong(10000);
        hiddenRow = run(*admin_, "bp_trans_update", t).returnValue().value_or(0);
    }
    grant(0, 0, 0x1); // every folder visible ...
    grant(0, hidden, 0x10000); // ... but this one

    for (const char* load : {"bp_operation_load", "bp_opprop_load"}) {
        EXPECT_EQ(refusal(*user_, load, {inHidden}), kDenied) << load;
        EXPECT_EQ(refusal(*user_, load, {op_}), kDenied) << load; // its state gives no view
        EXPECT_EQ(refusal(*user_, load, {plain}), QString()) << load;
        EXPECT_EQ(refusal(*admin_, load, {inHidden}), QString()) << load;
    }

    // The values of a column of each result set.
    auto column = [&](Connection& conn, const char* name, const QVariantList& args, int col) {
        Call c = run(conn, name, args);
        std::vector<std::multiset<QString>> out;
        for (ResultSet& rs : c.results()) {
            out.emplace_back();
            while (rs.next())
                out.back().insert(rs.value(col).toString());
        }
        return out;
    };
    const QString p = QString::number(plain), h = QString::number(inHidden);
    const QVariantList seven{inHidden, plain, op_, 0, 0, 0, 0};
    using Sets = std::vector<std::multiset<QString>>;
    EXPECT_EQ(column(*user_, "bp_operation_load7", seven, 0).at(0), (std::multiset<QString>{p}));
    EXPECT_EQ(column(*user_, "bp_operation_load7", seven, 1).at(1), (std::multiset<QString>{p}));
    EXPECT_EQ(column(*admin_, "bp_operation_load7", seven, 1).at(1).size(), 3u);

    const QVariantList doclist{0, hidden, kDay - 10, kDay + 10, 0, 0}, journal{0, hidden, 0, kDay - 10, kDay + 10, 0};
    EXPECT_EQ(column(*user_, "bp_rep_doclist", doclist, 0), (Sets{{}}));
    EXPECT_EQ(column(*admin_, "bp_rep_doclist", doclist, 0), (Sets{{h}}));
    EXPECT_EQ(column(*user_, "bp_rep_doclist", {0, folder_, kDay - 10, kDay + 10, 0, 0}, 0), (Sets{{p}}));
    EXPECT_EQ(column(*user_, "bp_rep_journal", journal, 1), (Sets{{}}));
    EXPECT_EQ(column(*admin_, "bp_rep_journal", journal, 1), (Sets{{h}}));

    // The documents named by id, found by a condition, or listed in the cash book and the bank
    // statement of an account.
    const QVariantList found{0,          QVariant(), QVariant(), 1, 0,          0, kDay,
                             QVariant(), QVariant(), QVariant(), 0, QVariant(), 0};
    const std::pair<const char*, QVariantList> reads[] = {
        {"bp_doclist_load7", {inHidden, plain, 0, 0, 0, 0, 0}},
        {"bp_document_find", found},
        {"bp_rep_cashbook", {cash, 0, 0, kDay - 10, kDay + 10, 0}},
        {"bp_rep_banklist2", {cash, 0, kDay - 10, kDay + 10, 0, 0, 0}},
    };
    for (const auto& [name, args] : reads) {
        EXPECT_EQ(column(*user_, name, args, 0), (Sets{{p}})) << name;
        EXPECT_TRUE(column(*admin_, name, args, 0).at(0).contains(h)) << name;
    }
    // What a hidden document carries apart from its rows: its extended text, and its rows'
    // currencies, analytics and taxes.
    EXPECT_EQ(refusal(*user_, "bp_operation_loadextext", {inHidden}), kDenied);
    EXPECT_EQ(refusal(*user_, "bp_operation_loadextext", {plain}), QString());
    for (const char* rows : {"bp_trans_loadcy", "bp_misc_trans", "bp_tax_trans"}) {
        EXPECT_EQ(refusal(*user_, rows, {hiddenRow}), kDenied) << rows;
        EXPECT_EQ(refusal(*admin_, rows, {hiddenRow}), QString()) << rows;
    }

    const QVariantList top{0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(column(*user_, "bp_folder_tree", top, 2), (Sets{{"Касса"}}));
    EXPECT_EQ(column(*admin_, "bp_folder_tree", top, 2), (Sets{{"Касса", "Сейф"}}));
}

// A folder hidden from the clerk by a denied view right hides its documents from every route, the
// writing ones too, though her other rights on it would let her change, delete and move them: a
// refused write changes nothing, and what the loads refuse is not named, listed or counted
// elsewhere. The same routes go through for a document she may see.
TEST_P(ProcedureRightsTest, AHiddenFoldersDocumentsAreNeitherChangedNorRead)
{
    const int hidden = run(*admin_, "bp_folder_createnew", {"Секрет", 0, 0, QVariant()}).returnValue().value_or(0);
    const int other = run(*admin_, "bp_folder_createnew", {"Банк", 0, 0, QVariant()}).returnValue().value_or(0);
    struct Doc {
        int op = 0, row = 0, file = 0;
    };
    auto make = [&](int folder) {
        Doc d;
        d.op = run(*admin_, "bp_operation_update", header(0, kDay, folder, 0)).returnValue().value_or(0);
        QVariantList t(24);
        t[0] = 0;
        t[1] = d.op;
        t[10] = qlonglong(7770000);
        d.row = run(*admin_, "bp_trans_update", t).returnValue().value_or(0);
        d.file = run(*admin_, "bp_external_create", {9, d.op, "Счёт", "schet.pdf"}).returnValue().value_or(0);
        return d;
    };
    const Doc secret = make(hidden), plain = make(folder_);
    ASSERT_NE(secret.file, 0);
    grant(0, 0, 0x1 | 0x4 | 0x1000 | 0x2000 | 0x4000 | 0x8000); // every right on every folder ...
    grant(0, hidden, 0x10000); // ... but the view of this one

    using Args = std::function<QVariantList(const Doc&)>;
    const std::pair<const char*, Args> writes[] = {
        {"bp_document_rename",
         [](const Doc& d) {
             return QVariantList{d.op, "Новое имя"};
         }},
        {"bp_opprop_save",
         [](const Doc& d) {
             return QVariantList{d.op, "Имя", "Метка", "Заметка", 0xD};
         }},
        {"bp_operation_update", [](const Doc& d) { return header(d.op, kDay, 0, 0); }},
        {"bp_operation_setxstatus",
         [](const Doc& d) {
             return QVariantList{d.op, "Опл"};
         }},
        {"bp_operation_saveextext",
         [](const Doc& d) {
             return QVariantList{d.op, "Длинный текст"};
         }},
        {"bp_operation_link",
         [](const Doc& d) {
             return QVariantList{d.op, 0};
         }},
        {"bp_operation_move",
         [&](const Doc& d) {
             return QVariantList{d.op, other};
         }},
        {"bp_trash_delete", [](const Doc& d) { return QVariantList{d.op}; }},
        {"bp_trans_setdone", [](const Doc& d) { return QVariantList{d.op}; }},
        {"bp_trans_update",
         [](const Doc& d) {
             QVariantList t(24);
             t[0] = d.row;
             t[1] = d.op;
             t[10] = qlonglong(10000);
             return t;
         }},
        {"bp_trans_delete7", [](const Doc& d) { return QVariantList{d.row, 0, 0, 0, 0, 0, 0}; }},
        {"bp_trans_curs",
         [](const Doc& d) { return QVariantList{0, d.row, 0, 0, 1, QVariant(), QVariant(), QVariant()}; }},
        {"bp_external_rename",
         [](const Doc& d) {
             return QVariantList{d.file, "Акт"};
         }},
        {"bp_external_save",
         [](const Doc& d) {
             return QVariantList{d.file, "Акт", "akt.pdf", "заметка"};
         }},
        {"bp_external_delete", [](const Doc& d) { return QVariantList{d.file}; }},
        {"bp_external_mult", [](const Doc& d) { return QVariantList{d.file}; }},
        {"bp_external_move",
         [&](const Doc& d) {
             return QVariantList{d.file, plain.op};
         }},
        {"bp_external_copy2",
         [&](const Doc& d) {
             return QVariantList{9, d.op, plain.op};
         }},
        {"bp_external_load",
         [](const Doc& d) {
             return QVariantList{9, d.op};
         }},
    };
    for (const auto& [name, args] : writes) {
        EXPECT_EQ(refusal(*user_, name, args(secret)), kDenied) << name;
        EXPECT_EQ(refusal(*user_, name, args(plain)), QString()) << name;
    }
    // Nor does a file of hers go to the hidden document.
    EXPECT_EQ(refusal(*user_, "bp_external_move", {plain.file, secret.op}), kDenied);
    // A trashed document of the hidden folder is neither described, restored nor removed for good.
    for (const Doc& d : {secret, plain})
        run(*admin_, "bp_trash_delete", {d.op});
    for (const char* bin : {"bp_trash_info", "bp_trash_restore", "bp_trash_remove"}) {
        EXPECT_EQ(refusal(*user_, bin, {secret.op}), kDenied) << bin;
        EXPECT_EQ(refusal(*user_, bin, {plain.op}), QString()) << bin;
    }

    // The finders leave out the hidden folder as the tree does.
    auto rows = [&](Connection& conn, const char* name, const QVariantList& args) {
        Call c = run(conn, name, args);
        int n = 0;
        while (c.results().at(0).next())
            ++n;
        return n;
    };
    const QVariantList like{"Секрет", 0, 0}, find{0, 0, 0, 0, "Секрет", -1, 0, "", -1, 0, ""};
    EXPECT_EQ(rows(*user_, "bp_folder_like", like), 0);
    EXPECT_EQ(rows(*admin_, "bp_folder_like", like), 1);
    EXPECT_EQ(rows(*user_, "bp_element_find", find), 0);
    EXPECT_EQ(rows(*admin_, "bp_element_find", find), 1);
}

// Turnovers and balances count every document: a user whose access lists hide some is refused
// them with the reason, as the program's reports refuse her; the change log is pruned by an
// administrator alone.
TEST_P(ProcedureRightsTest, TurnoversAreRefusedToAUserFromWhomDocumentsAreHidden)
{
    const char* turnovers[] = {"bp_rep_balance",   "bp_rep_cbalance", "bp_rep_chess",  "bp_rep_cross",
                               "bp_rep_synth2",    "bp_rep_synth3",   "bp_rep_synth4", "bp_rep_gledger",
                               "bp_account_saldo", "bp_rep_sublist",  "bp_rep_wiz3",   "bp_rep_taxrep"};
    auto wholeBookRefused = [&](Connection& conn, const char* name) {
        const Procedure* p = findProcedure(QString::fromLatin1(name));
        return p && refusal(conn, name, argumentsFor(*p)).contains(QStringLiteral("hide part of the book"));
    };
    grant(0, 0, 0x1);
    run(*admin_, "bp_state_flag", {2, state_, userName_, 1});
    for (const char* name : turnovers)
        EXPECT_FALSE(wholeBookRefused(*user_, name)) << name; // she sees every document
    const int hidden = run(*admin_, "bp_folder_createnew", {"Секрет", 0, 0, QVariant()}).returnValue().value_or(0);
    grant(0, hidden, 0x10000);
    for (const char* name : turnovers) {
        EXPECT_TRUE(wholeBookRefused(*user_, name)) << name;
        EXPECT_FALSE(wholeBookRefused(*admin_, name)) << name;
    }
    EXPECT_EQ(refusal(*user_, "bp_log_cleardays", {}), kDenied);
    EXPECT_EQ(refusal(*admin_, "bp_log_cleardays", {}), QString());
}

// Nothing is written to a document dated in the closed period, by anyone: not its texts, its
// external status or its folder, its name, links, owner, extended text, attached files, binders,
// nor its rows' analytics, currencies, parameters and taxes.
TEST_P(ProcedureRightsTest, ADocumentOfTheClosedPeriodIsNotChanged)
{
    const int other = run(*admin_, "bp_folder_createnew", {"Банк", 0, 0, QVariant()}).returnValue().value_or(0);
    const int binder = run(*admin_, "bp_binder_createnew", {"Дело", 1, 0, QVariant()}).returnValue().value_or(0);
    const int tax = run(*admin_, "bp_taxreps_update", {0, "НДС", 0, "", "", ""}).returnValue().value_or(0);
    const int agent = run(*admin_, "bp_agent_createnew", {"Ромашка", 1, 0, QVariant()}).returnValue().value_or(0);
    ASSERT_NE(binder, 0);
    ASSERT_NE(tax, 0);
    // The analytics a row may name: the agents (a reference type) and a type's own items.
    auto number = [&](const Call& made) {
        return run(*admin_, "bp_misc_getno", {made.returnValue().value_or(0)}).returnValue().value_or(0);
    };
    const int agents = number(run(*admin_, "bp_misc_createref", {"Контрагенты", 1, 0}));
    const int articles = number(run(*admin_, "bp_misc_createnew", {0, "Статьи", -1, 0, QVariant()}));
    ASSERT_NE(agents, 0);
    ASSERT_NE(articles, 0);
    // A new row dated in the open period still changes a document of the closed one.
    QVariantList lateRow(24);
    lateRow[0] = 0;
    lateRow[1] = op_;
    lateRow[4] = kDay + 20;
    lateRow[10] = qlonglong(10000);
    const std::pair<const char*, QVariantList> changes[] = {
        {"bp_trans_update", lateRow},
        {"bp_opprop_save", {op_, "Имя", "Метка", "Заметка", 0xD}},
        {"bp_operation_move", {op_, other}},
        {"bp_operation_setxstatus", {op_, "Оплачен"}},
        {"bp_document_rename", {op_, "Новое имя"}},
        {"bp_operation_saveextext", {op_, "Длинный текст"}},
        {"bp_operation_link", {op_, 0}},
        {"bp_operation_setowner", {op_, agent}},
        {"bp_operation_tobinder", {op_, binder}},
        {"bp_external_create", {9, op_, "Счёт", "schet.pdf"}},
        {"bp_trans_misc", {0, transaction_, agent, agents}},
        {"bp_trans_tax", {0, transaction_, tax, "01", "02", 1}},
        {"bp_trans_curs", {0, transaction_, 0, 0, 1, QVariant(), QVariant(), QVariant()}},
        {"bp_trans_params", {1, transaction_, QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), 1}},
        {"bp_trans_delete7", {transaction_, 0, 0, 0, 0, 0, 0}},
    };
    run(*admin_, "bp_sys_setperiod", {kDay + 10, QVariant()});
    for (const auto& [name, args] : changes) {
        const QString closed = refusal(*admin_, name, args);
        EXPECT_TRUE(closed.contains(QStringLiteral("open period"))) << name << ": " << qPrintable(closed);
    }
    run(*admin_, "bp_sys_setperiod", {kDay - 10, QVariant()});
    for (const auto& [name, args] : changes)
        EXPECT_EQ(refusal(*admin_, name, args), QString()) << name;

    // What a row or a document names must exist, an analytic's element among what its type offers
    // (as the book's check reads the stored rows).
    const std::pair<const char*, QVariantList> missing[] = {
        {"bp_trans_misc", {0, transaction_, 987654, agents}},
        {"bp_trans_misc", {0, transaction_, agent, agents + articles + 1}},
        {"bp_trans_misc", {0, transaction_, agent, articles}},
        {"bp_trans_tax", {0, transaction_, tax + 1000, "01", "02", 1}},
        {"bp_operation_setowner", {op_, agent + 1000}},
        {"bp_external_create", {9, op_ + 1000, "Счёт", "schet.pdf"}},
    };
    for (const auto& [name, args] : missing)
        try {
            run(*admin_, name, args);
            ADD_FAILURE() << name << " wrote a row that names nothing";
        } catch (const Error& e) {
            EXPECT_EQ(e.kind(), Error::Kind::NotFound) << name << ": " << qPrintable(e.text());
        }
}

// A document of a folder the user may not see is neither filed into a binder nor given a file,
// though the binder lets her file documents.
TEST_P(ProcedureRightsTest, FilingAndAttachingNeedTheDocumentsFolder)
{
    const int hidden = run(*admin_, "bp_folder_createnew", {"Сейф", 0, 0, QVariant()}).returnValue().value_or(0);
    const int secret = run(*admin_, "bp_operation_update", header(0, kDay, hidden, 0)).returnValue().value_or(0);
    const int plain = run(*admin_, "bp_operation_update", header(0, kDay, folder_, 0)).returnValue().value_or(0);
    const int binder = run(*admin_, "bp_binder_createnew", {"Дело", 1, 0, QVariant()}).returnValue().value_or(0);
    grant(5, 0, 0x100 | 0x1);
    grant(0, 0, 0x1 | 0x2000);
    grant(0, hidden, 0x10000 | 0x20000000);
    EXPECT_EQ(refusal(*user_, "bp_operation_tobinder", {secret, binder}), kDenied);
    EXPECT_EQ(refusal(*user_, "bp_operation_tobinder", {plain, binder}), QString());
    EXPECT_EQ(refusal(*user_, "bp_external_create", {9, secret, "Счёт", "schet.pdf"}), kDenied);
    EXPECT_EQ(refusal(*user_, "bp_external_create", {9, plain, "Счёт", "schet.pdf"}), QString());
}

// A favourites folder is created, renamed and deleted with its own rights (kind 39), as the tree
// asks them; a reference goes in only to a document the user may see.
TEST_P(ProcedureRightsTest, FavouritesKeepTheirRightsAndNoHiddenDocument)
{
    constexpr int kFavourites = 39;
    const int hidden = run(*admin_, "bp_folder_createnew", {"Сейф", 0, 0, QVariant()}).returnValue().value_or(0);
    const int secret = run(*admin_, "bp_operation_update", header(0, kDay, hidden, 0)).returnValue().value_or(0);
    grant(0, 0, 0x1);
    grant(0, hidden, 0x10000);
    run(*admin_, "bp_state_flag", {2, state_, userName_, 1});
    const int mine = run(*admin_, "bp_favorite_createnew", {"Мои", 0, 0}).returnValue().value_or(0);
    ASSERT_NE(mine, 0);
    const std::pair<const char*, QVariantList> folderRoutes[] = {
        {"bp_favorite_createnew", {"Новая", 0, 0}},
        {"bp_favorite_rename", {mine, "Другая"}},
        {"bp_favorite_delete", {mine}},
    };
    for (const auto& [name, args] : folderRoutes)
        EXPECT_EQ(refusal(*user_, name, args), kDenied) << name;
    grant(kFavourites, 0, 0x1 | 0x2 | 0x4 | 0x8);
    for (const auto& [name, args] : folderRoutes)
        EXPECT_EQ(refusal(*user_, name, args), QString()) << name;

    EXPECT_EQ(refusal(*user_, "bp_favorite_addto", {secret, mine, 0}), kDenied);
    EXPECT_EQ(refusal(*user_, "bp_favorite_addto", {op_, mine, 0}), QString());
    EXPECT_EQ(refusal(*admin_, "bp_favorite_addto", {secret, mine, 0}), QString());
}

// A document moves only into a folder where the user may create documents; the book's own company
// is the administrator's to set, and only to an agent that exists.
TEST_P(ProcedureRightsTest, AMoveNeedsTheTargetsRightAndTheOwnCompanyTheAdministrators)
{
    const int target = run(*admin_, "bp_folder_createnew", {"Сейф", 0, 0, QVariant()}).returnValue().value_or(0);
    grant(0, folder_, 0x8000 | 0x1);
    EXPECT_EQ(refusal(*user_, "bp_operation_move", {op_, target}), kDenied);
    EXPECT_EQ(refusal(*user_, "bp_operation_move", {op_, 0}), kDenied);
    grant(0, target, 0x1000);
    EXPECT_EQ(refusal(*user_, "bp_operation_move", {op_, target}), QString());

    const int agent = run(*admin_, "bp_agent_createnew", {"Ромашка", 1, 0, QVariant()}).returnValue().value_or(0);
    EXPECT_EQ(refusal(*user_, "bp_sys_setmycompany", {agent}), kDenied);
    EXPECT_EQ(refusal(*admin_, "bp_sys_setmycompany", {agent}), QString());
    EXPECT_EQ(refusal(*admin_, "bp_sys_setmycompany", {0}), QString());
    try {
        run(*admin_, "bp_sys_setmycompany", {agent + 1000});
        ADD_FAILURE() << "an agent that does not exist became the own company";
    } catch (const Error& e) {
        EXPECT_EQ(e.kind(), Error::Kind::NotFound);
    }
}

} // namespace procedure_rights_test
