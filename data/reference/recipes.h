#pragma once
// Recipes: what an entity is made of - a named record with a quantity and dates, and its entries,
// each a component entity with its quantity, ratio and agent. The records, their database
// operations and the row sources of an entity's recipes and of a recipe's entries.

#include "platform/core/olevariant.h"
#include "platform/core/widefield.h"

struct RECIPE_INFO {
    long ID = 0; // 0 until stored
    long AuxLong1 = 0; // kept with the recipe; the application neither sets nor reads it
    long EntID = 0; // the entity the recipe belongs to
    WStrField<102> Name;
    WStrField<102> Tag;
    WStrField<512> Memo;
    COleVariant Qty; // a money value
    long AuxLong2 = 0;
    long AuxLong3 = 0;
    COleVariant DateIn; // a date
    COleVariant DateOut;

    // Stores the book's answer in ID; a failure leaves the record as it was.
    bool DB_Save();
    // True unless the call failed: the record then holds the last row, or is unchanged without one.
    bool DB_Load();
    static bool DB_Delete(long id);
};

struct RECIPENTRY_INFO {
    long ID = 0;
    long RecipeID = 0;
    long EntID = 0; // the component
    COleVariant Qty; // a money value; sent even when 0
    COleVariant Ratio; // a money value
    WStrField<102> Tag;
    long AgID = 0; // 0 none

    bool DB_Save();
    static bool DB_Delete(long id);
};

class DBC_RECIPES_QUERY {
public:
    virtual ~DBC_RECIPES_QUERY() = default;
    virtual void OnRow(RECIPE_INFO& row) = 0;
    bool QueryEntity(long entityId);
};

class DBC_RECIPENTRY_QUERY {
public:
    virtual ~DBC_RECIPENTRY_QUERY() = default;
    virtual void OnRow(RECIPENTRY_INFO& row) = 0;
    bool Query(long recipeId);
};
