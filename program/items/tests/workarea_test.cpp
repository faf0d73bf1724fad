// The work area hands scripts the price lists and kinds, the default list and the database's
// parameters and facts; closing the book empties the caches behind them.
#include "program/items/tests/valuesfixture.h"
#include "program/shell/tests/programtest.h"

#include "program/items/pricecache.h"
#include "program/items/register.h"
#include "program/shell/workarea.h"

#include <memory>

namespace {

class WorkareaValues : public ProgramTest {
protected:
    void RegisterAreas() override { RegisterItemObjects(); }
    std::string eval(const char* expression) { return probe().Eval(QString::fromUtf8(expression)); }
    std::string run(const char* statements) { return probe().Run(QString::fromUtf8(statements)); }
};

TEST_F(WorkareaValues, MembersServeScriptsUntilTheBookCloses)
{
    ASSERT_EQ(run("Set L = Workarea.PriceLists.Create(\"Скрипт\") : Workarea.DefPriceList = L.ID : "
                  "Set K = Workarea.PriceKinds.Create(1, \"Вид\") : Set P = Workarea.Params : "
                  "Set F = Workarea.Facts(DateSerial(2024, 5, 1))"),
              "");
    EXPECT_EQ(eval("(Workarea.DefPriceList = L.ID) & \" \" & (Workarea.PriceList(L.ID) Is L) & \" \" & "
                   "Workarea.PriceKind(K.ID).Name & \" \" & (Workarea.PriceList(987654) Is Nothing)"),
              "True True Вид True");
    // The work area keeps its parameters, and the facts of the last date asked.
    EXPECT_EQ(eval("(Workarea.Params Is P) & \" \" & (Workarea.Facts(DateSerial(2024, 5, 1)) Is F) & \" \" & "
                   "(Workarea.Facts Is F) & \" \" & (Workarea.Facts Is Workarea.Facts) & \" \" & "
                   "(P.Parent Is Workarea) & \" \" & (F.Parent Is Workarea)"),
              "True True False True True True");
    ASSERT_TRUE(extPriceLists().m_loaded);
    CPriceList* held = GetPriceList(std::stol(eval("L.ID")));
    ASSERT_NE(held, nullptr);
    held->ExternalAddRef();
    m_probe.reset();

    Stop();
    EXPECT_FALSE(extPriceLists().m_loaded);
    EXPECT_TRUE(extPriceLists().Objects().empty());
    EXPECT_FALSE(extPriceKinds().m_loaded);
    EXPECT_TRUE(extPriceKinds().Objects().empty());
    EXPECT_EQ(extPriceLists().m_defaultId, 0);
    // What a script still holds keeps its last values.
    EXPECT_EQ(held->m_name, QStringLiteral("Скрипт"));
    held->ExternalRelease();
}

} // namespace
