// Err, Eval and Execute, GetRef, objects, the engine's identity, locale and the host's dialogs.
#include "platform/script/runtime.h"

#include "platform/com/classregistry.h"
#include "platform/com/errorinfo.h"
#include "platform/com/olepicture.h"
#include "platform/script/engine.h"
#include "platform/script/objects.h"
#include "platform/script/regexp.h"

#include <QFile>

namespace vbs::rt {

namespace {

void fnErr(Vm& vm, VARIANT*, int, VARIANT& r)
{
    setDispatch(r, vm.errObject());
}

void fnEval(Vm& vm, VARIANT* args, int, VARIANT& r)
{
    vm.evalText(toStr(args[0]), r, true, true);
}
void fnExecute(Vm& vm, VARIANT* args, int, VARIANT&)
{
    vm.executeText(toStr(args[0]), false);
}
void fnExecuteGlobal(Vm& vm, VARIANT* args, int, VARIANT&)
{
    vm.executeText(toStr(args[0]), true);
}

void fnGetRef(Vm& vm, VARIANT* args, int, VARIANT& r)
{
    QString name = toStr(args[0]);
    int slot = vm.globalSlot(name, false);
    if (slot < 0 || vm.global(slot).kind != GlobalKind::Proc)
        throwError(ErrInvalidCall);
    auto* ref = new FunctionRef(vm, vm.global(slot).proc);
    vclear(r);
    r.vt = VT_DISPATCH;
    r.pdispVal = ref;
}

// Error 429 naming the class, with what the class's server said when it said anything.
[[noreturn]] void throwCannotCreate(const QString& name)
{
    ScriptError e;
    e.number = ErrCannotCreate;
    e.description = errorDescription(ErrCannotCreate);
    e.detail = u'\'' + name + u'\'';
    IErrorInfo* info = nullptr;
    if (GetErrorInfo(0, &info) == S_OK && info) {
        BSTR why = nullptr;
        if (SUCCEEDED(info->GetDescription(&why)) && SysStringLen(why) > 0)
            e.detail += QStringLiteral(" (") + BstrToQString(why) + u')';
        SysFreeString(why);
        info->Release();
    }
    throw ScriptException{e};
}

void fnCreateObject(Vm& vm, VARIANT* args, int, VARIANT& r)
{
    QString name = toStr(args[0]);
    if (name.compare(u"VBScript.RegExp", Qt::CaseInsensitive) == 0) {
        IDispatch* re = createRegExp(vm);
        vclear(r);
        r.vt = VT_DISPATCH;
        r.pdispVal = re;
        return;
    }
    IDispatch* d = nullptr;
    SetErrorInfo(0, nullptr);
    HRESULT hr = CreateObjectFromName(name, &d);
    if (FAILED(hr) || !d)
        throwCannotCreate(name);
    vclear(r);
    r.vt = VT_DISPATCH;
    r.pdispVal = d;
}

void fnGetObject(Vm&, VARIANT* args, int argc, VARIANT& r)
{
    // GetObject(, "Class") attaches to a program that serves the class; a class of this process
    // is created as CreateObject does. Files are not opened through GetObject.
    QString path = given(args, argc, 0) ? toStr(args[0]) : QString();
    QString cls = given(args, argc, 1) ? toStr(args[1]) : QString();
    if (cls.isEmpty() || !path.isEmpty())
        throwError(ErrCannotCreate);
    IDispatch* d = nullptr;
    SetErrorInfo(0, nullptr);
    if (FAILED(GetObjectFromName(cls, &d)) || !d)
        throwCannotCreate(cls);
    vclear(r);
    r.vt = VT_DISPATCH;
    r.pdispVal = d;
}

void fnScriptEngine(Vm&, VARIANT*, int, VARIANT& r)
{
    setStr(r, QStringLiteral("VBScript"));
}
void fnMajor(Vm&, VARIANT*, int, VARIANT& r)
{
    setI4(r, 5);
}
void fnMinor(Vm&, VARIANT*, int, VARIANT& r)
{
    setI4(r, 8);
}
void fnBuild(Vm&, VARIANT*, int, VARIANT& r)
{
    setI4(r, 16384);
}

void fnGetLocale(Vm&, VARIANT*, int, VARIANT& r)
{
    setI4(r, static_cast<LONG>(currentLcid()));
}

void fnSetLocale(Vm&, VARIANT* args, int argc, VARIANT& r)
{
    LCID old = currentLcid();
    LCID lcid = GetUserDefaultLCID();
    if (given(args, argc, 0)) {
        const VARIANT& v = arg(args, 0);
        if (v.vt == VT_BSTR) {
            QString tag = toStr(v).toLower();
            if (tag.isEmpty())
                lcid = GetUserDefaultLCID();
            else if (tag == u"en-us" || tag == u"en")
                lcid = LCID_ENGLISH_US;
            else if (tag == u"ru-ru" || tag == u"ru")
                lcid = LCID_RUSSIAN;
            else if (tag == u"uk-ua" || tag == u"uk")
                lcid = LCID_UKRAINIAN;
            else
                throwError(ErrInvalidCall);
        } else {
            LONG n = toLong(v);
            if (n < 0)
                throwError(ErrInvalidCall);
            lcid = n == 0 ? GetUserDefaultLCID() : static_cast<LCID>(n);
        }
    }
    setCurrentLcid(lcid);
    setI4(r, static_cast<LONG>(old));
}

void fnMsgBox(Vm& vm, VARIANT* args, int argc, VARIANT& r)
{
    QString prompt = isNull(args[0]) ? QStringLiteral("Null") : toStr(args[0]);
    LONG buttons = optLong(args, argc, 1, 0);
    // Without a title the host's own one shows (the application's name).
    QString title = given(args, argc, 2) ? toStr(args[2]) : QString();
    int answer = vm.host ? vm.host->msgBox(prompt, buttons, title) : 1;
    setI2(r, answer);
}

void fnInputBox(Vm& vm, VARIANT* args, int argc, VARIANT& r)
{
    QString prompt = toStr(args[0]);
    QString title = given(args, argc, 1) ? toStr(args[1]) : QStringLiteral("VBScript");
    QString dflt = given(args, argc, 2) ? toStr(args[2]) : QString();
    bool cancelled = false;
    QString text = vm.host ? vm.host->inputBox(prompt, title, dflt, &cancelled) : dflt;
    if (cancelled)
        setEmpty(r);
    else
        setStr(r, text);
}

void fnLoadPicture(Vm&, VARIANT* args, int argc, VARIANT& r)
{
    // LoadPicture() or LoadPicture("") gives an empty picture, as the classic function does.
    QString path = given(args, argc, 0) ? toStr(args[0]) : QString();
    QByteArray data;
    if (!path.isEmpty()) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            throwError(53); // File not found
        data = f.readAll();
    }
    IDispatch* pic = nullptr;
    if (data.isEmpty()) {
        auto* empty = new CStdPicture();
        pic = empty->GetIDispatch(true);
        empty->ExternalRelease();
    } else if (FAILED(OleLoadPictureFromBytes(data, IID_IDispatch, reinterpret_cast<void**>(&pic))) || !pic) {
        throwError(481); // Invalid picture
    }
    vclear(r);
    r.vt = VT_DISPATCH;
    r.pdispVal = pic;
}

// What the compiler puts where the classic engine accepts a text but fails when it runs it
// (Call LBound(), .x outside With). No script can name it: "[...]" ends at the first "]".
void fnRaiseAtRun(Vm&, VARIANT* args, int argc, VARIANT&)
{
    throwNamedError(toLong(args[0]), argc > 1 ? toStr(args[1]) : QString());
}
// A For or For Each whose bounds or collection failed under Resume Next enters its body through
// this: the limit (or collection) is left Empty and its mark of Integer bounds cleared, so that
// the loop's Next fails.
void fnLoopSkip(Vm& vm, VARIANT* args, int, VARIANT&)
{
    VARIANT& hidden = vm.currentFrame()->base[toLong(args[0])];
    hidden.wReserved1 = 0;
    vclear(hidden);
}
void fnGlobalMe(Vm& vm, VARIANT*, int, VARIANT& r)
{
    setDispatch(r, vm.globalObject);
}

} // namespace

const Builtin kMiscBuiltins[] = {
    {kRaiseAtRunName, fnRaiseAtRun, 1, 2},
    {kGlobalMeName, fnGlobalMe, 0, 0},
    {kLoopSkipName, fnLoopSkip, 1, 1},
    {"Err", fnErr, 0, 0},
    {"Eval", fnEval, 1, 1},
    {"Execute", fnExecute, 1, 1},
    {"ExecuteGlobal", fnExecuteGlobal, 1, 1},
    {"GetRef", fnGetRef, 1, 1},
    {"CreateObject", fnCreateObject, 1, 2},
    {"GetObject", fnGetObject, 0, 2},
    {"ScriptEngine", fnScriptEngine, 0, 0},
    {"ScriptEngineMajorVersion", fnMajor, 0, 0},
    {"ScriptEngineMinorVersion", fnMinor, 0, 0},
    {"ScriptEngineBuildVersion", fnBuild, 0, 0},
    {"GetLocale", fnGetLocale, 0, 0},
    {"SetLocale", fnSetLocale, 0, 1},
    {"MsgBox", fnMsgBox, 1, 5},
    {"InputBox", fnInputBox, 1, 7},
    {"LoadPicture", fnLoadPicture, 0, 1},
};
const int kMiscBuiltinCount = sizeof(kMiscBuiltins) / sizeof(kMiscBuiltins[0]);

} // namespace vbs::rt
