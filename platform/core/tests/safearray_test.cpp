/*
 * Checks the C-style array functions: bounds, the layout of elements in memory, copying, and
 * resizing of the last dimension. Elements go in as copies and come out as copies, so the caller
 * frees both what it put in and what it got out. An array belongs to whoever holds its pointer
 * until it is destroyed or handed to a variant. Errors come back as result codes, except that
 * creation answers with a null pointer.
 */
#include "platform/core/safearray.h"

#include "platform/core/olevariant.h"

#include <gtest/gtest.h>

namespace {

TEST(SafeArray, TwoDimensionsWithLowerBoundsLieFirstIndexFastest)
{
    // Each bound is a count followed by a lower index: {2, -1} ends at -1 + 2 - 1 = 0.
    const SAFEARRAYBOUND bounds[2] = {{3, 1}, {2, -1}}; // (1 To 3, -1 To 0)
    SAFEARRAY* psa = SafeArrayCreate(VT_I4, 2, bounds);
    ASSERT_NE(psa, nullptr);
    EXPECT_EQ(SafeArrayGetDim(psa), 2u);
    LONG lo, hi;
    ASSERT_EQ(SafeArrayGetLBound(psa, 1, &lo), S_OK);
    ASSERT_EQ(SafeArrayGetUBound(psa, 1, &hi), S_OK);
    EXPECT_EQ(lo, 1);
    EXPECT_EQ(hi, 3);
    ASSERT_EQ(SafeArrayGetLBound(psa, 2, &lo), S_OK);
    ASSERT_EQ(SafeArrayGetUBound(psa, 2, &hi), S_OK);
    EXPECT_EQ(lo, -1);
    EXPECT_EQ(hi, 0);
    // Dimensions are numbered from 1, so both 0 and 3 are out of range here.
    EXPECT_EQ(SafeArrayGetLBound(psa, 3, &lo), DISP_E_BADINDEX);
    EXPECT_EQ(SafeArrayGetLBound(psa, 0, &lo), DISP_E_BADINDEX);

    for (LONG j = -1; j <= 0; ++j)
        for (LONG i = 1; i <= 3; ++i) {
            const LONG index[2] = {i, j};
            const LONG value = i * 10 + j;
            ASSERT_EQ(SafeArrayPutElement(psa, index, &value), S_OK);
        }
    LONG* data = nullptr;
    ASSERT_EQ(SafeArrayAccessData(psa, reinterpret_cast<void**>(&data)), S_OK);
    // Element (i, j) lies at (i - 1) + 3 * (j + 1): (2, 0) is at 1 + 3 = 4 and holds 20.
    const LONG expected[6] = {9, 19, 29, 10, 20, 30};
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(data[k], expected[k]) << k;
    // Access to the data locks the array, and it cannot be destroyed until the matching
    // SafeArrayUnaccessData.
    EXPECT_EQ(SafeArrayDestroy(psa), DISP_E_ARRAYISLOCKED);
    ASSERT_EQ(SafeArrayUnaccessData(psa), S_OK);

    // Each index is one step outside its bounds. By the layout above, (4, 0) would land on slot 6
    // of 6 and (1, -2) on slot -3.
    const LONG outside[2] = {4, 0};
    LONG value = 0;
    EXPECT_EQ(SafeArrayGetElement(psa, outside, &value), DISP_E_BADINDEX);
    const LONG below[2] = {1, -2};
    EXPECT_EQ(SafeArrayPutElement(psa, below, &value), DISP_E_BADINDEX);
    EXPECT_EQ(SafeArrayDestroy(psa), S_OK);
}

TEST(SafeArray, StringsAndVariantsAreCopiedInAndOut)
{
    SAFEARRAY* psa = SafeArrayCreateVector(VT_BSTR, 0, 2);
    ASSERT_NE(psa, nullptr);
    BSTR s = SysAllocString(u"первый");
    const LONG zero = 0;
    // A string is passed in as the BSTR itself, not as a pointer to it; on the way out the address
    // of a BSTR is given.
    ASSERT_EQ(SafeArrayPutElement(psa, &zero, s), S_OK);
    SysFreeString(s); // the array keeps its own copy
    BSTR out = nullptr;
    ASSERT_EQ(SafeArrayGetElement(psa, &zero, &out), S_OK);
    EXPECT_EQ(BstrToQString(out), QStringLiteral("первый"));
    SysFreeString(out);

    SAFEARRAY* copy = nullptr;
    ASSERT_EQ(SafeArrayCopy(psa, &copy), S_OK);
    // The source goes first, so the copy can only be read if it has strings of its own.
    ASSERT_EQ(SafeArrayDestroy(psa), S_OK);
    ASSERT_EQ(SafeArrayGetElement(copy, &zero, &out), S_OK);
    EXPECT_EQ(BstrToQString(out), QStringLiteral("первый"));
    SysFreeString(out);

    // An array inside a VARIANT is copied with it and freed by VariantClear.
    COleVariant holder;
    holder.vt = VT_ARRAY | VT_BSTR;
    // From here on holder owns the array. Destroying copy separately as well would free it twice.
    holder.parray = copy;
    COleVariant twin(holder);
    // With a shared pointer both variants would free the same array.
    EXPECT_NE(twin.parray, holder.parray);
    VARIANT text;
    VariantInit(&text);
    EXPECT_EQ(VariantChangeType(&text, &holder, 0, VT_BSTR), DISP_E_TYPEMISMATCH);

    SAFEARRAY* vars = SafeArrayCreateVector(VT_VARIANT, 1, 1);
    // This vector starts at index 1 and has one element, so 1 is its only index.
    const LONG one = 1;
    COleVariant v(u"x");
    ASSERT_EQ(SafeArrayPutElement(vars, &one, &v), S_OK);
    VARIANT got;
    ASSERT_EQ(SafeArrayGetElement(vars, &one, &got), S_OK);
    EXPECT_EQ(BstrToQString(got.bstrVal), QStringLiteral("x"));
    VariantClear(&got);
    SafeArrayDestroy(vars);
}

TEST(SafeArray, RedimChangesTheLastDimension)
{
    const SAFEARRAYBOUND bounds[2] = {{2, 0}, {2, 0}};
    SAFEARRAY* psa = SafeArrayCreate(VT_VARIANT, 2, bounds);
    ASSERT_NE(psa, nullptr);
    const LONG keep[2] = {1, 1};
    COleVariant v(u"kept");
    ASSERT_EQ(SafeArrayPutElement(psa, keep, &v), S_OK);
    // The last index varies slowest, so growth adds slots at the end and old elements keep their
    // place: (1, 1) is at 1 + 2 * 1 = 3 before and after.
    const SAFEARRAYBOUND grow{4, 0};
    ASSERT_EQ(SafeArrayRedim(psa, &grow), S_OK);
    LONG hi;
    SafeArrayGetUBound(psa, 2, &hi);
    EXPECT_EQ(hi, 3);
    VARIANT got;
    ASSERT_EQ(SafeArrayGetElement(psa, keep, &got), S_OK);
    EXPECT_EQ(BstrToQString(got.bstrVal), QStringLiteral("kept"));
    VariantClear(&got);
    const LONG fresh[2] = {1, 3};
    ASSERT_EQ(SafeArrayGetElement(psa, fresh, &got), S_OK);
    EXPECT_EQ(got.vt, VT_EMPTY);
    const SAFEARRAYBOUND shrink{1, 0};
    ASSERT_EQ(SafeArrayRedim(psa, &shrink), S_OK);
    // Only second index 0 is left, so (1, 1) is gone and 2 * 1 elements remain.
    EXPECT_EQ(SafeArrayGetElement(psa, keep, &got), DISP_E_BADINDEX);
    EXPECT_EQ(SafeArrayElementCount(psa), 2u);
    SafeArrayDestroy(psa);

    // The product is 2^32 elements, which wraps to 0 in 32 bits; creation must fail and not hand
    // out a tiny block.
    const SAFEARRAYBOUND absurd[2] = {{0x10000, 0}, {0x10000, 0}};
    EXPECT_EQ(SafeArrayCreate(VT_VARIANT, 2, absurd), nullptr);
    EXPECT_EQ(SafeArrayCreate(VT_NULL, 1, absurd), nullptr);
}

TEST(SafeArray, RedimGrownOneByOneKeepsElementsAndClearsWhatItDropped)
{
    // Grown geometrically: the spare room left by a growth or a shrink must read as Empty
    // when the array grows into it again.
    SAFEARRAYBOUND one{1, 0};
    SAFEARRAY* psa = SafeArrayCreate(VT_VARIANT, 1, &one);
    ASSERT_NE(psa, nullptr);
    // Moving every element at each of these steps would add up to about five billion moves.
    for (LONG i = 0; i < 100000; ++i) {
        const SAFEARRAYBOUND grow{ULONG(i + 1), 0};
        ASSERT_EQ(SafeArrayRedim(psa, &grow), S_OK);
        COleVariant v(QString::number(i));
        ASSERT_EQ(SafeArrayPutElement(psa, &i, &v), S_OK);
    }
    const SAFEARRAYBOUND shrink{2, 0};
    ASSERT_EQ(SafeArrayRedim(psa, &shrink), S_OK);
    const SAFEARRAYBOUND regrow{50, 0};
    // Slots 2 to 49 held the strings "2" to "49" before the shrink, so a slot that was not cleared
    // would show its old text.
    ASSERT_EQ(SafeArrayRedim(psa, &regrow), S_OK);
    auto* data = static_cast<VARIANT*>(psa->pvData);
    EXPECT_EQ(BstrToQString(data[1].bstrVal), QStringLiteral("1"));
    for (int i = 2; i < 50; ++i)
        EXPECT_EQ(data[i].vt, VT_EMPTY) << i;
    SafeArrayDestroy(psa);
}

} // namespace
