#pragma once
// The text search of the automation collections' Find (What, Mode, Like): the text upper-cased,
// Mode choosing the field (the collection's own business) and Like the comparison: 1 the field
// begins with the text, 2 equals it, anything else contains it.

#include "platform/core/olevariant.h"

#include <QString>

class CFindText {
public:
    // A text that does not convert is the empty text; Mode and Like default to 0.
    CFindText(const VARIANT& what, const VARIANT& mode, const VARIANT& like);

    long Mode() const { return m_mode; }
    // Whether the field (upper-cased here, by the current locale) matches.
    bool Matches(const QString& field) const;

private:
    QString m_text;
    long m_mode = 0;
    long m_like = 0;
};
