// Recipes and their entries on both engines: round trips, the NULL rules of the saves (an entry's
// quantity is always sent), the loads and the deletion of a recipe with its entries.

#include "data/reference/recipes.h"
#include "data/reference/tests/currencyfixture.h"

namespace recipes_test {

using RecipeRows = Kept<DBC_RECIPES_QUERY, RECIPE_INFO>;
using EntryRows = Kept<DBC_RECIPENTRY_QUERY, RECIPENTRY_INFO>;

// The argument is in ten-thousandths, the scale of VT_CY: money(100000) is 10 and money(25000) is
// 2.5.
COleVariant money(LONGLONG tenThousandths)
{
    return COleVariant(COleCurrency::FromInt64(tenThousandths));
}

class RecipesTest : public CurrencyFixture {};
ZDB_BOTH_ENGINES(RecipesTest);

TEST_P(RecipesTest, ARecipeRoundTripsAndKeepsEmptyValuesAsNull)
{
    const long soup = entity(QStringLiteral("Борщ"));
    RECIPE_INFO r;
    r.EntID = soup;
    r.Name = QStringLiteral("Борщ");
    r.Tag = QStringLiteral("суп");
    r.Memo = QStringLiteral("на 10 порций");
    r.Qty = money(100000);
    r.DateIn = COleVariant(COleDateTime(oleDay(QDate(2024, 1, 1))));
    r.AuxLong2 = 4;
    ASSERT_TRUE(r.DB_Save());
    ASSERT_NE(r.ID, 0);

    // Only the ID is set before the load, so the values compared below must come from the stored
    // row.
    RECIPE_INFO loaded;
    loaded.ID = r.ID;
    ASSERT_TRUE(loaded.DB_Load());
    EXPECT_EQ(loaded.EntID, soup);
    EXPECT_EQ(loaded.Name.toQString(), QStringLiteral("Борщ"));
    EXPECT_EQ(loaded.Tag.toQString(), QStringLiteral("суп"));
    EXPECT_EQ(loaded.Memo.toQString(), QStringLiteral("на 10 порций"));
    EXPECT_EQ(loaded.Qty.vt, VT_CY);
    EXPECT_EQ(loaded.Qty.cyVal.int64, 100000);
    EXPECT_EQ(loaded.DateIn.vt, VT_DATE);
    EXPECT_EQ(loaded.DateIn.date, oleDay(QDate(2024, 1, 1)));
    EXPECT_EQ(loaded.DateOut.vt, VT_EMPTY);
    EXPECT_EQ(loaded.AuxLong2, 4);
    EXPECT_EQ(loaded.AuxLong1, 0);

    // A zero quantity, an empty tag and zero aux values go as NULL.
    loaded.Qty = money(0);
    loaded.Tag = QString();
    loaded.AuxLong2 = 0;
    ASSERT_TRUE(loaded.DB_Save());
    EXPECT_EQ(loaded.ID, r.ID);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM recipes WHERE rc_qty IS NULL AND rc_tag IS NULL AND "
                                   "rc_aux2 IS NULL AND rc_dateout IS NULL AND rc_id = %1")
                        .arg(r.ID)),
              1);

    // A missing recipe loads nothing and leaves the record as it was.
    RECIPE_INFO none;
    none.ID = 99999;
    none.Name = QStringLiteral("как было");
    // True here means only that the load ran without error. A caller cannot take it as proof that
    // the recipe exists.
    EXPECT_TRUE(none.DB_Load());
    EXPECT_EQ(none.Name.toQString(), QStringLiteral("как было"));

    RECIPE_INFO other;
    other.EntID = soup;
    other.Name = QStringLiteral("Аджика");
    ASSERT_TRUE(other.DB_Save());
    RecipeRows rows;
    ASSERT_TRUE(rows.QueryEntity(soup));
    ASSERT_EQ(rows.rows.size(), 2u);
    // Аджика was saved after Борщ but comes before it.
    EXPECT_EQ(rows.rows[0].ID, other.ID); // by name
    // The quantity saved as zero went in as NULL and comes back as VT_EMPTY, not as a currency of
    // 0.
    EXPECT_EQ(rows.rows[1].Qty.vt, VT_EMPTY);
    EXPECT_TRUE(messages_.empty());

    // Refusals leave the record as it was: no entity, an unknown one, a missing recipe.
    RECIPE_INFO noEntity;
    RECIPE_INFO badEntity;
    badEntity.EntID = 99999;
    // A copy of a valid recipe with only the ID changed, so the unknown ID is the single reason
    // for refusal. It also shows that a save with a nonzero ID does not fall back to making a new
    // row.
    RECIPE_INFO missing = r;
    missing.ID = 99999;
    for (RECIPE_INFO* x : {&noEntity, &badEntity, &missing}) {
        const long before = x->ID;
        EXPECT_FALSE(x->DB_Save());
        EXPECT_EQ(x->ID, before);
    }
    EXPECT_EQ(messages_.size(), 3u);
}

TEST_P(RecipesTest, EntriesSendTheirQuantityAlwaysAndGoWithTheirRecipe)
{
    const long cook = agent(QStringLiteral("Повар"));
    const long beet = entity(QStringLiteral("Свёкла"));
    RECIPE_INFO r;
    r.EntID = entity(QStringLiteral("Борщ"));
    r.Name = QStringLiteral("Борщ");
    ASSERT_TRUE(r.DB_Save());

    // One entry to save; ratioStored tells whether the ratio must reach the table or be NULL. No
    // such flag is needed for the quantity, which is non-NULL in all three cases.
    struct Case {
        const char* what;
        COleVariant qty, ratio;
        long agent;
        bool ratioStored;
    };
    // The two amounts follow different rules: zero, or text that is no number, makes the ratio
    // NULL, while a zero or empty quantity is stored as 0. Text as a quantity is refused, as shown
    // further down.
    const Case cases[] = {
        {"zero quantity and ratio", money(0), money(0), 0, false},
        {"values", money(25000), money(5000), cook, true},
        {"empty quantity counts as 0", COleVariant(), COleVariant(QStringLiteral("пусто")), 0, false},
    };
    std::vector<long> ids;
    for (const Case& c : cases) {
        RECIPENTRY_INFO e;
        e.RecipeID = r.ID;
        e.EntID = beet;
        e.Qty = c.qty;
        e.Ratio = c.ratio;
        e.AgID = c.agent;
        ASSERT_TRUE(e.DB_Save()) << c.what;
        ids.push_back(e.ID);
        // The second placeholder becomes NOT or nothing, giving IS NOT NULL or IS NULL. With the
        // id fixed, a count of 1 means that both conditions hold for this entry.
        EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM recipe_entries WHERE re_id = %1 AND re_qty IS NOT NULL "
                                       "AND re_ratio IS %2 NULL")
                            .arg(e.ID)
                            .arg(c.ratioStored ? "NOT" : "")),
                  1)
            << c.what;
    }

    EntryRows rows;
    ASSERT_TRUE(rows.Query(r.ID));
    ASSERT_EQ(rows.rows.size(), 3u);
    // The first case shows the difference on reading: the zero quantity returns as a currency of
    // 0, the zero ratio as VT_EMPTY.
    EXPECT_EQ(rows.rows[0].Qty.vt, VT_CY);
    EXPECT_EQ(rows.rows[0].Qty.cyVal.int64, 0);
    EXPECT_EQ(rows.rows[0].Ratio.vt, VT_EMPTY);
    EXPECT_EQ(rows.rows[1].Qty.cyVal.int64, 25000);
    EXPECT_EQ(rows.rows[1].Ratio.cyVal.int64, 5000);
    EXPECT_EQ(rows.rows[1].AgID, cook);
    EXPECT_EQ(rows.rows[1].RecipeID, r.ID);
    EXPECT_EQ(rows.rows[1].EntID, beet);
    EXPECT_TRUE(messages_.empty());

    // Refusals: a quantity that is no amount, a missing recipe or agent, no or an unknown component.
    RECIPENTRY_INFO textQty;
    textQty.RecipeID = r.ID;
    textQty.EntID = beet;
    textQty.Qty = COleVariant(QStringLiteral("много"));
    // The records are copied from one another, so each copy must first repair the fault it
    // inherits: the quantity here, RecipeID in the next ones. That leaves one reason for refusal
    // in each.
    RECIPENTRY_INFO noRecipe = textQty;
    noRecipe.Qty = money(1);
    noRecipe.RecipeID = 99999;
    RECIPENTRY_INFO noAgent = noRecipe;
    noAgent.RecipeID = r.ID;
    noAgent.AgID = 99999;
    RECIPENTRY_INFO noComponent = noRecipe;
    noComponent.RecipeID = r.ID;
    noComponent.EntID = 0;
    RECIPENTRY_INFO badComponent = noComponent;
    badComponent.EntID = 99999;
    for (RECIPENTRY_INFO* e : {&textQty, &noRecipe, &noAgent, &noComponent, &badComponent}) {
        EXPECT_FALSE(e->DB_Save());
        EXPECT_EQ(e->ID, 0);
    }
    EXPECT_EQ(messages_.size(), 5u);

    messages_.clear();
    // One entry is deleted by itself, leaving two; the recipe's deletion must then take those
    // along for the count to reach 0.
    ASSERT_TRUE(RECIPENTRY_INFO::DB_Delete(ids[2]));
    ASSERT_TRUE(RECIPE_INFO::DB_Delete(r.ID));
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM recipe_entries")), 0);
    // The recipe is already gone, so a second deletion is a reported failure, not a silent
    // success.
    EXPECT_FALSE(RECIPE_INFO::DB_Delete(r.ID));
    EXPECT_EQ(messages_.size(), 1u);
}

} // namespace recipes_test
