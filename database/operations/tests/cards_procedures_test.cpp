// The cards of a page's elements read a chunk of ids at a time, on both engines: each row is the
// element's id and then exactly the row of its own load, ids without a card and 0 are left out,
// and the versions are noted so that a card read here is saved under the same check as one read
// alone.

#include "database/error.h"
#include "database/registry.h"
#include "database/tests/engine_param.h"

#include <QVariantList>

using namespace zdb;

namespace {

Call cardCall(Connection& conn, const char* name, QVariantList args)
{
    return zdbtest::callProcedure(conn, name, std::move(args));
}

std::vector<QVariantList> cardRows(ResultSet& rs)
{
    std::vector<QVariantList> rows;
    while (rs.next()) {
        QVariantList row;
        for (int i = 0; i < rs.columnCount(); ++i)
            row << rs.value(i);
        rows.push_back(row);
    }
    return rows;
}

class CardSetsTest : public zdbtest::EngineTest {
protected:
    void SetUp() override
    {
        zdbtest::EngineTest::SetUp();
        if (IsSkipped())
            return;
        conn_->execDirect(QStringLiteral(
            "INSERT INTO accounts (acc_id, acc_type, acc_name, acc_tag, acc_memo, acc_code, acc_flag, acc_s_type, acc_guid) "
            "VALUES (501, 1, 'Касса', 'к', 'Наличные', '50', 1, 2, '{00000000-0000-0000-0000-000000000501}'), "
            "(502, 1, 'Банк', NULL, NULL, '51', 0, 0, '{00000000-0000-0000-0000-000000000502}')"));
        conn_->execDirect(QStringLiteral(
            "INSERT INTO agents (ag_id, ag_type, ag_name, ag_address, ag_phone, ag_datein, ag_email, ag_guid) "
            "VALUES (601, 1, 'Поставщик', 'Улица 1', '+7 495', 46000, 'a@b', '{00000000-0000-0000-0000-000000000601}'), "
            "(602, 4, 'Покупатель', NULL, NULL, NULL, NULL, '{00000000-0000-0000-0000-000000000602}')"));
        conn_->execDirect(
            QStringLiteral("INSERT INTO entities (ent_id, ent_type, ent_name, ent_bar, ent_code, ent_guid) "
                           "VALUES (701, 1001, 'Товар', '4600', 'Т-1', '{00000000-0000-0000-0000-000000000701}')"));
    }
    // The chunk's 32 arguments: the ids, then 0.
    static QVariantList chunk(std::initializer_list<int> ids)
    {
        QVariantList args;
        for (int id : ids)
            args << id;
        while (args.size() < 32)
            args << 0;
        return args;
    }
};

TEST_P(CardSetsTest, EachRowIsTheIdAndTheElementsOwnCard)
{
    struct Case {
        const char* set;
        const char* one;
        std::vector<int> ids;
    };
    const Case cases[] = {
        {"bp_account_loadcards", "bp_account_load", {501, 502}},
        {"bp_agent_loadcards", "bp_agent_load", {601, 602}},
        {"bp_entity_loadcards", "bp_entity_load", {701}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.set);
        // Out of order, with an id that has no card and an empty slot between.
        QVariantList args = chunk({});
        args[0] = c.ids.back();
        args[1] = 9999;
        for (size_t i = 0; i + 1 < c.ids.size(); ++i)
            args[int(i) + 3] = c.ids[i];
        Call set = cardCall(*conn_, c.set, args);
        const std::vector<QVariantList> rows = cardRows(set.results().at(0));
        ASSERT_EQ(rows.size(), c.ids.size());
        for (size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(rows[i][0].toInt(), c.ids[i]) << "in id order";
            Call one = cardCall(*conn_, c.one, {c.ids[i]});
            const std::vector<QVariantList> alone = cardRows(one.results().at(0));
            ASSERT_EQ(alone.size(), 1u);
            EXPECT_EQ(rows[i].mid(1), alone[0]);
        }
    }
}

TEST_P(CardSetsTest, ACardReadInAChunkIsSavedUnderTheVersionCheck)
{
    auto other = db_->connect();
    cardCall(*conn_, "bp_agent_loadcards", chunk({601}));
    QVariantList card(17);
    card[0] = 601;
    card[1] = QStringLiteral("Другой поставщик");
    cardCall(*other, "bp_agent_load", {601});
    cardCall(*other, "bp_agent_save", card);
    card[1] = QStringLiteral("Устаревший");
    try {
        cardCall(*conn_, "bp_agent_save", card);
        ADD_FAILURE() << "a save of a card another user saved since is refused";
    } catch (const Error& e) {
        EXPECT_EQ(e.kind(), Error::Kind::Stale);
    }
}

} // namespace

ZDB_BOTH_ENGINES(CardSetsTest);
