#pragma once
// The texts of a language file of the tree (resources/<language>/strings.txt, found through
// ZEMVIK_SOURCE_DIR) as the text source of the current context, for the tests of the libraries
// that stand below the user interface and cannot load the program's language library. The source
// that was there before is back when the object ends.

#include "base/foundation/texts.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QTextStream>

#include <gtest/gtest.h>

class LanguageFileTexts {
public:
    // `language` is the folder's name: "rus", "ukr" or "eng".
    explicit LanguageFileTexts(const char* language) : m_previous(extTextSource())
    {
        const QString path = qEnvironmentVariable("ZEMVIK_SOURCE_DIR") + QStringLiteral("/resources/")
                             + QLatin1String(language) + QStringLiteral("/strings.txt");
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
            ADD_FAILURE() << "cannot read " << path.toStdString() << " (is ZEMVIK_SOURCE_DIR set?)";
            return;
        }
        QHash<unsigned, QString> texts;
        static const QRegularExpression line(QStringLiteral("^(\\d+)\\s+\"(.*)\"\\s*$"));
        QTextStream in(&file);
        while (!in.atEnd())
            if (const auto m = line.match(in.readLine().trimmed()); m.hasMatch())
                texts.insert(m.captured(1).toUInt(), unescaped(m.captured(2)));
        extTextSource() = [texts](unsigned id) { return texts.value(id); };
    }
    ~LanguageFileTexts() { extTextSource() = m_previous; }
    LanguageFileTexts(const LanguageFileTexts&) = delete;
    LanguageFileTexts& operator=(const LanguageFileTexts&) = delete;

private:
    // The file's escapes: "\n" a line break, "\t" a tab, a backslash before any other character
    // that character.
    static QString unescaped(const QString& quoted)
    {
        QString out;
        for (qsizetype i = 0; i < quoted.size(); ++i) {
            if (quoted[i] == u'\\' && i + 1 < quoted.size()) {
                const QChar next = quoted[++i];
                out += next == u'n' ? QChar(u'\n') : next == u't' ? QChar(u'\t') : next;
            } else {
                out += quoted[i];
            }
        }
        return out;
    }

    TextSource m_previous;
};
