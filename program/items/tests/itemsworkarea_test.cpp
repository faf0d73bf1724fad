// The items as the program offers them: the work area's members, the entity's units, series and
// recipes, the frame's element texts of units, series and an entity's unit, and the caches
// emptied when the book closes.
#include "program/shell/tests/programtest.h"
#include "program/shell/tests/scriptprobe.h"

#include "base/foundation/elementtype.h"
#include "base/foundation/messages.h"
#include "base/ui/appdata.h"
#include "platform/core/guid.h"
#include "data/reference/entities.h"
#include "data/reference/enums.h"
#include "data/reference/series.h"
#include "data/reference/units.h"
#include "program/items/factlist.h"
#include "program/items/paramlist.h"
#include "program/items/register.h"
#include "program/items/series.h"
#include "program/items/units.h"
#include "program/shell/elements.h"
#include "program/shell/ids.h"
#include "program/shell/mainframe.h"
#include "program/shell/workarea.h"

namespace itemsworkarea_test {

// Exercises the items through the running program: scripts reach them from Workarea, and the main
// frame answers window messages about them. SetUp stores a unit, a group counted in it and an item
// below the group without a unit of its own, so the tests can follow the unit from group to item.
// A request is a structure passed by pointer, which the frame fills in before SendMessage returns.
// A running number keeps the unit names and GUIDs of the tests apart.
class ItemsWorkArea : public ProgramTest {
protected:
    void RegisterAreas() override { RegisterItemObjects(); }
    void SetUp() override
    {
        // A fatal failure in the base SetUp only leaves that function; the macro makes this one
        // stop too.
        ASSERT_NO_FATAL_FAILURE(ProgramTest::SetUp());

        // A group counted in kilograms, and an item that takes its group's unit.
        kgGuid = GUID{0x5a1e0001, 0x1111, 0x4222, {0x83, 0x33, 0x44, 0x44, 0x55, 0x55, 0x66, ++m_round}};
        UNIT_INFO kg;
        kg.ShortName = QStringLiteral("кг%1").arg(m_round);
        kg.Name = QStringLiteral("Килограмм");
        // Chosen here instead of being left to the save, so that a script can ask for the unit by
        // a GUID known beforehand.
        kg.GUID = kgGuid;
        ASSERT_TRUE(kg.DB_Save());
        unit = kg.ID;
        group = SHORT_ENTITY_INFO::DB_CreateNew(0, 0, QStringLiteral("Сырьё"), GUID_NULL);
        FULL_ENTITY_INFO card;
        card.ID = group;
        // The card is loaded before it is changed, so saving writes the group's own fields back
        // together with the new unit.
        ASSERT_EQ(card.DB_Load(), LoadResultLoaded);
        card.UnitID = unit;
        ASSERT_TRUE(card.DB_Save());
        item = SHORT_ENTITY_INFO::DB_CreateNew(group, 1001, QStringLiteral("Сахар"), GUID_NULL);
        ASSERT_NE(item, 0);
    }
    // SendMessage returns only after the frame has handled the message, so the request can be a
    // local variable and holds the answer afterwards. The result is the frame's own: 1 or 0 in
    // these tests.
    long send(long kind, ELEMENT_TEXT_REQUEST& request)
    {
        return long(extGetMainFrame()->SendMessage(WM_ZEM_ELEMTEXT, WPARAM(kind), reinterpret_cast<LPARAM>(&request)));
    }

    // Static, because each test gets a new fixture object while the count has to go on. SetUp
    // raises it before use, so the first test has 1. It is the last byte of the GUID and part of
    // the names, and being one byte it would repeat after 256 rounds.
    static inline unsigned char m_round = 0;
    GUID kgGuid{};
    long unit = 0, group = 0, item = 0;
};

TEST_F(ItemsWorkArea, ScriptsReachUnitsEnumerationsNormsAndAnEntitysItems)
{
    const std::string kg = QStringLiteral("кг%1").arg(m_round).toStdString();
    // The last position must hold the unit SetUp has just stored, whatever units come before it.
    EXPECT_EQ(eval(QStringLiteral("Workarea.Unit(%1).ShortName & \" \" & (Workarea.Unit(987654) Is Nothing) & \" \" & "
                                  "Workarea.Units(Workarea.Units.Count).ID")
                       .arg(unit)),
              kg + " True " + std::to_string(unit));
    // The second GUID begins like the unit's and differs only in its last group, so a comparison
    // that stopped early would not give Nothing.
    EXPECT_EQ(eval(QStringLiteral("Workarea.FindGUID(28, \"%1\").Name & \" \" & "
                                  "(Workarea.FindGUID(28, \"{5A1E0001-1111-4222-8333-000000000000}\") Is Nothing)")
                       .arg(GuidToString(kgGuid))),
              "Килограмм True");

    // The entity's unit comes from its group, and so do its further units.
    EXPECT_EQ(eval(QStringLiteral("Workarea.Entity(%1).UnitID & \" \" & Workarea.Entity(%1).EntUnits.Count").arg(item)),
              std::to_string(unit) + " 0");
    // Both collections are reached through Workarea.Entity and not kept in a variable. s stays
    // defined in the probe, so the next expression can ask it for its EntID.
    probe().Run(QStringLiteral("Set s = Workarea.Entity(%1).SeriesColl.Create(\"П-1\")\n"
                               "Set r = Workarea.Entity(%1).Recipes.Create(\"Сироп\", 3)")
                    .arg(item));
    // The entity keeps its collections: the second request sees the first one's creation.
    EXPECT_EQ(eval(QStringLiteral(
                       "Workarea.Entity(%1).SeriesColl.Count & \" \" & Workarea.Entity(%1).SeriesColl(1).Name & \" \" & "
                       "Workarea.Entity(%1).Recipes(1).Qty & \" \" & s.EntID")
                       .arg(item)),
              "1 П-1 3 " + std::to_string(item));

    ENUM_INFO grades;
    grades.Name = QStringLiteral("Сорта%1").arg(m_round);
    ASSERT_TRUE(grades.DB_UpdateName());
    // Text is looked up as a name and a number as an id; both must lead to the same enumeration.
    // The total is only compared with 0, so other enumerations in the book do not matter.
    EXPECT_EQ(eval(QStringLiteral("Workarea.Enum(\"%1\").ID & \" \" & Workarea.Enum(%2).Name & \" \" & "
                                  "(Workarea.Enum(\"нет такого\") Is Nothing) & \" \" & (Workarea.Enums.Count > 0)")
                       .arg(grades.Name.toQString())
                       .arg(grades.ID)),
              std::to_string(grades.ID) + " " + grades.Name.toQString().toStdString() + " True True");
    // A norm by an id the book lacks is an empty norm; by a code no norm has, Nothing.
    EXPECT_EQ(eval(QStringLiteral("Workarea.Norm(987).ID & \" \" & (Workarea.Norm(\"нет\") Is Nothing)")), "987 True");
}

// Kind 27 answers for units, 16 for series and etEntity for entities. They treat unknown ids
// differently: a unit still answers 1, with empty texts, while a series answers 0.
TEST_F(ItemsWorkArea, FramePreloadsSeriesAndAnswersTheTextsOfUnitsSeriesAndAnEntitysUnit)
{
    ELEMENT_TEXT_REQUEST request;
    request.ID = unit;
    ASSERT_EQ(send(27, request), 1);
    EXPECT_EQ(request.S[0], QStringLiteral("кг%1").arg(m_round));
    EXPECT_EQ(request.S[1], QStringLiteral("Килограмм"));
    // A new structure drops the texts of the previous answer, which would otherwise spoil the
    // check for empty ones.
    request = ELEMENT_TEXT_REQUEST();
    request.ID = 987654;
    ASSERT_EQ(send(27, request), 1);
    EXPECT_TRUE(request.S[0].isEmpty() && request.S[1].isEmpty());

    SERIES_INFO batch;
    batch.EntID = item;
    batch.Name = QStringLiteral("Партия 5");
    batch.Tag = QStringLiteral("тег");
    batch.Code = QStringLiteral("К-5");
    batch.Number = QStringLiteral("№5");
    batch.DateIn = COleVariant(COleDateTime(2024, 3, 1, 0, 0, 0));
    ASSERT_TRUE(batch.DB_Save());
    // The frame's preload reads the series into the cache, ids 0 and unknown ones left out.
    EXPECT_EQ(FindSeries(batch.ID), nullptr);
    CSet<long> ids;
    for (long id : {0L, batch.ID, 987654L})
        ids.SetAt(id);
    // The 16 is the same kind that asks for series texts below. The set is passed by pointer and
    // has to live only until SendMessage returns.
    extGetMainFrame()->SendMessage(WM_ZEM_LOADCACHE, 16, reinterpret_cast<LPARAM>(&ids));
    // FindSeries gave nullptr before the message, so saving alone had not cached the series; the
    // preload did.
    ASSERT_NE(FindSeries(batch.ID), nullptr);
    EXPECT_EQ(FindSeries(batch.ID)->m_code, QStringLiteral("К-5"));
    EXPECT_EQ(FindSeries(987654), nullptr);
    request = ELEMENT_TEXT_REQUEST();
    request.ID = batch.ID;
    ASSERT_EQ(send(16, request), 1);
    // The batch was saved with DateIn alone, so the sixth text stays empty and the second date is
    // 0.0. The date text puts the day first: 1 March 2024 is 01/03/2024.
    const QString series[] = {QStringLiteral("Партия 5"), QStringLiteral("тег"),        QStringLiteral("К-5"),
                              QStringLiteral("№5"),       QStringLiteral("01/03/2024"), QString()};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(request.S[i], series[i]) << "S" << i + 1;
    EXPECT_EQ(request.SeriesDates[0], DATE(COleDateTime(2024, 3, 1, 0, 0, 0)));
    EXPECT_EQ(request.SeriesDates[1], 0.0);
    request = ELEMENT_TEXT_REQUEST();
    request.ID = 987654;
    EXPECT_EQ(send(16, request), 0);

    // The entity's seventh text is its effective unit's short name.
    request = ELEMENT_TEXT_REQUEST();
    request.ID = item;
    ASSERT_EQ(send(etEntity, request), 1);
    EXPECT_EQ(request.S[0], QStringLiteral("Сахар"));
    EXPECT_EQ(request.S[6], QStringLiteral("кг%1").arg(m_round));
}

// The frame's names of references (0x4AE) for units, enumerations and their values, and price
// lists; and the element pages other libraries ask for (0x4B5).
TEST_F(ItemsWorkArea, FrameNamesReferencesAndMakesElementPages)
{
    ENUM_INFO colours;
    colours.Name = QStringLiteral("Цвета%1").arg(m_round);
    ASSERT_TRUE(colours.DB_UpdateName());
    ENUM_INFO red;
    red.EnumID = colours.ID;
    red.Name = QStringLiteral("Красный");
    ASSERT_TRUE(red.DB_UpdateValue());
    // Returns the name when the frame answers with anything but 0, otherwise the answer in angle
    // brackets. That keeps a kind nobody handles, "<0>", apart from one that is handled but has an
    // empty name. For a value of an enumeration, extra carries the id of the enumeration.
    const auto name = [](long kind, long id, long extra = 0) {
        CMainWndRequest request;
        request.id = id;
        request.word = extra;
        const LRESULT answer =
            extGetMainFrame()->SendMessage(WM_ZEM_MAINREQUEST, WPARAM(kind), reinterpret_cast<LPARAM>(&request));
        return answer ? request.text : QStringLiteral("<%1>").arg(answer);
    };
    EXPECT_EQ(name(27, unit), QStringLiteral("Килограмм"));
    EXPECT_EQ(name(27, 987654), QString());
    EXPECT_EQ(name(18, colours.ID), QStringLiteral("Цвета%1").arg(m_round));
    EXPECT_EQ(name(17, red.ID, colours.ID), QStringLiteral("Красный"));
    // A price list that is gone has a text of its own, where an unknown unit has an empty name.
    EXPECT_EQ(name(29, 987654), QStringLiteral("#Удален#"));
    EXPECT_EQ(name(44, unit), QStringLiteral("<0>")); // a kind no one names

    // Operation 1 puts a parameters page into request.Page and 2 a facts page; 3 takes the page
    // back and clears the pointer. Each page is given back before the next is asked for.
    ELEMENT_PAGE_REQUEST request;
    request.Operation = 1;
    request.Qualifier = 0;
    request.ID = item;
    request.Caption = QStringLiteral("Сахар");
    ASSERT_EQ(extGetMainFrame()->SendMessage(WM_ZEM_PARAMSPAGE, etEntity, reinterpret_cast<LPARAM>(&request)), 1);
    // The request holds only a general page pointer; the cast shows which kind of page the frame
    // made.
    auto* params = dynamic_cast<CParamsPP*>(request.Page);
    ASSERT_NE(params, nullptr);
    EXPECT_EQ(params->m_list.m_key.Type, etEntity);
    EXPECT_EQ(params->m_list.m_key.ID, item);
    EXPECT_EQ(params->m_strCaption, QStringLiteral("Сахар"));
    // params is not used after this call, because the page has been given back.
    request.Operation = 3;
    extGetMainFrame()->SendMessage(WM_ZEM_PARAMSPAGE, etEntity, reinterpret_cast<LPARAM>(&request));
    EXPECT_EQ(request.Page, nullptr);
    request.Operation = 2;
    request.ID = item;
    ASSERT_EQ(extGetMainFrame()->SendMessage(WM_ZEM_PARAMSPAGE, etEntity, reinterpret_cast<LPARAM>(&request)), 1);
    EXPECT_NE(dynamic_cast<CFactsPP*>(request.Page), nullptr);
    request.Operation = 3;
    extGetMainFrame()->SendMessage(WM_ZEM_PARAMSPAGE, etEntity, reinterpret_cast<LPARAM>(&request));
}

TEST_F(ItemsWorkArea, ClosingTheBookEmptiesTheCaches)
{
    // Fills the unit cache, so that the LookupUnit below has something to find and its failure
    // after the close means the cache was emptied.
    ASSERT_NE(FindUnit(unit), nullptr);
    EXPECT_EQ(eval(QStringLiteral("Workarea.Entity(%1).SeriesColl.Create(\"П-2\").Name").arg(item)), "П-2");
    CUnitImpl* cached = nullptr;
    ASSERT_TRUE(LookupUnit(unit, cached));
    // The id is read now, because no script can be asked once the probe is gone.
    const long series = std::stol(eval(QStringLiteral("Workarea.Entity(%1).SeriesColl(1).ID").arg(item)));
    ASSERT_NE(FindSeries(series), nullptr);

    // The scripts let go of their objects before the book closes, the same order as in the
    // fixture's TearDown for the cache tests.
    m_probe.reset();
    m_app->CloseDatabase();
    EXPECT_FALSE(LookupUnit(unit, cached));
    EXPECT_EQ(FindSeries(series), nullptr);
}

} // namespace itemsworkarea_test
