/*
 * Builds and changes a FieldSelection without any window, reading the open job only through the
 * ViewerState passed in. initialSelection sets each strip's ItemCount, StripPresent and check
 * arrays from listedFieldCount. The quick selections then rewrite StripChecked and FieldChecked in
 * place. Inking-unit entries come from SysField, are listed by unit number, and are applied
 * through selectSolidWithHalftones, whose setFieldChecked range check keeps job numbers inside
 * each strip's list. Item texts are tab-joined here and split again by itemTextParts.
 */
#include "views/field_selection_model.h"

#include <algorithm>
#include <numeric>

bool FieldSelection::setFieldChecked(int s, int f, bool checked) {
    // f is checked against this strip's ItemCount rather than kFields, so a field past the list is
    // refused even when it is below 64.
    if (s < 1 || s > kStrips || f < 1 || f > ItemCount[s - 1]) {
        return false;
    }
    FieldChecked[s - 1][f - 1] = checked;
    return true;
}

int listedFieldCount(const ViewerState& st, int s) {
    // A FieldCount of 70 lists 64 items; a count of 0 lists none.
    return std::min<int>(st.FieldCount(s), ViewerState::kFields);
}

bool isHalftoneField(const ViewerState& st, int s, int f) {
    // FullField maps a field to its solid: if FullField(5, s) is 3, field 5 is a halftone of solid
    // 3, while a solid maps to itself.
    return st.FullField(f, s) != f;
}

bool computeHasHalftoneFields(const ViewerState& st) {
    for (int s = 1; s <= ViewerState::kStrips; ++s) {
        for (int f = 1; f <= listedFieldCount(st, s); ++f) {
            if (isHalftoneField(st, s, f)) {
                return true;
            }
        }
    }
    return false;
}

FieldSelection initialSelection(const ViewerState& st) {
    FieldSelection sel;
    for (int s = 1; s <= FieldSelection::kStrips; ++s) {
        const int n = listedFieldCount(st, s);
        sel.ItemCount[s - 1] = n;
        // A strip with no listed fields is hidden and switched off; checks past n keep their
        // default false.
        sel.StripPresent[s - 1] = n > 0;
        sel.StripChecked[s - 1] = n > 0;
        for (int f = 1; f <= n; ++f) {
            sel.FieldChecked[s - 1][f - 1] = true;
        }
    }
    return sel;
}

void selectWholeStrip(FieldSelection& sel, int s) {
    if (s < 1 || s > FieldSelection::kStrips) {
        return;
    }
    // StripPresent is not consulted, so this also switches on a hidden strip.
    sel.StripChecked[s - 1] = true;
    for (int f = 1; f <= sel.ItemCount[s - 1]; ++f) {
        sel.FieldChecked[s - 1][f - 1] = true;
    }
}

namespace {

void selectByKind(FieldSelection& sel, const ViewerState& st, bool wantHalftones) {
    for (int s = 1; s <= FieldSelection::kStrips; ++s) {
        bool any = false;
        // Checks past ItemCount are not touched; a strip with no items ends switched off because
        // any stays false.
        for (int f = 1; f <= sel.ItemCount[s - 1]; ++f) {
            const bool checked = isHalftoneField(st, s, f) == wantHalftones;
            sel.FieldChecked[s - 1][f - 1] = checked;
            any = any || checked;
        }
        sel.StripChecked[s - 1] = any;
    }
}

void setPresent(FieldSelection& sel, bool on) {
    for (int s = 1; s <= FieldSelection::kStrips; ++s) {
        if (!sel.StripPresent[s - 1]) {
            continue;
        }
        sel.StripChecked[s - 1] = on;
        for (int f = 1; f <= sel.ItemCount[s - 1]; ++f) {
            sel.FieldChecked[s - 1][f - 1] = on;
        }
    }
}

// Checks solid f of strip s and every halftone of it; a strip is switched on only when the
// solid is one of its items, so a unit naming a field the strip does not list selects nothing.
void selectSolidWithHalftones(FieldSelection& sel, const ViewerState& st, int s, int f) {
    if (!sel.setFieldChecked(s, f, true)) {
        return;
    }
    sel.StripChecked[s - 1] = true;
    for (int j = 1; j <= sel.ItemCount[s - 1]; ++j) {
        // The solid itself is skipped because setFieldChecked has already checked it.
        if (j != f && st.FullField(j, s) == f) {
            sel.FieldChecked[s - 1][j - 1] = true;
        }
    }
}

}  // namespace

void selectSolids(FieldSelection& sel, const ViewerState& st) {
    selectByKind(sel, st, false);
}
void selectHalftones(FieldSelection& sel, const ViewerState& st) {
    selectByKind(sel, st, true);
}
void activateAll(FieldSelection& sel) {
    setPresent(sel, true);
}
void deactivateAll(FieldSelection& sel) {
    setPresent(sel, false);
}

std::vector<UnitEntry> buildUnitEntries(const ViewerState& st) {
    std::vector<UnitEntry> entries;
    for (int s = 1; s <= ViewerState::kStrips; ++s) {
        // A strip that repeats another strip's layout offers no entries of its own;
        // applyUnitSelection handles it through the strip it repeats.
        if (st.EqualStripe(s) != 0) {
            continue;
        }
        for (int u = 1; u <= ViewerState::kUnits; ++u) {
            const int f = st.SysField(s, u);
            if (f != 0) {
                entries.push_back({s, f, u});
            }
        }
    }
    return entries;
}

std::vector<int> unitDisplayOrder(const std::vector<UnitEntry>& entries) {
    std::vector<int> order(entries.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return entries[a].unit < entries[b].unit; });
    return order;
}

void applyUnitSelection(FieldSelection& sel, const ViewerState& st,
                        const std::vector<UnitEntry>& entries, const std::vector<bool>& ticked) {
    // Only the switches are cleared, so any field already checked stays checked next to the new
    // checks.
    sel.StripChecked.fill(false);
    // An entry with no matching flag in ticked counts as unticked.
    const auto isTicked = [&](std::size_t k) { return k < ticked.size() && ticked[k]; };
    for (std::size_t k = 0; k < entries.size(); ++k) {
        if (isTicked(k)) {
            selectSolidWithHalftones(sel, st, entries[k].strip, entries[k].field);
        }
    }
    for (int s = 1; s <= FieldSelection::kStrips; ++s) {
        const int t = st.EqualStripe(s);
        if (t == 0) {
            continue;
        }
        for (std::size_t k = 0; k < entries.size(); ++k) {
            if (isTicked(k) && entries[k].strip == t) {
                // Example: if strip 3 repeats strip 1 and entry (strip 1, field 4) is ticked,
                // field 4 of strip 3 is also checked, but only when strip 3 lists it.
                selectSolidWithHalftones(sel, st, s, entries[k].field);
            }
        }
    }
}

QString fieldItemText(const QString& word, int n) {
    // fieldItemText("Field", 7) gives "Field 7\t7".
    return word + QLatin1Char(' ') + QString::number(n) + QLatin1Char('\t') + QString::number(n);
}

// unitItemText(12, 0) gives "12\t0".
QString unitItemText(int unit, int k) {
    return QString::number(unit) + QLatin1Char('\t') + QString::number(k);
}

QStringList itemTextParts(const QString& text) {
    QStringList parts = text.split(QLatin1Char('\t'));
    for (QString& part : parts) {
        // Blanks and control characters go from both ends.
        qsizetype b = 0;
        qsizetype e = part.size();
        while (b < e && part.at(b).unicode() <= 0x20) {
            ++b;
        }
        while (e > b && part.at(e - 1).unicode() <= 0x20) {
            --e;
        }
        part = part.mid(b, e - b);
    }
    // "12\t" splits into "12" and an empty part, and this returns "12" and " ".
    if (parts.last().isEmpty()) {
        parts.last() = QStringLiteral(" ");
    }
    return parts;
}
