#pragma once
// CHParser: reads one internal hyperlink text such as Main!account=1043 or
// Form!file='invoice.zfm'!Prm(17,'x') into its parts. A text that breaks the grammar throws
// CHParser::CHException and fills nothing that navigation may use.

#include "platform/core/olevariant.h"

#include <QString>

#include <vector>

class CHParser {
public:
    struct CHException {};

    enum Kind : long {
        KindNone = -1,
        // 0-6: folder, account, agent, entity, misc, binder, template
        KindIncomplete = 7,
        KindForm = 8,
        KindSheet = 9,
        // The places of the tree without an element of their own, so that they can be recorded
        // and navigated back to: the value is the element selected there (favourites) or 0.
        KindUntemplated = 10,
        KindTrash = 11,
        KindAllDocuments = 12,
        KindFavorites = 13,
    };

    long m_kind = KindNone;
    long m_listKind = 0; // 1 doclist, 2 journal, 3 replist, 4 extlist
    long m_id = 0;
    long m_listId = 0;
    QString m_file;
    QString m_name1;
    QString m_name2;
    std::vector<COleVariant> m_params;

    void Parse(const QString& text);

    // The longest identifier, in characters.
    static constexpr int kMaxIdentifier = 511;

private:
    enum Token { TokEnd = 0, TokNumber, TokIdent, TokString, TokEq, TokOpen, TokClose, TokComma, TokBang };

    Token next();
    Token peek();
    void expect(Token token);
    bool isKeyword(const char* word) const;
    void mainBody();
    void documentBody();
    void parameterList();

    QString m_text;
    qsizetype m_pos = 0;
    Token m_token = TokEnd;
    QString m_value;
    bool m_peeked = false;
};
