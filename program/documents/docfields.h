#pragma once
// The fields a document search can test, shared by the find dialog and the scripts' finder: their
// names, the kind of value each takes and the comparisons each allows.

#include "platform/core/variant.h"

#include <QString>

#include <cstddef>

enum : UINT {
    IDS_TOO_MANY_CRITERIA = 29022, // "Слишком много критериев поиска (допустимо 4)."
};

// Scripts may give four conditions, the dialog three.
inline constexpr std::size_t kMaxScriptCriteria = 4;
// Twelve fields; the dialog offers the first eleven.
inline constexpr int kDocFieldCount = 12;
inline constexpr int kDialogDocFields = 11;

enum class DocValueKind { Date, Text, Sum, Element };

struct DocField {
    const char16_t* name; // the script's name
    DocValueKind kind;
    long elementType; // ElementType of an element value, else -1
    UINT captionId; // the dialog's caption (0: not in the dialog)
};

const DocField& DocFieldAt(int code);
// The field's code by its script name (case-insensitive); -1 for none.
int DocFieldByName(const QString& name);
// The comparison code of a script's comparison text that the field allows; -1 when it does not.
int DocComparisonByText(int code, const QString& text);
// The type a value of the field is sent as.
VARTYPE DocFieldValueType(int code);
// The dialog's operator entries of a field ("|"-separated) and the comparison code of entry i.
QString DocOperatorList(int code);
int DocComparisonOfEntry(int code, int entry);
