#pragma once
// The card of a fixed asset: one per entity of a fixed-asset kind, keyed by the entity's id.

#include "data/session/conventions.h"
#include "platform/core/olevariant.h"
#include "platform/core/widefield.h"

struct ASSET_INFO {
    long EntID = 0;
    COleVariant DateIn; // dates are VT_DATE when set, VT_EMPTY when not
    WStrField<102> InActNo; // number of the act of acceptance
    COleVariant InActDate;
    WStrField<512> Manufacturer;
    COleVariant ManufDate;
    WStrField<102> Passport;
    WStrField<102> ManufNo;
    WStrField<66> Code;
    COleVariant Percent; // money values are VT_CY when set
    COleVariant DateOut;
    // Stored with the card; the application neither sets nor reads them.
    WStrField<102> AuxText1;
    COleVariant AuxDate;
    WStrField<258> AuxText2;
    COleVariant UsefulLife;

    // Loads the card of EntID: 0 for EntID 0 (nothing called), 1 loaded (EntID kept), 3 the entity
    // has no card (the record unchanged), 2 after a reported failure.
    LoadResult DB_Load();
    // Writes the card; empty texts, dates that are no date or 0, and money values that are no
    // money or 0 travel as NULL.
    bool DB_Save();
};
