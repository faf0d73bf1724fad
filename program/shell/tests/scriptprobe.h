#pragma once
// A script engine for the tests of automation objects: objects go in as named items, and a
// function of the script gives its result as text; E(code) gives the error number that running
// the statement raised (0 when none).

#include "platform/script/engine.h"
#include "platform/script/value.h"

#include <QString>

#include <string>

class ScriptProbe final : public vbs::ScriptHost {
public:
    ScriptProbe()
    {
        m_engine.setHost(this);
        m_engine.parseScriptText(QStringLiteral("Function E(code)\n On Error Resume Next\n Execute code\n"
                                                " E = Err.Number\nEnd Function\n"));
    }
    // Adds the object under the name; the probe takes the reference handed to it.
    void Add(const QString& name, IDispatch* object)
    {
        m_engine.addNamedItem(name, object);
        if (object)
            object->Release();
    }
    // Runs statements at global scope; an error gives its text.
    std::string Run(const QString& text)
    {
        vbs::ScriptError error;
        if (!m_engine.parseScriptText(text, 0, 1, &error))
            return describe(error);
        return std::string();
    }
    std::string Eval(const QString& expression)
    {
        VARIANT r;
        VariantInit(&r);
        vbs::ScriptError error;
        if (!m_engine.evaluate(expression, &r, &error))
            return describe(error);
        const QString s = vbs::toStr(r);
        VariantClear(&r);
        return s.toStdString();
    }
    int msgBox(const QString&, int, const QString&) override { return 1; }
    QString inputBox(const QString&, const QString&, const QString&, bool* cancelled) override
    {
        *cancelled = true;
        return QString();
    }

private:
    static std::string describe(const vbs::ScriptError& error)
    {
        return QStringLiteral("error %1 at line %2: %3").arg(error.number).arg(error.line).arg(error.description).toStdString();
    }
    vbs::Engine m_engine;
};
