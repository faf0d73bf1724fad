// Enumerations on both engines: names and values written, listed and deleted, with their NULL
// rules, the enumeration's id on every value row and the refusals.

#include "data/reference/tests/accountfixture.h"

#include <gtest/gtest.h>

class EnumsTest : public AccountFixture {
protected:
    // A record without an id is added as new, and DB_UpdateName leaves the new id in it.
    long enumeration(const QString& name)
    {
        ENUM_INFO e;
        e.Name = name;
        EXPECT_TRUE(e.DB_UpdateName()) << name.toStdString();
        EXPECT_NE(e.ID, 0);
        return e.ID;
    }
    // The value is tied to its enumeration through EnumID, and an empty tag is stored as NULL.
    long value(long enumId, const QString& text, const QString& tag = {})
    {
        ENUM_INFO v;
        v.EnumID = enumId;
        v.Name = text;
        v.Tag = tag;
        EXPECT_TRUE(v.DB_UpdateValue()) << text.toStdString();
        return v.ID;
    }
};
ZDB_BOTH_ENGINES(EnumsTest);

TEST_P(EnumsTest, NamesAndValuesAreListedWithTheirEnumerationAndTheirNullRules)
{
    const long colours = enumeration(QStringLiteral("Цвета"));
    const long sizes = enumeration(QStringLiteral("Размеры"));
    const long red = value(colours, QStringLiteral("Красный"), QStringLiteral("R"));
    const long green = value(colours, QStringLiteral("Зелёный"));
    const long blue = value(colours, QStringLiteral("Синий"));
    // Neither enumeration has a tag, and of the three values just the red one has, so each count
    // is 2.
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM enum_names WHERE en_tag IS NULL")).toInt(), 2);
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM enum_values WHERE ev_tag IS NULL")).toInt(), 2);

    EnumRows names;
    ASSERT_TRUE(names.QueryNames());
    // The list goes by name, not by order of entry: the sizes come first though the colours were
    // made before them.
    EXPECT_EQ(names.names(), QStringList({"Размеры", "Цвета"}));
    ASSERT_EQ(names.rows.size(), 2u);
    EXPECT_EQ(names.rows[0].ID, sizes);
    EXPECT_FALSE(names.rows[0].HasValues);
    EXPECT_TRUE(names.rows[1].HasValues); // three values
    EXPECT_EQ(names.rows[1].EnumID, 0);

    EnumRows values;
    ASSERT_TRUE(values.QueryValue(colours));
    EXPECT_EQ(values.names(), QStringList({"Красный", "Зелёный", "Синий"})); // as entered
    for (const ENUM_INFO& v : values.rows) {
        EXPECT_EQ(v.EnumID, colours);
        EXPECT_FALSE(v.HasValues);
    }
    EXPECT_EQ(values.rows[0].ID, red);
    EXPECT_EQ(values.rows[0].Tag.toQString(), QStringLiteral("R"));
    EXPECT_TRUE(values.rows[1].Tag.isEmpty());
    EnumRows empty;
    ASSERT_TRUE(empty.QueryValue(sizes));
    EXPECT_TRUE(empty.rows.empty());

    // Saving existing records keeps their ids; a tag can be taken away again.
    ENUM_INFO e;
    // The id makes this a change of the stored record. The outer spaces of the name are cut, as
    // the list read below shows.
    e.ID = colours;
    e.Name = QStringLiteral("  Цвета товара ");
    e.Tag = QStringLiteral("цв");
    ASSERT_TRUE(e.DB_UpdateName());
    EXPECT_EQ(e.ID, colours);
    // This record carries no tag, and the save writes that too, so the R stored earlier is
    // cleared. A caller who means to change just the name has to fill in the old tag as well.
    ENUM_INFO v;
    v.ID = red;
    v.EnumID = colours;
    v.Name = QStringLiteral("Алый");
    ASSERT_TRUE(v.DB_UpdateValue());
    EXPECT_EQ(v.ID, red);
    EnumRows changed;
    ASSERT_TRUE(changed.QueryNames());
    EXPECT_EQ(changed.names(), QStringList({"Размеры", "Цвета товара"}));
    EXPECT_EQ(changed.rows[1].Tag.toQString(), QStringLiteral("цв"));
    EnumRows changedValues;
    ASSERT_TRUE(changedValues.QueryValue(colours));
    // The renamed value keeps its first place.
    EXPECT_EQ(changedValues.names(), QStringList({"Алый", "Зелёный", "Синий"}));
    EXPECT_TRUE(changedValues.rows[0].Tag.isEmpty());

    // Deleting a value, then the enumeration with the rest of its values.
    ASSERT_TRUE(ENUM_INFO::DB_DeleteValue(green));
    EnumRows left;
    ASSERT_TRUE(left.QueryValue(colours));
    EXPECT_EQ(left.names(), QStringList({"Алый", "Синий"}));
    ASSERT_TRUE(ENUM_INFO::DB_DeleteName(colours));
    // The blue value was not deleted by itself; it goes with its enumeration, while the other
    // enumeration stays.
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM enum_values WHERE ev_id = %1").arg(blue)).toInt(), 0);
    EnumRows remaining;
    ASSERT_TRUE(remaining.QueryNames());
    EXPECT_EQ(remaining.names(), QStringList({"Размеры"}));
    EXPECT_TRUE(messages_.empty());
}

TEST_P(EnumsTest, RefusalsAreReportedOnceAndLeaveTheIdAsItWas)
{
    const long colours = enumeration(QStringLiteral("Цвета"));
    const long sizes = enumeration(QStringLiteral("Размеры"));
    const long red = value(colours, QStringLiteral("Красный"));

    struct Case {
        const char* what;
        bool isValue;
        // An id of 0 asks for a new record, any other for a change of an existing one.
        long id, enumId;
        QString name;
    };
    // Each entry has one thing wrong. In the fifth both the value and the target enumeration
    // exist, and it is the move between them that is refused.
    const Case cases[] = {
        {"an enumeration without a name", false, 0, 0, " "},
        {"an unknown enumeration", false, 99999, 0, "Нет"},
        {"a value without text", true, 0, colours, ""},
        {"a value of an unknown enumeration", true, 0, 99999, "Сирота"},
        {"a value moved to another enumeration", true, red, sizes, "Красный"},
        {"an unknown value", true, 99999, colours, "Нет"},
    };
    for (const Case& c : cases) {
        messages_.clear();
        ENUM_INFO e;
        e.ID = c.id;
        e.EnumID = c.enumId;
        e.Name = c.name;
        EXPECT_FALSE(c.isValue ? e.DB_UpdateValue() : e.DB_UpdateName()) << c.what;
        // A refused save leaves the id alone, so a new record still has 0 and can be tried again
        // as new.
        EXPECT_EQ(e.ID, c.id) << c.what;
        EXPECT_EQ(messages_.size(), 1u) << c.what;
    }
    messages_.clear();
    EXPECT_FALSE(ENUM_INFO::DB_DeleteName(99999));
    EXPECT_FALSE(ENUM_INFO::DB_DeleteValue(99999));
    EXPECT_EQ(messages_.size(), 2u);

    resetDataSource();
    messages_.clear();
    EnumRows rows;
    // With the source closed each query fails with one message, unlike an enumeration without
    // values, which succeeds with no rows.
    EXPECT_FALSE(rows.QueryNames());
    EXPECT_FALSE(rows.QueryValue(colours));
    EXPECT_EQ(messages_.size(), 2u);
}
