// vbsrun FILE [args]: runs a script module from a terminal, with a WScript object in the manner
// of the classic console host. The creatable classes that the platform offers every script
// (ADODB.Connection, Recordset, Command) are registered, so that a script can reach a book, and
// classes served by other programs are reached over the session bus.
#include "platform/com/classregistry.h"
#include "platform/core/ansi.h"
#include "platform/core/guid.h"
#include "platform/script/dispatch.h"
#include "platform/script/engine.h"
#include "platform/script/value.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <string>

using namespace vbs;

namespace {

// Text leaves as UTF-8 whatever locale is in force. The size goes along with the bytes, so a NUL
// inside the text does not cut it short. Nothing is flushed here; that is left to the callers.
void writeOut(FILE* f, const QString& text)
{
    QByteArray b = text.toUtf8();
    fwrite(b.constData(), 1, static_cast<size_t>(b.size()), f);
}

// Thrown through the engine by WScript.Quit.
constexpr int kQuitMarker = 0x7F51;

// A script's view of a C stream. The FILE is borrowed and never closed here, since main goes on
// using stdout and stderr.
class TextStream final : public NativeObject {
public:
    explicit TextStream(FILE* f) : m_file(f) {}
    QString typeName() const override { return QStringLiteral("TextStream"); }

protected:
    const std::vector<Member>& memberTable() const override
    {
        // The number beside a name is the id that the switch in invokeMember works on, so the two
        // must change together.
        static const std::vector<Member> t = {{"Write", 1}, {"WriteLine", 2}, {"WriteBlankLines", 3}};
        return t;
    }
    void invokeMember(DISPID id, WORD, VARIANT* args, int argc, VARIANT&) override
    {
        switch (id) {
        case 1:
            expectArgs(argc, 1, 1);
            writeOut(m_file, toStr(args[0]));
            break;
        case 2:
            expectArgs(argc, 0, 1);
            // WriteLine without an argument writes just the line break.
            writeOut(m_file, (argc ? toStr(args[0]) : QString()) + u'\n');
            break;
        case 3: {
            expectArgs(argc, 1, 1);
            // toLong rounds halves to the even number, so 2.5 writes two line breaks. Zero or a
            // negative count writes none.
            for (LONG i = toLong(args[0]); i > 0; --i)
                writeOut(m_file, QStringLiteral("\n"));
            break;
        }
        default: throwError(ErrNoSuchMember);
        }
        // Flushed after a write so that stdout and stderr text appears in the order the script
        // wrote it, even when stdout is a pipe and would otherwise be held back.
        fflush(m_file);
    }

private:
    FILE* m_file;
};

class Arguments final : public NativeObject {
public:
    explicit Arguments(QStringList args) : m_args(std::move(args)) {}
    QString typeName() const override { return QStringLiteral("Object"); }

protected:
    const std::vector<Member>& memberTable() const override
    {
        // Id 0 is Automation's default member, which lets a script write WScript.Arguments(0) for
        // WScript.Arguments.Item(0).
        static const std::vector<Member> t = {{"Item", 0}, {"Count", 1}, {"Length", 2}};
        return t;
    }
    void invokeMember(DISPID id, WORD, VARIANT* args, int argc, VARIANT& r) override
    {
        switch (id) {
        case 0: {
            expectArgs(argc, 1, 1);
            LONG i = toLong(args[0]);
            // Indexes start at 0 and are checked after rounding. With two arguments 0 and 1 pass,
            // while -1 and 2 raise the subscript error.
            if (i < 0 || i >= m_args.size())
                throwError(ErrSubscript);
            setStr(r, m_args[i]);
            return;
        }
        case 1:
        case 2:
            expectArgs(argc, 0, 0);
            setI4(r, static_cast<LONG>(m_args.size()));
            return;
        default: throwError(ErrNoSuchMember);
        }
    }

private:
    QStringList m_args;
};

// The root object of a script. It holds one reference to its argument list and to both streams
// from construction to destruction; what a script receives through setDispatch is a further
// reference, so a stream kept in a script variable does not depend on this object's own.
class WScriptObject final : public NativeObject {
public:
    WScriptObject(const QString& path, QStringList args)
        : m_path(path), m_args(new Arguments(std::move(args))), m_out(new TextStream(stdout)),
          m_err(new TextStream(stderr))
    {}
    ~WScriptObject() override
    {
        m_args->Release();
        m_out->Release();
        m_err->Release();
    }
    QString typeName() const override { return QStringLiteral("Object"); }
    // Set by Quit and read by main once the script has stopped, but only when the host's quit flag
    // says that it was a Quit.
    int quitCode = 0;

protected:
    const std::vector<Member>& memberTable() const override
    {
        static const std::vector<Member> t = {{"Echo", 1},   {"Arguments", 2},  {"Quit", 3},           {"StdOut", 4},
                                              {"StdErr", 5}, {"ScriptName", 6}, {"ScriptFullName", 7}, {"Name", 8}};
        return t;
    }
    void invokeMember(DISPID id, WORD, VARIANT* args, int argc, VARIANT& r) override
    {
        switch (id) {
        case 1: {
            QStringList parts;
            // toStr raises error 94 on Null, so Null is caught first and shown as a word; deref
            // finds it behind a reference too. Echo "a", Null, 3 prints "a Null 3", and Echo alone
            // prints an empty line.
            for (int i = 0; i < argc; ++i)
                parts << (deref(args[i]).vt == VT_NULL ? QStringLiteral("Null") : toStr(args[i]));
            writeOut(stdout, parts.join(u' ') + u'\n');
            fflush(stdout);
            return;
        }
        case 2:
            expectArgs(argc, 0, 0);
            setDispatch(r, m_args);
            return;
        case 3: {
            // The code is stored before the throw because the exception carries just the marker,
            // not the exit code.
            quitCode = argc > 0 ? toLong(args[0]) : 0;
            ScriptError e;
            e.number = kQuitMarker;
            // Keeps the script's own error handling, such as On Error Resume Next, from swallowing
            // the Quit and running on.
            e.uncatchable = true;
            throw ScriptException{e};
        }
        case 4: setDispatch(r, m_out); return;
        case 5: setDispatch(r, m_err); return;
        case 6: setStr(r, QFileInfo(m_path).fileName()); return;
        case 7: setStr(r, QFileInfo(m_path).absoluteFilePath()); return;
        case 8: setStr(r, QStringLiteral("vbsrun")); return;
        default: throwError(ErrNoSuchMember);
        }
    }

private:
    QString m_path;
    Arguments* m_args;
    TextStream* m_out;
    TextStream* m_err;
};

// Stands in for the windows of a desktop host: errors go to stderr, prompts to stdout, and answers
// come from stdin.
class ConsoleHost final : public ScriptHost {
public:
    explicit ConsoleHost(const QString& path) : m_path(path) {}
    bool quit = false;

    void onScriptError(const ScriptError& e) override
    {
        // WScript.Quit travels as an error that nothing may catch; it is no failure.
        if (e.uncatchable && (e.number == kQuitMarker || e.description.isEmpty())) {
            // An uncatchable error with another number but no description ends here too; the exit
            // code is then whatever quitCode holds, 0 unless Quit set it.
            quit = true;
            return;
        }
        QString kind = e.compile ? QStringLiteral("compilation error") : QStringLiteral("runtime error");
        // Numbers from 1 to 65535 are shown in decimal, so a type mismatch reads 13. Others are
        // taken as unsigned and shown as eight hex digits: -2147467259 becomes 0x80004005.
        QString number = (e.number > 0 && e.number <= 0xFFFF)
                             ? QString::number(e.number)
                             : QStringLiteral("0x%1").arg(static_cast<quint32>(e.number), 8, 16, QLatin1Char('0'));
        writeOut(stderr, QStringLiteral("%1(%2, %3) VBScript %4 %5: %6\n")
                             .arg(m_path)
                             .arg(e.line)
                             .arg(e.column)
                             .arg(kind, number, e.reportedDescription()));
        if (e.compile && !e.lineText.isEmpty())
            writeOut(stderr, e.lineText + u'\n');
    }
    // Does not wait for the user: the prompt is printed and the answer is 1, whatever the other
    // two arguments ask for.
    int msgBox(const QString& prompt, int, const QString&) override
    {
        writeOut(stdout, prompt + u'\n');
        fflush(stdout);
        return 1;
    }
    QString inputBox(const QString& prompt, const QString&, const QString& dflt, bool* cancelled) override
    {
        writeOut(stdout, prompt + u' ');
        // The prompt ends without a line break, so a line-buffered terminal would not show it
        // before the read without this flush.
        fflush(stdout);
        char* line = nullptr;
        size_t capacity = 0;
        // getline allocates and grows the buffer itself, and it must be freed even when the read
        // fails. End of input counts as Cancel.
        ssize_t n = getline(&line, &capacity, stdin);
        if (n < 0) {
            free(line);
            *cancelled = true;
            return QString();
        }
        // The last line of piped input may lack its line break, so one is dropped only if present:
        // "abc" and a break gives n = 4, cut to 3.
        if (n > 0 && line[n - 1] == '\n')
            --n;
        QString s = QString::fromUtf8(line, n);
        free(line);
        // An empty line accepts the default. cancelled is not written on this path, so the caller
        // has to set it to false beforehand.
        return s.isEmpty() ? dflt : s;
    }

private:
    QString m_path;
};

// A script file is UTF-16 (either order) or UTF-8 when it starts with that mark; without one it is
// UTF-8 when it decodes as such, and otherwise the system's own ANSI text, windows-1251.
QString decodeScript(const QByteArray& data)
{
    if (data.startsWith("\xFF\xFE"))
        return QStringDecoder(QStringDecoder::Utf16LE).decode(data.mid(2));
    if (data.startsWith("\xFE\xFF"))
        return QStringDecoder(QStringDecoder::Utf16BE).decode(data.mid(2));
    if (data.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(data.mid(3));
    // Stateless makes a sequence cut off at the end of the data an error as well, instead of
    // something kept for a next call. Plain ASCII passes as UTF-8.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(data);
    // hasError speaks of the decoding just done, so it has to be asked after decode.
    return utf8.hasError() ? AnsiToQString(data) : text;
}

// Read with stdio: the one read of a run needs none of the set-up of Qt's I/O classes, which
// would otherwise come before the first statement of every script.
QString readScript(const char* path, bool* ok)
{
    FILE* f = fopen(path, "rb");
    *ok = f != nullptr;
    if (!f)
        return QString();
    QByteArray data;
    char buffer[65536];
    size_t n;
    // A short or zero read means either the end or a failure, and ferror tells them apart while
    // the file is still open. A directory, which Linux lets fopen open for reading, is caught that
    // way. An empty file is a success with empty text.
    while ((n = fread(buffer, 1, sizeof buffer, f)) > 0)
        data.append(buffer, static_cast<qsizetype>(n));
    *ok = !ferror(f);
    fclose(f);
    return *ok ? decodeScript(data) : QString();
}

// LC_ALL outranks LANG, and an empty LC_ALL counts as unset. Only the beginning is compared, so
// ru_RU.UTF-8 gives Russian; anything unrecognised, or nothing at all, gives US English.
LCID localeFromEnvironment()
{
    QByteArray lang = qgetenv("LC_ALL");
    if (lang.isEmpty())
        lang = qgetenv("LANG");
    if (lang.startsWith("ru"))
        return LCID_RUSSIAN;
    if (lang.startsWith("uk"))
        return LCID_UKRAINIAN;
    return LCID_ENGLISH_US;
}

// The data objects live in vbsrun_data.so beside the program (see CMakeLists.txt). Until a script
// asks for one, each name leads to a stand-in class that loads the module, whose registration
// then takes the names over with the real classes, and creates the object through them.
bool loadDataObjects()
{
    // A static initialiser runs once, so a failure is remembered as well: the message is printed a
    // single time and later calls return false at once.
    static const bool loaded = [] {
        // The link is resolved to the real program, so the module is found whatever the working
        // directory, and also when vbsrun was started through a symbolic link.
        QString path = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath() + QStringLiteral("/vbsrun_data.so");
        // RTLD_NOW makes an unresolved symbol fail here, where it can be reported, and not in the
        // middle of a script. The handle is never closed, because the registered classes run code
        // of the module.
        void* module = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
        auto registerAll = module ? reinterpret_cast<void (*)()>(dlsym(module, "vbsrunRegisterDataObjects")) : nullptr;
        if (!registerAll) {
            fprintf(stderr, "vbsrun: cannot load the data objects: %s\n", dlerror());
            return false;
        }
        registerAll();
        return true;
    }();
    return loaded;
}

void registerDataObjectsOnDemand()
{
    static const char16_t* const names[] = {u"ADODB.Connection", u"ADODB.Recordset", u"ADODB.Command"};
    for (const char16_t* name : names) {
        QString progId = QString::fromUtf16(name);
        CLSID standIn;
        CoCreateGuid(&standIn);
        // The factory outlives this loop, so it captures the name and the class id by value.
        CoRegisterClass(standIn, progId + QStringLiteral(".6.0"), progId, [progId, standIn](REFIID iid, void** ppv) {
            CLSID real = CLSID_NULL;
            BSTR text = QStringToBstr(progId);
            HRESULT hr = loadDataObjects() ? CLSIDFromProgID(text, &real) : REGDB_E_CLASSNOTREG;
            SysFreeString(text);
            // Without this test CoCreateInstance would come back to this same factory and recurse
            // without end.
            if (SUCCEEDED(hr) && IsEqualGUID(real, standIn))
                hr = REGDB_E_CLASSNOTREG; // the module did not register the name
            return SUCCEEDED(hr) ? CoCreateInstance(real, nullptr, CLSCTX_SERVER, iid, ppv) : hr;
        });
    }
}

// Classes that other programs serve (the program's own work area among them) are reached over the
// session bus by the module vbsrun_bus.so beside vbsrun, loaded at the first such CreateObject or
// GetObject.
const LocalServerBridge* automationBus()
{
    // As with the data objects, the outcome of the first attempt is kept, here as a pointer that
    // is null after a failure.
    static const LocalServerBridge* bridge = []() -> const LocalServerBridge* {
        QString path = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath() + QStringLiteral("/vbsrun_bus.so");
        void* module = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
        auto get =
            module ? reinterpret_cast<void (*)(LocalServerBridge*)>(dlsym(module, "vbsrunAutomationBus")) : nullptr;
        if (!get) {
            fprintf(stderr, "vbsrun: cannot load the automation bus client: %s\n", dlerror());
            return nullptr;
        }
        // Never deleted: the static pointer serves calls until the process ends.
        auto* loaded = new LocalServerBridge;
        get(loaded);
        return loaded;
    }();
    return bridge;
}

void registerAutomationBusOnDemand()
{
    // These two functions only forward, so installing them costs no module load. When the bus
    // client is unavailable, creating and attaching each answer with an error of their own.
    CoSetLocalServerBridge(LocalServerBridge{[](REFCLSID clsid, const QString& program, IDispatch** object) {
                                                 const LocalServerBridge* bus = automationBus();
                                                 return bus ? bus->create(clsid, program, object)
                                                            : CO_E_SERVER_EXEC_FAILURE;
                                             },
                                             [](REFCLSID clsid, IDispatch** object) {
                                                 const LocalServerBridge* bus = automationBus();
                                                 return bus ? bus->attach(clsid, object) : MK_E_UNAVAILABLE;
                                             }});
}

} // namespace

// Exit codes: 2 when no file is given or it cannot be read, 0 when the script ends normally, 1
// after a script error, and otherwise the code given to Quit.
int main(int argc, char** argv)
{
    if (argc < 2) {
        fprintf(stderr, "usage: vbsrun FILE [args]\n");
        return 2;
    }
    QString path = QString::fromLocal8Bit(argv[1]);
    bool ok = false;
    // The file is opened by the raw bytes of the argument; the decoded path serves for messages
    // and for the script's name.
    QString text = readScript(argv[1], &ok);
    if (!ok) {
        fprintf(stderr, "vbsrun: cannot open %s\n", argv[1]);
        return 2;
    }
    QStringList args;
    for (int i = 2; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    // The locale is settled before the engine exists, so the script's first statement already
    // converts by it.
    SetUserDefaultLCID(localeFromEnvironment());
    SetUserDefaultUILanguage(localeFromEnvironment());
    setCurrentLcid(GetUserDefaultLCID());
    registerDataObjectsOnDemand();
    registerAutomationBusOnDemand();
    ConsoleHost host(path);
    auto* wscript = new WScriptObject(path, args);
    int code = 0;
    {
        // The block destroys the engine while host and wscript still exist, since the engine was
        // given pointers to both.
        Engine engine;
        engine.setHost(&host);
        engine.addNamedItem(QStringLiteral("WScript"), wscript, ItemIsVisible);
        // False means an error or a Quit, and the host's flag tells which: Quit 3 gives 3, an
        // unhandled runtime error gives 1.
        if (!engine.parseScriptText(text, 0, 1))
            code = host.quit ? wscript->quitCode : 1;
    }
    wscript->Release();
    fflush(stdout);
    return code;
}
