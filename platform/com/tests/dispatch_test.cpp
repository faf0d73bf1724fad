// An object published through a dispatch table, called as a script engine calls it.

#include <gtest/gtest.h>

#include "platform/com/automationobject.h"
#include "platform/com/enumerators.h"
#include "platform/com/errorinfo.h"
#include "platform/com/olefont.h"
#include "platform/com/tests/comtest.h"
#include "platform/core/context.h"
#include "platform/core/safearray.h"

namespace {

// Publishes small C++ objects through dispatch tables and checks what a caller sees through
// IDispatch. CTestBook offers one member for each calling rule under test, CTestCells is the
// object behind its Self property, and CTestSheet derives from CTestBook to test table
// inheritance. The tests call mostly through the helpers of comtest.h, then compare the result
// code, the returned value and the public fields of the C++ object. They pass DISPIDs as plain
// numbers, so a number changed in a table must be changed in the tests too.
const IID IID_ITestCells = {0x11111113, 0x2222, 0x3333, {1, 2, 3, 4, 5, 6, 7, 8}};

// A collection whose default member reads and writes by index.
class CTestCells : public CAutomationObject {
public:
    CTestCells() { EnableAutomation(); }
    const DispatchMap* GetDispatchMap() const override { return &dispatchMap(); }
    static const DispatchMap& dispatchMap()
    {
        // The table is built on the first call and shared by all objects of the class;
        // initialization of a local static is thread-safe.
        static const DispatchMap map = [] {
            DispatchMap m(QStringLiteral("ITestCells"), IID_ITestCells);
            // DISPID_VALUE makes Value the default member. Row is the only named parameter; the
            // writer takes the new value after it.
            DispatchMapBuilder<CTestCells>(m).property(u"Value", DISPID_VALUE, &CTestCells::Get, &CTestCells::Set,
                                                       {u"Row"});
            return m;
        }();
        return map;
    }
    // A row never written reads as an empty string, and reading does not add it to the hash.
    QString Get(LONG row) { return m_values.value(row); }
    void Set(LONG row, const QString& v) { m_values[row] = v; }
    QHash<LONG, QString> m_values;
};

const IID IID_ITestBook = {0x11111111, 0x2222, 0x3333, {1, 2, 3, 4, 5, 6, 7, 8}};

class CTestBook : public CAutomationObject {
public:
    CTestBook() { EnableAutomation(); }

    const DispatchMap* GetDispatchMap() const override { return &dispatchMap(); }
    static const DispatchMap& dispatchMap()
    {
        static const DispatchMap map = [] {
            DispatchMap m(QStringLiteral("ITestBook"), IID_ITestBook);
            // optional(n) applies to the member added just before it: Move may omit all four
            // arguments, Note only its index. The alias makes DISPID_VALUE answer as member 8, so
            // the default member of a book is Item.
            DispatchMapBuilder<CTestBook>(m)
                .property(u"Visible", 1, &CTestBook::GetVisible, &CTestBook::SetVisible)
                .readOnly(u"TypeName", 6, &CTestBook::GetTypeName)
                .method(u"Move", 21, &CTestBook::Move, {u"Left", u"Top", u"Width", u"Height"})
                .optional(4)
                .method(u"Sum", 30, &CTestBook::Sum, {u"First", u"Second"})
                .method(u"Swap", 31, &CTestBook::Swap, {u"A", u"B"})
                .property(u"Cell", 32, &CTestBook::GetCell, &CTestBook::SetCell, {u"Row", u"Col"})
                .method(u"Fail", 33, &CTestBook::Fail)
                .method(u"SumArray", 34, &CTestBook::SumArray, {u"Values"})
                .readOnly(u"Item", 8, &CTestBook::Item, {u"Index"})
                .alias(u"_Item", DISPID_VALUE, 8)
                .readOnly(u"_NewEnum", DISPID_NEWENUM, &CTestBook::NewEnum)
                .readOnly(u"Self", 35, &CTestBook::Self)
                .method(u"Spawn", 36, &CTestBook::Spawn)
                .property(u"Note", 37, &CTestBook::GetNote, &CTestBook::SetNote, {u"Field"})
                .optional(1);
            return m;
        }();
        return map;
    }

    bool GetVisible() { return m_visible; }
    void SetVisible(bool v) { m_visible = v; }
    QString GetTypeName() { return QStringLiteral("ShtBook"); }
    // Records what arrived so that a test can compare it: the number itself, or -1 for an argument
    // left out. lVal is read without conversion, so the tests pass VT_I4 values.
    void Move(const VARIANT& left, const VARIANT& top, const VARIANT& width, const VARIANT& height)
    {
        m_given.clear();
        for (const VARIANT* v : {&left, &top, &width, &height})
            m_given.push_back(v->vt == VT_ERROR && v->scode == DISP_E_PARAMNOTFOUND ? -1 : COleVariant(*v).lVal);
    }
    LONG Sum(LONG a, LONG b) { return a * 10 + b; } // order-sensitive on purpose
    // Works on whole VARIANTs, so the types change places along with the values. The by-reference
    // tests rely on this to see conversion on the way back.
    void Swap(VARIANT* a, VARIANT* b)
    {
        // The copy must be taken first, because VariantCopy clears its destination and the old
        // value of a would be lost.
        COleVariant t(*a);
        VariantCopy(a, b);
        VariantCopy(b, &t);
    }
    // Row and column are packed into one key: (2, 3) is stored under 203 and (3, 2) under 302.
    // Keys stay distinct only while columns lie between 0 and 99.
    QString GetCell(LONG row, LONG col) { return m_cells.value(row * 100 + col); }
    void SetCell(LONG row, LONG col, const QString& text) { m_cells[row * 100 + col] = text; }
    // Adds up an array of values, as ranges take them from scripts (also by reference).
    double SumArray(const VARIANT& values)
    {
        // Fail throws, so the code below runs only for an array of one dimension.
        if (!(values.vt & VT_ARRAY) || SafeArrayGetDim(values.parray) != 1)
            Fail();
        // These starting values describe an empty range. An array without elements also has an
        // upper bound one below its lower bound, so the loop is skipped and the sum is 0.
        LONG lo = 0, hi = -1;
        SafeArrayGetLBound(values.parray, 1, &lo);
        SafeArrayGetUBound(values.parray, 1, &hi);
        double sum = 0;
        for (LONG i = lo; i <= hi; ++i) {
            // A new variant for each element, so that the copy made by SafeArrayGetElement is
            // freed at the end of each pass. The elements are read as VARIANTs, which is why the
            // tests pass VT_VARIANT arrays.
            COleVariant v;
            SafeArrayGetElement(values.parray, &i, &v);
            v.ChangeType(VT_R8);
            sum += v.dblVal;
        }
        return sum;
    }
    // The exception leaves the member as a C++ throw; the caller of Invoke sees DISP_E_EXCEPTION
    // with error number 10000.
    void Fail() { throw COleDispatchException(10000, QStringLiteral("Недопустимое значение аргумента")); }
    // Indexes 1 to 3 all give the same font object; others fail with 10000. The argument true adds
    // a reference, which passes to the caller with the result.
    IDispatch* Item(LONG index)
    {
        if (index < 1 || index > 3)
            Fail();
        return m_font.GetIDispatch(true);
    }
    IDispatch* Self() { return m_grid.GetIDispatch(true); }
    // Returns the same object as Self but is published as a method and counts its runs, so a test
    // can prove that it was not called.
    IDispatch* Spawn()
    {
        ++m_spawned;
        return m_grid.GetIDispatch(true);
    }
    IUnknown* NewEnum() { return CreateVariantEnumerator({COleVariant(LONG(1)), COleVariant(LONG(2))}); }

    // A property whose index may be left out: the note of a field, or of the book.
    QString GetNote(const VARIANT& field) { return m_notes.value(fieldName(field)); }
    void SetNote(const VARIANT& field, const QString& text) { m_notes[fieldName(field)] = text; }
    // An omitted index arrives as VT_ERROR and maps to the key "(book)", so the note of the book
    // lives in the same hash as the notes of fields.
    static QString fieldName(const VARIANT& field)
    {
        return field.vt == VT_ERROR ? QStringLiteral("(book)") : COleVariant(field).ToString();
    }

    bool m_visible = false;
    QHash<QString, QString> m_notes;
    std::vector<LONG> m_given;
    int m_spawned = 0;
    QHash<LONG, QString> m_cells;
    CStdFont m_font; // lives with the book in these tests
    // Held by value, so it is destroyed with the book and no reference to it may be used after
    // that.
    CTestCells m_grid;
};

// Each test gets a new book. The declaration order matters, as d is obtained from book; d is
// borrowed, and the single reference from creation is dropped in TearDown.
struct DispatchFixture : ::testing::Test {
    CTestBook* book = new CTestBook;
    IDispatch* d = book->GetIDispatch(false);
    void TearDown() override { book->ExternalRelease(); }
};

TEST_F(DispatchFixture, NamesResolveCaseInsensitivelyWithParameterNames)
{
    OLECHAR* names[] = {const_cast<OLECHAR*>(u"move"), const_cast<OLECHAR*>(u"HEIGHT"), const_cast<OLECHAR*>(u"nope")};
    DISPID ids[3];
    // One unknown name makes the whole call fail, yet the other names are still resolved and the
    // unknown one gets DISPID_UNKNOWN.
    EXPECT_EQ(d->GetIDsOfNames(IID_NULL, names, 3, 0, ids), DISP_E_UNKNOWNNAME);
    EXPECT_EQ(ids[0], 21);
    // Parameter names resolve to zero-based positions: Height is the fourth parameter of Move,
    // hence 3.
    EXPECT_EQ(ids[1], 3);
    EXPECT_EQ(ids[2], DISPID_UNKNOWN);
    EXPECT_EQ(dispidOf(d, "visible"), 1);
    HRESULT hr = S_OK;
    EXPECT_EQ(dispidOf(d, "Missing", &hr), DISPID_UNKNOWN);
    EXPECT_EQ(hr, DISP_E_UNKNOWNNAME);
    DISPID id;
    EXPECT_EQ(d->GetIDsOfNames(IID_IDispatch, names, 1, 0, &id), DISP_E_UNKNOWNINTERFACE);
    // The interface identifier must be IID_NULL. It is refused before the null argument block
    // matters.
    EXPECT_EQ(d->Invoke(1, IID_IDispatch, 0, DISPATCH_PROPERTYGET, nullptr, nullptr, nullptr, nullptr),
              DISP_E_UNKNOWNINTERFACE);
}

TEST_F(DispatchFixture, PropertiesReadAndWriteWithConversion)
{
    VARIANT text;
    VariantInit(&text);
    COleVariant yes(QStringLiteral("True"));
    DISPID put = DISPID_PROPERTYPUT;
    // In a property write the new value is a named argument with the id DISPID_PROPERTYPUT. Here
    // the text "True" has to be converted to the bool that SetVisible takes.
    EXPECT_EQ(invoke(d, 1, DISPATCH_PROPERTYPUT, {yes}, {put}).hr, S_OK);
    EXPECT_TRUE(book->m_visible);
    // A script engine often cannot tell a property read from a call without arguments, so it sets
    // both flags; the property must still answer.
    CallResult r = invoke(d, 1, DISPATCH_PROPERTYGET | DISPATCH_METHOD);
    ASSERT_EQ(r.hr, S_OK);
    EXPECT_EQ(r.value.vt, VT_BOOL);
    EXPECT_EQ(r.value.boolVal, VARIANT_TRUE);

    r = invokeByName(d, "TypeName", DISPATCH_PROPERTYGET);
    EXPECT_EQ(r.value.vt, VT_BSTR);
    EXPECT_EQ(BstrToQString(r.value.bstrVal), "ShtBook");

    // A read-only property refuses a write with the standard error.
    r = invoke(d, 6, DISPATCH_PROPERTYPUT, {COleVariant(QStringLiteral("x"))}, {put});
    EXPECT_EQ(r.hr, DISP_E_EXCEPTION);
    EXPECT_EQ(r.errorNumber, CTL_E_SETNOTSUPPORTED);

    // Indexed property: the writer takes the indexes and then the value.
    EXPECT_EQ(invoke(d, 32, DISPATCH_PROPERTYPUT, {i4(2), i4(3), COleVariant(QStringLiteral("B3"))}, {put}).hr, S_OK);
    r = invoke(d, 32, DISPATCH_PROPERTYGET, {i4(2), i4(3)});
    EXPECT_EQ(BstrToQString(r.value.bstrVal), "B3");
    // The indexes are swapped, so the lookup uses key 302 instead of 203 and finds nothing. This
    // shows that the indexes keep their order.
    EXPECT_EQ(BstrToQString(invoke(d, 32, DISPATCH_PROPERTYGET, {i4(3), i4(2)}).value.bstrVal), "");
}

TEST_F(DispatchFixture, ArgumentsFollowAutomationOrderAndNames)
{
    struct Case {
        std::vector<VARIANT> args;
        std::vector<DISPID> named;
        HRESULT hr;
        LONG value;
    };
    COleVariant two(QStringLiteral("2")), x(QStringLiteral("x"));
    // The ids in named belong to the last arguments. With {1, 0}, the value 1 goes to Second and 2
    // to First, so Sum gives 2 * 10 + 1 = 21. With {1}, the value 1 is positional and 2 goes to
    // Second, giving 12.
    const Case cases[] = {
        {{i4(1), i4(2)}, {}, S_OK, 12},
        {{two, i4(1)}, {}, S_OK, 21}, // text converted to a number
        {{i4(1), i4(2)}, {1, 0}, S_OK, 21}, // both named, in reverse
        {{i4(1), i4(2)}, {1}, S_OK, 12}, // positional then named
        {{i4(1)}, {}, DISP_E_PARAMNOTOPTIONAL, 0}, // a required one left out
        {{i4(1), i4(2), i4(3)}, {}, DISP_E_BADPARAMCOUNT, 0},
        {{i4(1), i4(2)}, {5}, DISP_E_PARAMNOTFOUND, 0}, // no parameter 5
        {{x, i4(2)}, {}, DISP_E_TYPEMISMATCH, 0},
    };
    for (const Case& c : cases) {
        CallResult r = invoke(d, 30, DISPATCH_METHOD, c.args, c.named);
        EXPECT_EQ(r.hr, c.hr);
        // The value is compared only after success; for the failing rows the 0 is just a filler.
        if (c.hr == S_OK) {
            EXPECT_EQ(r.value.vt, VT_I4);
            EXPECT_EQ(r.value.lVal, c.value);
        }
    }
    // The argument error names the position in rgvarg: "x" is the first argument, rgvarg[1].
    CallResult r = invoke(d, 30, DISPATCH_METHOD, {COleVariant(QStringLiteral("x")), i4(2)});
    EXPECT_EQ(r.argErr, 1u);
}

TEST_F(DispatchFixture, OptionalArgumentsArriveAsMissing)
{
    EXPECT_EQ(invoke(d, 21, DISPATCH_METHOD).hr, S_OK);
    EXPECT_EQ(book->m_given, (std::vector<LONG>{-1, -1, -1, -1}));
    // An argument passed explicitly as DISP_E_PARAMNOTFOUND counts as left out, and so does the
    // fourth one, which is not passed at all.
    EXPECT_EQ(invoke(d, 21, DISPATCH_METHOD, {i4(5), missingArg(), i4(7)}).hr, S_OK);
    EXPECT_EQ(book->m_given, (std::vector<LONG>{5, -1, 7, -1}));
    // Move Height:=9
    EXPECT_EQ(invoke(d, 21, DISPATCH_METHOD, {i4(9)}, {3}).hr, S_OK);
    // The named id 3 puts 9 in the last position, and the three parameters before it are filled in
    // as left out.
    EXPECT_EQ(book->m_given, (std::vector<LONG>{-1, -1, -1, 9}));
}

// book.Note = "a" and book.Note("Title") = "b": a writer's optional index may be left out, its
// value may not.
TEST_F(DispatchFixture, AWritersOptionalIndexMayBeLeftOut)
{
    DISPID put = DISPID_PROPERTYPUT;
    // The only argument carries the DISPID_PROPERTYPUT id, so it is taken as the value and not as
    // the index; the text is stored under "(book)".
    EXPECT_EQ(invoke(d, 37, DISPATCH_PROPERTYPUT, {COleVariant(QStringLiteral("a"))}, {put}).hr, S_OK);
    EXPECT_EQ(invoke(d, 37, DISPATCH_PROPERTYPUT,
                     {COleVariant(QStringLiteral("Title")), COleVariant(QStringLiteral("b"))}, {put})
                  .hr,
              S_OK);
    EXPECT_EQ(book->m_notes.value(QStringLiteral("(book)")), "a");
    EXPECT_EQ(BstrToQString(invoke(d, 37, DISPATCH_PROPERTYGET, {COleVariant(QStringLiteral("Title"))}).value.bstrVal),
              "b");
    // The value itself is marked as left out here. Only the index is optional, so the write is
    // refused.
    EXPECT_EQ(invoke(d, 37, DISPATCH_PROPERTYPUT, {missingArg()}, {put}).hr, DISP_E_PARAMNOTOPTIONAL);
}

TEST_F(DispatchFixture, ByReferenceArgumentsAreWrittenBack)
{
    COleVariant a(LONG(1)), b(QStringLiteral("two"));
    // DispRef passes the caller's own variables, so after the swap each one has the other's type
    // as well as its value.
    EXPECT_EQ(invoke(d, 31, DISPATCH_METHOD, {DispRef(&a), DispRef(&b)}).hr, S_OK);
    EXPECT_EQ(a.vt, VT_BSTR);
    EXPECT_EQ(BstrToQString(a.bstrVal), "two");
    EXPECT_EQ(b.vt, VT_I4);
    EXPECT_EQ(b.lVal, 1);

    // A typed reference keeps its type: the value is converted back on the way out.
    LONG l = 5;
    BSTR s = QStringToBstr("7");
    VARIANT refL, refS;
    refL.vt = VT_BYREF | VT_I4;
    refL.plVal = &l;
    refS.vt = VT_BYREF | VT_BSTR;
    refS.pbstrVal = &s;
    // Swap leaves text in the first argument and a number in the second. Writing back turns "7"
    // into the LONG 7 and 5 into the string "5", as the references demand.
    EXPECT_EQ(invoke(d, 31, DISPATCH_METHOD, {refL, refS}).hr, S_OK);
    EXPECT_EQ(l, 7);
    EXPECT_EQ(BstrToQString(s), "5");
    // Frees the string that s holds after the call, which is the one written back.
    SysFreeString(s);

    // By value: the caller's variables stay as they were.
    COleVariant x(LONG(1)), y(LONG(2));
    // The values are passed without VT_BYREF, so Swap exchanges only what the call holds and x
    // keeps its 1.
    EXPECT_EQ(invoke(d, 31, DISPATCH_METHOD, {x, y}).hr, S_OK);
    EXPECT_EQ(x.lVal, 1);
}

TEST_F(DispatchFixture, ByReferenceArraysAndWideIntegersComeBack)
{
    // Typed references of every kind a host may pass: the call succeeds and the values cross.
    SAFEARRAY* three = SafeArrayCreateVector(VT_VARIANT, 1, 3);
    VARIANT refArr;
    VariantInit(&refArr);
    refArr.vt = VT_BYREF | VT_ARRAY | VT_VARIANT;
    refArr.pparray = &three;
    COleVariant two;
    two.vt = VT_ARRAY | VT_VARIANT;
    two.parray = SafeArrayCreateVector(VT_VARIANT, 0, 2);
    // The arrays have three and two elements, so the counts checked below show that whole arrays
    // changed places in both directions.
    ASSERT_EQ(invoke(d, 31, DISPATCH_METHOD, {refArr, DispRef(&two)}).hr, S_OK);
    EXPECT_EQ(SafeArrayElementCount(three), 2u);
    EXPECT_EQ(SafeArrayElementCount(two.parray), 3u);
    // This variable now holds the array of two elements. The array of three belongs to the variant
    // two, whose destructor frees it.
    SafeArrayDestroy(three);

    LONGLONG big = 5;
    VARIANT ref8;
    VariantInit(&ref8);
    ref8.vt = VT_BYREF | VT_I8;
    ref8.pllVal = &big;
    COleVariant seven(LONG(7));
    ASSERT_EQ(invoke(d, 31, DISPATCH_METHOD, {ref8, DispRef(&seven)}).hr, S_OK);
    // The 7 came from a VT_I4 variant and was widened to fit the LONGLONG. The untyped variant on
    // the other side simply takes over VT_I8.
    EXPECT_EQ(big, 7);
    EXPECT_EQ(seven.vt, VT_I8);

    // A reference to nothing is refused before the member runs.
    VARIANT dangling;
    VariantInit(&dangling);
    dangling.vt = VT_BYREF | VT_VARIANT;
    CallResult r = invoke(d, 31, DISPATCH_METHOD, {i4(1), dangling});
    EXPECT_EQ(r.hr, E_INVALIDARG);
    // The bad reference is the last argument, and rgvarg is in reverse order, so its position is
    // 0.
    EXPECT_EQ(r.argErr, 0u);
}

TEST_F(DispatchFixture, ArrayArgumentsArriveWhole)
{
    COleVariant arr;
    arr.vt = VT_ARRAY | VT_VARIANT;
    // The lower bound is 1, not 0, so SumArray gets the right total only if it asks for the
    // bounds: 10 + 20 + 30 = 60.
    arr.parray = SafeArrayCreateVector(VT_VARIANT, 1, 3);
    for (LONG i = 1; i <= 3; ++i) {
        COleVariant v(LONG(i * 10));
        SafeArrayPutElement(arr.parray, &i, &v);
    }
    CallResult r = invoke(d, 34, DISPATCH_METHOD, {arr});
    ASSERT_EQ(r.hr, S_OK);
    EXPECT_EQ(r.value.dblVal, 60.0);
    r = invoke(d, 34, DISPATCH_METHOD, {DispRef(&arr)});
    EXPECT_EQ(r.value.dblVal, 60.0);
    EXPECT_EQ(SafeArrayElementCount(arr.parray), 3u); // the caller's array is untouched
    // A plain number is not an array, so SumArray ends in Fail and its error number comes through.
    EXPECT_EQ(invoke(d, 34, DISPATCH_METHOD, {i4(1)}).errorNumber, 10000);
}

TEST_F(DispatchFixture, ExceptionsCarryCodeSourceAndText)
{
    ScopedContext context; // the source name goes with it
    SetAutomationSourceName("Zemvik");
    EXCEPINFO ei{};
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    // Invoke is called directly because the helper does not keep the source text and always
    // supplies an EXCEPINFO, which the second call below has to omit.
    EXPECT_EQ(d->Invoke(33, IID_NULL, 0, DISPATCH_METHOD, &none, nullptr, &ei, nullptr), DISP_E_EXCEPTION);
    // An EXCEPINFO gives its error either in wCode or in scode; the other field must be 0.
    EXPECT_EQ(ei.wCode, 10000);
    EXPECT_EQ(ei.scode, 0);
    EXPECT_EQ(BstrToQString(ei.bstrDescription), "Недопустимое значение аргумента");
    EXPECT_EQ(BstrToQString(ei.bstrSource), "Zemvik");
    ClearExcepInfo(&ei);
    // No EXCEPINFO: still an exception, and the thread's error object has the text.
    EXPECT_EQ(d->Invoke(33, IID_NULL, 0, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr), DISP_E_EXCEPTION);
    EXPECT_EQ(takeErrorDescription(), "Недопустимое значение аргумента");
    ComPtr<IErrorInfo> info;
    EXPECT_EQ(GetErrorInfo(0, &info), S_FALSE); // taken once
    ComPtr<ISupportErrorInfo> sei;
    ASSERT_EQ(d->QueryInterface(IID_ISupportErrorInfo, reinterpret_cast<void**>(sei.put())), S_OK);
    // Rich errors are announced for the object's own dispatch interface and denied for an
    // interface it does not report errors for.
    EXPECT_EQ(sei->InterfaceSupportsErrorInfo(IID_ITestBook), S_OK);
    EXPECT_EQ(sei->InterfaceSupportsErrorInfo(IID_IEnumVARIANT), S_FALSE);
}

TEST_F(DispatchFixture, DefaultMemberAndEnumerator)
{
    // obj(2) is Item(2) through DISPID_VALUE.
    CallResult r = invoke(d, DISPID_VALUE, DISPATCH_METHOD | DISPATCH_PROPERTYGET, {i4(2)});
    ASSERT_EQ(r.hr, S_OK);
    ASSERT_EQ(r.value.vt, VT_DISPATCH);
    // Comparing pointers is enough, since asking the font with or without an added reference gives
    // the same interface pointer.
    EXPECT_EQ(r.value.pdispVal, book->m_font.GetIDispatch(false));
    // Index 4 is outside 1 to 3, so the error raised in Item must also come through when it is
    // reached by the alias.
    r = invoke(d, DISPID_VALUE, DISPATCH_PROPERTYGET, {i4(4)});
    EXPECT_EQ(r.hr, DISP_E_EXCEPTION);
    EXPECT_EQ(r.errorNumber, 10000);

    r = invoke(d, DISPID_NEWENUM, DISPATCH_PROPERTYGET);
    ASSERT_EQ(r.value.vt, VT_UNKNOWN);
    ComPtr<IEnumVARIANT> e;
    ASSERT_EQ(r.value.punkVal->QueryInterface(IID_IEnumVARIANT, reinterpret_cast<void**>(e.put())), S_OK);
    COleVariant v;
    ULONG fetched = 0;
    EXPECT_EQ(e->Next(1, &v, &fetched), S_OK);
    EXPECT_EQ(v.lVal, 1);

    // No member has the DISPID 999. The next call names an existing member but uses a kind of
    // access that a method does not offer.
    EXPECT_EQ(invoke(d, 999, DISPATCH_METHOD).hr, DISP_E_MEMBERNOTFOUND);
    EXPECT_EQ(invoke(d, 21, DISPATCH_PROPERTYPUT, {i4(1)}).hr, DISP_E_MEMBERNOTFOUND); // a method
}

TEST_F(DispatchFixture, ArgumentsOfAnObjectPropertyGoToItsDefaultMember)
{
    // book.Cells(3) = "x" writes the default member of the object that Cells gives;
    // book.Cells(3) reads it back.
    DISPID put = DISPID_PROPERTYPUT;
    COleVariant x(QStringLiteral("x"));
    // Self takes no index, so the 3 is passed on to the object it returns, and the write ends as
    // Set(3, "x") on m_grid.
    EXPECT_EQ(invoke(d, 35, DISPATCH_PROPERTYPUT, {i4(3), x}, {put}).hr, S_OK);
    EXPECT_EQ(book->m_grid.m_values.value(3), "x");
    CallResult r = invoke(d, 35, DISPATCH_METHOD | DISPATCH_PROPERTYGET, {i4(3)});
    ASSERT_EQ(r.hr, S_OK);
    EXPECT_EQ(BstrToQString(r.value.bstrVal), "x");
    // Without index arguments a write is a write of the read-only property itself.
    EXPECT_EQ(invoke(d, 35, DISPATCH_PROPERTYPUT, {x}, {put}).errorNumber, CTL_E_SETNOTSUPPORTED);
    EXPECT_EQ(book->m_grid.RefCount(), 1u); // the intermediate reference was given back
    // A method that gives an object is not run to reach its default member.
    EXPECT_EQ(invoke(d, 36, DISPATCH_METHOD, {i4(3)}).hr, DISP_E_BADPARAMCOUNT);
    // The refusal must come before the method runs, because running it could have side effects;
    // the counter shows that it did not run.
    EXPECT_EQ(book->m_spawned, 0);
}

TEST_F(DispatchFixture, ReferenceCountingAndInterfaces)
{
    ComPtr<IUnknown> unk;
    ASSERT_EQ(d->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(unk.put())), S_OK);
    // COM identity: asking any interface of an object for IUnknown must give the same pointer each
    // time.
    EXPECT_EQ(unk.get(), book->GetControllingUnknown());
    ComPtr<IDispatch> own;
    EXPECT_EQ(unk->QueryInterface(IID_ITestBook, reinterpret_cast<void**>(own.put())), S_OK);
    EXPECT_EQ(own.get(), d);
    // One reference from creation, one held by unk and one by own; d adds none because it was
    // obtained with false.
    EXPECT_EQ(book->RefCount(), 3u);
    // Starts as a non-null value so that the check below proves a failed QueryInterface clears the
    // output.
    void* none = reinterpret_cast<void*>(1);
    EXPECT_EQ(d->QueryInterface(IID_IConnectionPointContainer, &none), E_NOINTERFACE);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(CAutomationObject::FromIDispatch(d), book);
}

} // namespace

namespace {

const IID IID_ITestSheet = {0x11111112, 0x2222, 0x3333, {1, 2, 3, 4, 5, 6, 7, 8}};

// A derived class extends its base's table: base members answer, a member of the same DISPID is
// replaced, and the type information lists each DISPID once.
class CTestSheet : public CTestBook {
public:
    const DispatchMap* GetDispatchMap() const override { return &dispatchMap(); }
    static const DispatchMap& dispatchMap()
    {
        static const DispatchMap map = [] {
            // The base table is passed by address and must live as long as this one; it does,
            // being a local static that is completed before this table is built.
            DispatchMap m(QStringLiteral("ITestSheet"), IID_ITestSheet, &CTestBook::dispatchMap());
            // TypeName uses DISPID 6 again and so replaces the base member, while Index has a new
            // DISPID and is added.
            DispatchMapBuilder<CTestSheet>(m)
                .readOnly(u"TypeName", 6, &CTestSheet::GetSheetTypeName)
                .readOnly(u"Index", 50, &CTestSheet::GetIndex);
            return m;
        }();
        return map;
    }
    QString GetSheetTypeName() { return QStringLiteral("ShtSheet"); }
    LONG GetIndex() { return 4; }
};

TEST(DispatchInheritance, DerivedTablesExtendAndReplace)
{
    auto* sheet = new CTestSheet;
    IDispatch* d = sheet->GetIDispatch(false);
    EXPECT_EQ(BstrToQString(invokeByName(d, "typename", DISPATCH_PROPERTYGET).value.bstrVal), "ShtSheet");
    EXPECT_EQ(invokeByName(d, "Index", DISPATCH_PROPERTYGET).value.lVal, 4);
    // Sum is declared only in the base table, so this call shows that inherited members still
    // answer: 1 * 10 + 2 = 12.
    EXPECT_EQ(invokeByName(d, "Sum", DISPATCH_METHOD, {i4(1), i4(2)}).value.lVal, 12);
    ComPtr<ITypeInfo> ti;
    ASSERT_EQ(d->GetTypeInfo(0, 0, &ti), S_OK);
    TYPEATTR* ta = nullptr;
    ti->GetTypeAttr(&ta);
    EXPECT_EQ(ta->guid, IID_ITestSheet);
    // Copied now because the TYPEATTR must not be read after ReleaseTypeAttr.
    const WORD funcs = ta->cFuncs;
    ti->ReleaseTypeAttr(ta);
    int typeNames = 0;
    for (UINT i = 0; i < funcs; ++i) {
        FUNCDESC* fd = nullptr;
        ti->GetFuncDesc(i, &fd);
        // Counts the entries with DISPID 6. A result of 2 would mean that the base member is
        // listed beside its replacement.
        typeNames += fd->memid == 6;
        ti->ReleaseFuncDesc(fd);
    }
    EXPECT_EQ(typeNames, 1);
    // Drops the reference from creation; this test has no fixture to do it.
    sheet->ExternalRelease();
}

} // namespace
