#pragma once
// Element parameters: user-defined typed attributes without dates. A parameter name belongs to
// one element kind and subtype; an element holds at most one value per name.

#include "data/values/facts.h"

#include <QString>
#include <functional>
#include <vector>

struct PARAM_INFO {
    long ElementID = 0; // 0: the element has no value
    long ParamID = 0;
    unsigned short Type = 0;
    long RefKind = 0; // type 3: the referred element's kind + 1; 0 for a plain integer
    long RefExtra = 0; // reference kind 18: the enumeration
    WStrField<512> Name;
    WStrField<512> Text; // type 11: the captions of true and false, a line feed between
    QString ValueText;
    QString TypeText;
    COleVariant Value = COleVariant::Null();
    bool HasValue = false;

    void CreateTypeText();
    void CreateValueText();
};

struct DB_PARAM_INFO : PARAM_INFO {
    ElementType Kind = ElementType(0);
    long Subtype = 0;
};

// Asks the program for the display name of an element (kind, id, extra: the enumeration of an
// enumeration value); false when it names none. The program sets it in the context; unset,
// nothing is named.
using ParamElementNamer = std::function<bool(long kind, long id, long extra, QString& name)>;
void DB_SetParamElementNamer(ParamElementNamer namer);

// Appends the owner's parameters with their values (the array is not emptied). Kinds without
// parameters are reported as such and give false.
bool DB_ParamsLoad(const FullElementType& owner, std::vector<PARAM_INFO>& into);
bool DB_ParamSaveValue(DB_PARAM_INFO& info);
// On success the value becomes VT_NULL.
bool DB_ParamDeleteValue(DB_PARAM_INFO& info);
AddResult DB_ParamAddName(DB_PARAM_INFO& info, const QString* = nullptr);
bool DB_ParamDeleteName(ElementType kind, long paramId);
bool DB_ParamRename(ElementType kind, long paramId, const QString& name);
