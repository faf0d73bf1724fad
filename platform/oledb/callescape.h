#pragma once
// Command texts in call-escape syntax: "{call name} ?, ?" or "{? = call name} ?" (also with the
// markers in parentheses inside the braces), with blanks anywhere between the parts.

#include <QString>
#include <optional>

namespace oledb {

struct CallText {
    QString procedure;
    bool returnsValue = false; // "{? = call ...}": the return value is parameter 1
    int markers = 0; // markers of the procedure's own parameters
    int parameterCount() const { return markers + (returnsValue ? 1 : 0); }
};

std::optional<CallText> ParseCallText(QStringView text);
// The same, parsed once per distinct text for the life of the process.
const CallText* ParsedCallText(const QString& text);

} // namespace oledb
