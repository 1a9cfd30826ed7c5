#pragma once
// The field selection of the open job without any window: which strips take part in the
// views and which fields of each strip are checked, the quick selections of the field
// selection dialog, the inking-unit entries and what ticking them selects, and the colour
// swatch of a list item.
//
// Numbering: strips 1..4, fields 1..64, inking units 1..64. A strip lists
// min(FieldCount, 64) fields; field and strip numbers from the job (SysField, FullField)
// that lie outside a strip's list select nothing, so no file value reaches past a list.

#include "settings/viewer_state.h"

#include <QColor>
#include <QImage>
#include <QString>

#include <array>
#include <vector>

struct FieldSelection {
    static constexpr int kStrips = ViewerState::kStrips;
    static constexpr int kFields = ViewerState::kFields;

    std::array<bool, kStrips> StripChecked{};  // switch of strip s at [s-1]
    std::array<bool, kStrips> StripPresent{};  // the strip's switch, list and button are shown
    std::array<int, kStrips> ItemCount{};      // items in the list of strip s, 0..64
    std::array<std::array<bool, kFields>, kStrips> FieldChecked{};  // [s-1][field-1]

    // Sets the check of field f of strip s; false (and nothing changed) when the strip has
    // no such item.
    bool setFieldChecked(int s, int f, bool checked);
    bool operator==(const FieldSelection&) const = default;
};

// Number of items the list of strip s shows: FieldCount capped at 64.
int listedFieldCount(const ViewerState& st, int s);

// Field f of strip s is a halftone when its solid is not itself.
bool isHalftoneField(const ViewerState& st, int s, int f);

// True when at least one listed field of any strip is a halftone field.
bool computeHasHalftoneFields(const ViewerState& st);

// The selection of a newly opened job: every present strip switched on with every field
// checked, absent strips (FieldCount 0) switched off.
FieldSelection initialSelection(const ViewerState& st);

// "All of strip s": switch on, every item checked.
void selectWholeStrip(FieldSelection& sel, int s);
// "All solids" / "All halftones": each item checked exactly when its field is of that kind;
// a strip's switch is on when at least one of its items ended checked.
void selectSolids(FieldSelection& sel, const ViewerState& st);
void selectHalftones(FieldSelection& sel, const ViewerState& st);
// "Activate all" / "Deactivate all" for the present strips; absent ones are left as they are.
void activateAll(FieldSelection& sel);
void deactivateAll(FieldSelection& sel);

// One (strip, inking unit) pair offered in the inking-unit dialog.
struct UnitEntry {
    int strip = 0;  // 1..4
    int field = 0;  // SysField[strip][unit], never 0
    int unit = 0;   // 1..64
};

// The entries on offer, in build order: strips with their own layout (EqualStripe 0), then
// units 1..64 with a solid field.
std::vector<UnitEntry> buildUnitEntries(const ViewerState& st);

// The order in which the entries are listed: by unit number, then by build order.
std::vector<int> unitDisplayOrder(const std::vector<UnitEntry>& entries);

// Applies the ticked entries (ticked[k] for entry k) after OK in the inking-unit dialog:
// every switch off, then for each ticked entry its solid and the solid's halftones are
// checked and the strip switched on; strips repeating a strip's layout follow it.
// Earlier field checks stay.
void applyUnitSelection(FieldSelection& sel, const ViewerState& st,
                        const std::vector<UnitEntry>& entries, const std::vector<bool>& ticked);

// Text of the list item of field n: word, a blank, n, a tab and n again (the key).
QString fieldItemText(const QString& word, int n);
// Text of the unit list item of entry k: the unit number, a tab and k.
QString unitItemText(int unit, int k);
// The parts of an item text between tabs, each trimmed; an empty last part reads " ".
QStringList itemTextParts(const QString& text);
