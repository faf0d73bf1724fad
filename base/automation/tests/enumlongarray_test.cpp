/*
 * Drives the enumerator through its COM interface with a small concrete class whose ids choose the
 * outcome: an object, no object or an exception. The fixture keeps the enumerator's own reference
 * in e, while obj points to the same object from inside, to set or read the position. Elements
 * come back as dispatch values, and idOf reads the id in them to show which were handed out and in
 * what order.
 */
#include <gtest/gtest.h>

#include "base/automation/enumlongarray.h"
#include "platform/com/tests/comtest.h"
#include "platform/core/olevariant.h"

namespace {

class CElement : public CAutomationObject {
public:
    explicit CElement(LONG id) : m_id(id) { EnableAutomation(); }
    LONG m_id;
};

class CEnumTest : public CEnumLongArray {
public:
    IDispatch* GetElementDispatch(LONG id) override
    {
        // Id 0 plays an element without an object and 99 one whose record fails to load; other ids
        // get a new element.
        if (id == 0)
            return nullptr;
        if (id == 99)
            throw COleDispatchException(10000, QStringLiteral("Record 99 cannot be read"));
        return (new CElement(id))->GetIDispatch(false); // the new object's reference
    }
    CEnumLongArray* NewEnumerator() override { return failClone ? nullptr : new CEnumTest; }
    static inline bool failClone = false;
};

LONG idOf(const VARIANT& v)
{
    // No test uses -1 as an id, so a missing object cannot pass for an element.
    if (v.vt != VT_DISPATCH || !v.pdispVal)
        return -1;
    // The cast holds because each object handed out here is a CElement.
    return static_cast<CElement*>(CAutomationObject::FromIDispatch(v.pdispVal))->m_id;
}

struct EnumFixture : ::testing::Test {
    IEnumVARIANT* e = nullptr;
    CEnumTest* obj = nullptr;
    void make(std::vector<LONG> ids)
    {
        obj = new CEnumTest;
        obj->m_ids = std::move(ids);
        e = obj->GetEnumVARIANT(false);
    }
    void TearDown() override
    {
        if (e)
            e->Release();
    }
};

TEST_F(EnumFixture, NextFillsThenAnswersFalseAtTheEnd)
{
    make({11, 12, 13});
    COleVariant v[2];
    ULONG fetched = 99;
    EXPECT_EQ(e->Next(2, v, &fetched), S_OK);
    EXPECT_EQ(fetched, 2u);
    EXPECT_EQ(idOf(v[0]), 11);
    EXPECT_EQ(idOf(v[1]), 12);
    // Next initialises the slots without releasing what they hold, so they are emptied before
    // reuse or the elements would leak.
    v[0].Clear();
    v[1].Clear();
    EXPECT_EQ(e->Next(2, v, &fetched), S_FALSE);
    EXPECT_EQ(fetched, 1u);
    EXPECT_EQ(idOf(v[0]), 13);
    EXPECT_EQ(v[1].vt, VT_EMPTY);
    v[0].Clear();
    EXPECT_EQ(e->Reset(), S_OK);
    EXPECT_EQ(e->Skip(5), S_FALSE);
    EXPECT_EQ(e->Next(1, v, nullptr), S_FALSE);
    EXPECT_EQ(e->Reset(), S_OK);
    // Exactly three ids are left, so this is a full skip although it ends at the same place as
    // Skip(5) above.
    EXPECT_EQ(e->Skip(3), S_OK);
    EXPECT_EQ(e->Next(1, nullptr, nullptr), E_POINTER);
    // 3 - 10 would wrap as an unsigned count; Skip takes it as nothing left and puts the position
    // back to 3.
    obj->m_position = 10; // set past the end by its collection: still the end
    EXPECT_EQ(e->Skip(1), S_FALSE);
    EXPECT_EQ(obj->m_position, 3u);
}

TEST_F(EnumFixture, CloneKeepsThePosition)
{
    make({11, 12, 13});
    COleVariant v;
    EXPECT_EQ(e->Next(1, &v, nullptr), S_OK);
    v.Clear();
    IEnumVARIANT* c = nullptr;
    ASSERT_EQ(e->Clone(&c), S_OK);
    COleVariant w[3];
    ULONG fetched = 0;
    EXPECT_EQ(c->Next(3, w, &fetched), S_FALSE);
    EXPECT_EQ(fetched, 2u);
    EXPECT_EQ(idOf(w[0]), 12);
    EXPECT_EQ(idOf(w[1]), 13);
    c->Release();
    EXPECT_EQ(e->Clone(nullptr), E_POINTER);
    CEnumTest::failClone = true;
    EXPECT_EQ(e->Clone(&c), E_OUTOFMEMORY);
    // The variable still held the released clone's address, so null here shows that Clone cleared
    // it before failing.
    EXPECT_EQ(c, nullptr);
    // The flag is static, so left set it would make clones fail in later tests too.
    CEnumTest::failClone = false;
}

TEST_F(EnumFixture, EmptyAndMissingElements)
{
    make({});
    COleVariant v(LONG(5));
    v.Clear();
    ULONG fetched = 7;
    EXPECT_EQ(e->Next(1, &v, &fetched), S_FALSE);
    EXPECT_EQ(fetched, 0u);
    EXPECT_EQ(v.vt, VT_EMPTY);
    // The next make overwrites e and TearDown releases just the last enumerator, so the first one
    // is released here.
    e->Release();
    make({0}); // an id without an object: a null dispatch value
    EXPECT_EQ(e->Next(1, &v, &fetched), S_OK);
    EXPECT_EQ(v.vt, VT_DISPATCH);
    EXPECT_EQ(v.pdispVal, nullptr);
}

TEST_F(EnumFixture, AnElementThatCannotBeMadeFailsTheCall)
{
    make({11, 99, 13});
    COleVariant v[2];
    ULONG fetched = 7;
    // Element 11 is made and the position moves to 1 before 99 throws; both steps have to be
    // undone.
    EXPECT_TRUE(FAILED(e->Next(2, v, &fetched)));
    EXPECT_EQ(fetched, 0u);
    EXPECT_EQ(v[0].vt, VT_EMPTY); // the element made before the failure was given back
    EXPECT_EQ(takeErrorDescription(), "Record 99 cannot be read");
    EXPECT_EQ(obj->m_position, 0u); // as before the call
    EXPECT_EQ(e->Next(1, v, &fetched), S_OK);
    EXPECT_EQ(idOf(v[0]), 11);
}

TEST_F(EnumFixture, AnswersItsInterfaces)
{
    make({1});
    ComPtr<IUnknown> unk;
    EXPECT_EQ(e->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(unk.put())), S_OK);
    ComPtr<IEnumVARIANT> again;
    // Going through IUnknown and back has to reach the same nested interface of the same object.
    EXPECT_EQ(unk->QueryInterface(IID_IEnumVARIANT, reinterpret_cast<void**>(again.put())), S_OK);
    EXPECT_EQ(again.get(), e);
}

} // namespace
