/*
 * Builds the two field-selection dialogs and the item delegate their check lists share.
 * TfrDisplays shows up to four strip columns, each with a switch, a field list and a whole-strip
 * button, plus buttons that tick groups of fields. Each group button reads the ticks into a
 * FieldSelection, changes it with a selection helper, and writes it back through setSelection
 * under m_updating. The inking-unit button runs TfrAllunit modally and applies its ticked entries
 * in the same way. showEvent applies the language, and in TfrDisplays it keeps a copy of the ticks
 * that reject restores.
 */
#include "views/field_selection_dialog.h"

#include "charts/swatch.h"
#include "jobdata/guard.h"
#include "settings/language.h"
#include "settings/viewer_state.h"
#include "views/readable_colour.h"

#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSet>
#include <QShowEvent>
#include <QVBoxLayout>

#include <algorithm>

// Global dialog pointers, set by CreateFieldSelectionDialogs; each destructor clears its pointer
// only if it still points at that dialog.
TfrDisplays* frDisplays = nullptr;
TfrAllunit* frAllunit = nullptr;

namespace {

// The designed list size, used as the lists' minimum size and as the width of the strip and group
// buttons.
constexpr int kListWidth = 121;
constexpr int kListHeight = 246;
constexpr int kColumnGap = 15;  // columns 136 px apart, 121 px wide

// Gives a title bar with only a close button; TfrDisplays adds a maximize button later.
constexpr Qt::WindowFlags kDialogFlags =
    Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;

QListWidget* makeCheckList(QWidget* parent) {
    auto* list = new QListWidget(parent);
    // The delegate draws the check box, the colour swatch and the text columns, and it also
    // handles the toggling.
    list->setItemDelegate(new FieldItemDelegate(list));
    // Uniform sizes hold because the delegate's sizeHint always returns kItemHeight.
    list->setUniformItemSizes(true);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Ticks change only through the delegate's editorEvent; the text is never edited in place.
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The designed size is the least; an enlarged dialog gives the lists the room, so that a
    // long strip shows more of its fields at once.
    list->setMinimumSize(kListWidth, kListHeight);
    list->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    return list;
}

// The strip and field numbers ride on the item, so the delegate can paint the field's swatch and
// showEvent can rebuild the text.
QListWidgetItem* makeCheckItem(const QString& text, int strip, int field, bool checked) {
    auto* item = new QListWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    item->setData(kItemStripRole, strip);
    item->setData(kItemFieldRole, field);
    return item;
}

// The property name under which makeButton stores the designed width, for fitButtonsToCaptions to
// read.
constexpr char kDesignedWidth[] = "designedWidth";

QPushButton* makeButton(const QString& caption, int tag, QWidget* parent, int minWidth) {
    auto* b = new QPushButton(caption, parent);
    setTag(b, tag);
    b->setMinimumSize(minWidth, 25);
    // Only buttons made here carry the property, so fitButtonsToCaptions leaves all other buttons
    // alone.
    b->setProperty(kDesignedWidth, minWidth);
    return b;
}

// A button keeps its designed width unless its caption in the chosen language needs more;
// the dialog then grows with it instead of cutting the caption.
void fitButtonsToCaptions(QWidget* window) {
    // For example, a designed width of 91 with a caption that needs 110 px gives a minimum of 110;
    // a caption that needs only 60 keeps 91.
    for (QPushButton* b : window->findChildren<QPushButton*>()) {
        const QVariant designed = b->property(kDesignedWidth);
        if (designed.isValid())
            b->setMinimumWidth(std::max(designed.toInt(), b->sizeHint().width()));
    }
}

// The bottom panel with OK and Cancel at its right.
QFrame* makeButtonPanel(QWidget* parent, QPushButton*& ok, QPushButton*& cancel, int width) {
    auto* panel = new QFrame(parent);
    panel->setFrameShape(QFrame::StyledPanel);
    panel->setFixedHeight(41);
    auto* h = new QHBoxLayout(panel);
    h->setContentsMargins(6, 6, 6, 6);
    // The stretch pushes OK and Cancel to the right end of the panel.
    h->addStretch(1);
    ok = makeButton(QStringLiteral("OK"), 50, panel, width);
    cancel = makeButton(QStringLiteral("Cancel"), 51, panel, width);
    // As the default button, OK answers Enter anywhere in the dialog.
    ok->setDefault(true);
    h->addWidget(ok);
    h->addWidget(cancel);
    return panel;
}

// Gives every button of window whose caption has no mnemonic one of its own: the first letter
// or digit of a word that no other caption uses, else any such character of the caption.
// Captions come from the language file, so the choice is made after each language change.
void assignMnemonics(QWidget* window) {
    // The first pass collects the characters already claimed by explicit mnemonics; "&&" is an
    // escaped ampersand, not a mnemonic.
    const QList<QAbstractButton*> buttons = window->findChildren<QAbstractButton*>();
    QSet<QChar> used;
    for (const QAbstractButton* b : buttons) {
        const QString text = b->text();
        const qsizetype amp = text.indexOf(QLatin1Char('&'));
        if (amp >= 0 && amp + 1 < text.size() && text[amp + 1] != QLatin1Char('&'))
            used.insert(text[amp + 1].toLower());
    }
    for (QAbstractButton* b : buttons) {
        const QString text = b->text();
        // Empty captions and captions containing any '&' are skipped, so explicit mnemonics are
        // never changed.
        if (text.isEmpty() || text.contains(QLatin1Char('&')))
            continue;
        qsizetype chosen = -1;
        // Pass 0 accepts only word starts and pass 1 accepts any letter or digit. For example,
        // with 'c' already taken, "Cancel" fails at 'C' in pass 0 and becomes "C&ancel" in pass 1.
        for (int pass = 0; pass < 2 && chosen < 0; ++pass) {
            for (qsizetype i = 0; i < text.size(); ++i) {
                const bool wordStart = i == 0 || text[i - 1].isSpace();
                if ((pass == 0 && !wordStart) || !text[i].isLetterOrNumber() ||
                    used.contains(text[i].toLower())) {
                    continue;
                }
                chosen = i;
                break;
            }
        }
        // When every candidate is taken, the caption stays without a mnemonic.
        if (chosen < 0)
            continue;
        used.insert(text[chosen].toLower());
        b->setText(text.left(chosen) + QLatin1Char('&') + text.mid(chosen));
    }
}

// A hidden widget keeps its cell, so a missing strip leaves an empty column instead of shifting
// the others left.
void keepPlaceWhenHidden(QWidget* w) {
    QSizePolicy p = w->sizePolicy();
    p.setRetainSizeWhenHidden(true);
    w->setSizePolicy(p);
}

}  // namespace

// ---------------------------------------------------------------------------------------
// FieldItemDelegate

QRect FieldItemDelegate::checkRect(const QRect& item, const QWidget* widget) {
    // The style's indicator is capped at 14 px and centred within the check column and within the
    // item's height.
    const QStyle* style = widget ? widget->style() : QApplication::style();
    const int w = std::min(style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, widget), 14);
    const int h = std::min(style->pixelMetric(QStyle::PM_IndicatorHeight, nullptr, widget), 14);
    return QRect(item.left() + (kCheckColumn - w) / 2, item.top() + (item.height() - h) / 2, w, h);
}

void FieldItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const {
    const QWidget* widget = option.widget;
    const QStyle* style = widget ? widget->style() : QApplication::style();
    const QRect r = option.rect;
    const bool selected = option.state & QStyle::State_Selected;
    const QPalette& pal = option.palette;
    const int strip = index.data(kItemStripRole).toInt();
    const int field = index.data(kItemFieldRole).toInt();
    const ViewerState& st = viewerState();

    painter->save();
    painter->fillRect(r, pal.base());
    // The check column is always filled with the base colour; only the part to the right of it
    // shows the selection.
    painter->fillRect(QRect(r.left() + kCheckColumn, r.top(), r.width() - kCheckColumn, r.height()),
                      selected ? pal.highlight() : pal.base());

    QStyleOptionViewItem check(option);
    check.rect = checkRect(r, widget);
    // The box's look comes only from the item's check state, without the selection or focus states
    // of the row.
    check.state &= ~(QStyle::State_On | QStyle::State_Off | QStyle::State_NoChange |
                     QStyle::State_Selected | QStyle::State_HasFocus);
    check.state |= index.data(Qt::CheckStateRole).toInt() == Qt::Checked ? QStyle::State_On
                                                                         : QStyle::State_Off;
    check.features |= QStyleOptionViewItem::HasCheckIndicator;
    style->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &check, painter, widget);
    // Draws a visible outline over the indicator when the base colour is dark.
    if (isDark(pal.color(QPalette::Base))) {
        // The style outlines an empty box in a shade of the background, which a dark
        // palette makes all but invisible.
        painter->setPen(pal.color(QPalette::Text));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(
            style->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &check, widget)
                .adjusted(0, 0, -1, -1));
    }

    const int swatchLeft = r.left() + kCheckColumn + 4;
    const QRect swatch(swatchLeft, r.top() + 4, kColorColumn - 8, r.height() - 8);
    // The swatch is skipped in rows of 8 px or less, which leave it no height.
    if (swatch.height() > 0) {
        // The swatch shows the field's colour, drawn as a halftone with HalftoneBitmap when the
        // field is a halftone field.
        const QImage img =
            fieldSwatch(st.StripeColor(strip, field), isHalftoneField(st, strip, field),
                        st.HalftoneBitmap, swatch.width(), swatch.height());
        painter->drawImage(swatch.topLeft(), img);
        // A ring in the text colour, so that a black swatch stands out on a dark list too.
        painter->setPen(pal.color(QPalette::Text));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(swatch.adjusted(-1, -1, 0, 0));
    }

    painter->setPen(pal.color(selected ? QPalette::HighlightedText : QPalette::Text));
    const QFontMetrics fm(option.font);
    painter->setFont(option.font);
    // itemTextParts splits the display text, and at most the first two parts are drawn, into the
    // name column and the key column.
    const QStringList parts = itemTextParts(index.data(Qt::DisplayRole).toString());
    // The name column widens for a longer word than "Field" ("Champ 64"), so that the key
    // after it never runs into the name.
    const QString widestName =
        parts.isEmpty() ? QString() : parts.at(0).section(' ', 0, -2) + " 64";
    // For example, a name word wider than "Field" pushes the key column right by whatever "Champ
    // 64" plus 10 px needs beyond kNameColumn.
    const int columns[] = {std::max(kNameColumn, fm.horizontalAdvance(widestName) + 10),
                           kKeyColumn};
    int x = r.left() + kCheckColumn + kColorColumn;
    for (int k = 0; k < parts.size() && k < 2; ++k) {
        // Each part is clipped to its column plus 30 px, and vertically centred in the row.
        const QRect clip(x + 4, r.top(), columns[k] + 30, r.height());
        const int top = r.top() + (r.height() - fm.height()) / 2;
        painter->save();
        painter->setClipRect(clip);
        painter->drawText(QRect(clip.left(), top, clip.width(), fm.height()),
                          Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, parts.at(k));
        painter->restore();
        x += columns[k];
    }

    if (option.state & QStyle::State_HasFocus) {
        QStyleOptionFocusRect focus;
        focus.QStyleOption::operator=(option);
        // The focus frame leaves out the check column, matching the highlighted area.
        focus.rect = QRect(r.left() + kCheckColumn, r.top(), r.width() - kCheckColumn, r.height())
                         .adjusted(1, 1, -1, -1);
        focus.backgroundColor =
            selected ? pal.color(QPalette::Highlight) : pal.color(QPalette::Base);
        style->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, widget);
    }

    // Each row draws its left and top edges, and only the last row draws its bottom edge, so
    // adjacent rows share one line.
    painter->setPen(pal.color(QPalette::Midlight));
    painter->drawLine(r.topLeft(), r.bottomLeft());
    painter->drawLine(r.topLeft(), r.topRight());
    if (index.row() == index.model()->rowCount(index.parent()) - 1) {
        painter->drawLine(r.bottomLeft(), r.bottomRight());
    }
    painter->restore();
}

// The width follows the view and the height is always kItemHeight.
QSize FieldItemDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    return QSize(option.rect.width(), kItemHeight);
}

bool FieldItemDelegate::editorEvent(QEvent* event, QAbstractItemModel* model,
                                    const QStyleOptionViewItem& option, const QModelIndex& index) {
    const Qt::ItemFlags flags = model->flags(index);
    // Items that are not checkable or not enabled get no toggling here.
    if (!(flags & Qt::ItemIsUserCheckable) || !(flags & Qt::ItemIsEnabled)) {
        return false;
    }
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick: {
            const auto* me = static_cast<QMouseEvent*>(event);
            const QRect column(option.rect.left(), option.rect.top(), kCheckColumn,
                               option.rect.height());
            // Only left-button events inside the check column toggle; clicks on the text just
            // select the row.
            if (me->button() != Qt::LeftButton || !column.contains(me->position().toPoint())) {
                return false;
            }
            if (event->type() != QEvent::MouseButtonRelease) {
                return true;  // the release toggles; a double click must not toggle twice
            }
            break;
        }
        case QEvent::KeyPress: {
            const int key = static_cast<QKeyEvent*>(event)->key();
            // Space and Select toggle the current item from the keyboard.
            if (key != Qt::Key_Space && key != Qt::Key_Select) {
                return false;
            }
            break;
        }
        default:
            return false;
    }
    const bool checked = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
    // The toggle goes through the model, which makes the list emit itemChanged; for TfrDisplays
    // that reaches onItemChanged.
    return model->setData(index, checked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
}

// ---------------------------------------------------------------------------------------
// TfrAllunit

TfrAllunit::TfrAllunit(QWidget* owner) : QDialog(owner, kDialogFlags) {
    setObjectName(QStringLiteral("frAllunit"));
    setWindowTitle(QStringLiteral("All of inking unit x"));
    setTag(this, 7006);

    LB1 = makeCheckList(this);
    LB1->setObjectName(QStringLiteral("LB1"));
    Panel1 = makeButtonPanel(this, btOk, btCancel, 91);
    btOk->setObjectName(QStringLiteral("btOk"));
    btCancel->setObjectName(QStringLiteral("btCancel"));
    connect(btOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* v = new QVBoxLayout(this);
    // The list has 40 px side margins and 27 px above it, followed by 29 px of space before the
    // button panel.
    v->setContentsMargins(0, 27, 0, 0);
    v->setSpacing(0);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(40, 0, 40, 0);
    row->addWidget(LB1);
    v->addLayout(row);
    v->addSpacing(29);
    v->addWidget(Panel1);
    // SetFixedSize makes the dialog always take its layout's size hint, so it cannot be resized by
    // hand.
    v->setSizeConstraint(QLayout::SetFixedSize);
    // The panel is at least 198 px wide, enough for the two 91 px buttons and their margins.
    Panel1->setMinimumWidth(198);
}

TfrAllunit::~TfrAllunit() {
    if (frAllunit == this) {
        frAllunit = nullptr;
    }
}

void TfrAllunit::FillUnitList() {
    LB1->clear();
    // m_entries is rebuilt from the open job on each call, and every item starts unticked.
    m_entries = buildUnitEntries(viewerState());
    for (int k : unitDisplayOrder(m_entries)) {
        const UnitEntry& e = m_entries[std::size_t(k)];
        QListWidgetItem* item = makeCheckItem(unitItemText(e.unit, k), e.strip, e.field, false);
        // The item carries its entry index k, so tickedEntries maps ticks back to m_entries
        // whatever the display order.
        item->setData(kItemEntryRole, k);
        LB1->addItem(item);
    }
    if (LB1->count() > 0) {
        // Makes row 0 current without selecting it, so the keyboard starts at the top without a
        // highlighted row.
        LB1->setCurrentRow(0, QItemSelectionModel::NoUpdate);
    }
}

std::vector<bool> TfrAllunit::tickedEntries() const {
    // The result is parallel to m_entries; an index outside it is ignored.
    std::vector<bool> ticked(m_entries.size(), false);
    for (int i = 0; i < LB1->count(); ++i) {
        const QListWidgetItem* item = LB1->item(i);
        const int k = item->data(kItemEntryRole).toInt();
        if (item->checkState() == Qt::Checked && k >= 0 && std::size_t(k) < ticked.size()) {
            ticked[std::size_t(k)] = true;
        }
    }
    return ticked;
}

void TfrAllunit::showEvent(QShowEvent* event) {
    // Only a show made by the program re-applies the language, not one that comes from the window
    // system.
    if (!event->spontaneous()) {
        ApplyLanguage(this);
        // The title shares its text with the button that opens the dialog, whose accelerator
        // marker a title would show literally.
        QString title = windowTitle();
        // A private-use placeholder protects escaped ampersands: "All of &inking unit x" becomes
        // "All of inking unit x", and "A && B" becomes "A & B".
        title.replace(QLatin1String("&&"), QString(QChar(0xE000)));
        title.remove(QLatin1Char('&'));
        title.replace(QChar(0xE000), QLatin1Char('&'));
        setWindowTitle(title);
        fitButtonsToCaptions(this);
        LB1->setFocus();
    }
    QDialog::showEvent(event);
}

// ---------------------------------------------------------------------------------------
// TfrDisplays

TfrDisplays::TfrDisplays(TfrAllunit* unitDialog, QWidget* owner)
    : QDialog(owner, kDialogFlags), m_unitDialog(unitDialog) {
    setObjectName(QStringLiteral("frDisplays"));
    setWindowTitle(QStringLiteral("Displays"));
    setTag(this, 7000);

    auto* grid = new QGridLayout;
    grid->setContentsMargins(8, 6, 8, 8);
    grid->setHorizontalSpacing(kColumnGap);
    grid->setVerticalSpacing(6);

    // Created column by column so that Tab walks switch, list and button of strip 1, then
    // strip 2, and so on; the selection buttons and OK and Cancel come last.
    for (int s = 1; s <= 4; ++s) {
        const QString n = QString::number(s);
        // The strip digit is the switch's mnemonic.
        auto* cb = new QCheckBox(QStringLiteral("Strip &") + n, this);
        cb->setObjectName(QStringLiteral("cb") + n);
        setTag(cb, 7000 + s);
        QListWidget* lb = makeCheckList(this);
        lb->setObjectName(QStringLiteral("LB") + n);
        QPushButton* pb =
            makeButton(QStringLiteral("All of strip ") + n, 7010 + s, this, kListWidth);
        pb->setObjectName(QStringLiteral("pbAllS") + n);
        for (QWidget* w :
             {static_cast<QWidget*>(cb), static_cast<QWidget*>(lb), static_cast<QWidget*>(pb)}) {
            // The switch, list and button keep their cells while hidden, so absent strips leave
            // gaps rather than collapsing the grid.
            keepPlaceWhenHidden(w);
        }
        grid->addWidget(cb, 0, s - 1);
        grid->addWidget(lb, 1, s - 1);
        grid->addWidget(pb, 2, s - 1);
        m_cb[s - 1] = cb;
        m_lb[s - 1] = lb;
        m_pbAllS[s - 1] = pb;
        // s is captured by value, so each button selects its own strip.
        connectGuarded(pb, &QPushButton::clicked, this, [this, s] { pbAllSClick(s); });
        // itemChanged carries an argument, so the guard is applied inside the lambda rather than
        // through connectGuarded.
        connect(lb, &QListWidget::itemChanged, this, [this, s](QListWidgetItem* item) {
            guarded(this, [&] { onItemChanged(s, item); });
        });
    }
    // Named aliases for the array entries; the array entries are what the code works with.
    cb1 = m_cb[0], cb2 = m_cb[1], cb3 = m_cb[2], cb4 = m_cb[3];
    LB1 = m_lb[0], LB2 = m_lb[1], LB3 = m_lb[2], LB4 = m_lb[3];
    pbAllS1 = m_pbAllS[0], pbAllS2 = m_pbAllS[1], pbAllS3 = m_pbAllS[2], pbAllS4 = m_pbAllS[3];

    pbAllOfInking = makeButton(QStringLiteral("All of &inking unit x"), 7006, this, kListWidth);
    pbAllOfInking->setObjectName(QStringLiteral("pbAllOfInking"));
    pbAllSolid = makeButton(QStringLiteral("All s&olids"), 7007, this, kListWidth);
    pbAllSolid->setObjectName(QStringLiteral("pbAllSolid"));
    pbAllHalftones = makeButton(QStringLiteral("All &halftones"), 7008, this, kListWidth);
    pbAllHalftones->setObjectName(QStringLiteral("pbAllHalftones"));
    pbActive = makeButton(QStringLiteral("&Activate all"), 7009, this, kListWidth);
    pbActive->setObjectName(QStringLiteral("pbActive"));
    pbDeactive = makeButton(QStringLiteral("&Deactivate all"), 7010, this, kListWidth);
    pbDeactive->setObjectName(QStringLiteral("pbDeactive"));
    // A 6 px row separates the strip buttons from the group buttons.
    grid->addItem(new QSpacerItem(0, 6), 3, 0);
    grid->addWidget(pbAllOfInking, 4, 0);
    grid->addWidget(pbAllSolid, 4, 1);
    grid->addWidget(pbAllHalftones, 4, 2);
    grid->addWidget(pbActive, 5, 0);
    grid->addWidget(pbDeactive, 5, 1);
    connectGuarded(pbAllOfInking, &QPushButton::clicked, this, [this] { pbAllOfInkingClick(); });
    connectGuarded(pbAllSolid, &QPushButton::clicked, this, [this] { pbAllSolidClick(); });
    connectGuarded(pbAllHalftones, &QPushButton::clicked, this, [this] { pbAllHalftonesClick(); });
    connectGuarded(pbActive, &QPushButton::clicked, this, [this] { pbActiveClick(); });
    connectGuarded(pbDeactive, &QPushButton::clicked, this, [this] { pbDeactiveClick(); });

    Panel1 = makeButtonPanel(this, btOk, btCancel, 89);
    btOk->setObjectName(QStringLiteral("btOk"));
    btCancel->setObjectName(QStringLiteral("btCancel"));
    connectGuarded(btOk, &QPushButton::clicked, this, [this] { btOkClick(); });
    // Cancel goes to the overridden reject, which restores the ticks saved when the dialog was
    // shown.
    connect(btCancel, &QPushButton::clicked, this, &TfrDisplays::reject);

    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    v->addLayout(grid, 1);
    v->addWidget(Panel1);
    // When the dialog is enlarged, the list row takes the extra height.
    grid->setRowStretch(1, 1);
    setWindowFlags(kDialogFlags | Qt::WindowMaximizeButtonHint);
    setSizeGripEnabled(true);
    // The dialog starts at its smallest size and can then be enlarged with the grip or maximised.
    resize(minimumSizeHint());
}

TfrDisplays::~TfrDisplays() {
    if (frDisplays == this) {
        frDisplays = nullptr;
    }
}

QCheckBox* TfrDisplays::stripSwitch(int s) const {
    // Each accessor returns nullptr for a strip outside 1..4.
    return s >= 1 && s <= 4 ? m_cb[std::size_t(s - 1)] : nullptr;
}
QListWidget* TfrDisplays::fieldList(int s) const {
    return s >= 1 && s <= 4 ? m_lb[std::size_t(s - 1)] : nullptr;
}
QPushButton* TfrDisplays::stripButton(int s) const {
    return s >= 1 && s <= 4 ? m_pbAllS[std::size_t(s - 1)] : nullptr;
}

void TfrDisplays::FillFieldLists() {
    const ViewerState& st = viewerState();
    HasHalftoneFields = computeHasHalftoneFields(st);
    const FieldSelection sel = initialSelection(st);
    const QString word = LanguageText(13);
    // m_updating keeps onItemChanged from switching strips on while the lists are refilled.
    m_updating = true;
    for (int s = 1; s <= 4; ++s) {
        const std::size_t i = std::size_t(s - 1);
        QListWidget* lb = m_lb[i];
        lb->clear();
        const bool present = sel.StripPresent[i];
        // Absent strips hide all three of their widgets; their ticks are still stored.
        m_cb[i]->setVisible(present);
        lb->setVisible(present);
        m_pbAllS[i]->setVisible(present);
        m_cb[i]->setChecked(sel.StripChecked[i]);
        // Fields are numbered from 1, and each field's tick comes from sel.FieldChecked.
        for (int f = 1; f <= sel.ItemCount[i]; ++f) {
            lb->addItem(makeCheckItem(fieldItemText(word, f), s, f, sel.FieldChecked[i][f - 1]));
        }
        if (lb->count() > 0) {
            lb->setCurrentRow(0, QItemSelectionModel::NoUpdate);
        }
    }
    m_updating = false;
}

FieldSelection TfrDisplays::selection() const {
    FieldSelection sel;
    for (int s = 1; s <= 4; ++s) {
        const std::size_t i = std::size_t(s - 1);
        sel.StripChecked[i] = m_cb[i]->isChecked();
        // Presence is read with isHidden, which does not depend on whether the dialog itself is
        // shown.
        sel.StripPresent[i] = !m_cb[i]->isHidden();
        // The count is capped at kFields, the size of the selection's per-strip array.
        const int n = std::min(m_lb[i]->count(), FieldSelection::kFields);
        sel.ItemCount[i] = n;
        for (int f = 1; f <= n; ++f) {
            sel.FieldChecked[i][f - 1] = m_lb[i]->item(f - 1)->checkState() == Qt::Checked;
        }
    }
    return sel;
}

void TfrDisplays::setSelection(const FieldSelection& sel) {
    m_updating = true;
    for (int s = 1; s <= 4; ++s) {
        const std::size_t i = std::size_t(s - 1);
        m_cb[i]->setChecked(sel.StripChecked[i]);
        // Only as many fields as both the list and the selection hold are written; presence and
        // item counts stay as they are.
        const int n = std::min({m_lb[i]->count(), sel.ItemCount[i], FieldSelection::kFields});
        for (int f = 1; f <= n; ++f) {
            m_lb[i]->item(f - 1)->setCheckState(sel.FieldChecked[i][f - 1] ? Qt::Checked
                                                                           : Qt::Unchecked);
        }
    }
    m_updating = false;
}

bool TfrDisplays::StripChecked(int s) const {
    const QCheckBox* cb = stripSwitch(s);
    return cb && cb->isChecked();
}

std::vector<int> TfrDisplays::CheckedFields(int s) const {
    // The result holds field numbers from 1, and is empty for a strip outside 1..4.
    std::vector<int> fields;
    const QListWidget* lb = fieldList(s);
    if (!lb) {
        return fields;
    }
    for (int i = 0; i < lb->count(); ++i) {
        if (lb->item(i)->checkState() == Qt::Checked) {
            fields.push_back(i + 1);
        }
    }
    return fields;
}

void TfrDisplays::onItemChanged(int s, QListWidgetItem* item) {
    // Ticking a field by hand turns its strip switch on; unticking a field leaves the switch
    // alone.
    if (!m_updating && item->checkState() == Qt::Checked) {
        m_cb[std::size_t(s - 1)]->setChecked(true);
    }
}

void TfrDisplays::pbAllSClick(int s) {
    // Every group button follows the same pattern: read the ticks, change them with a helper,
    // write them back.
    FieldSelection sel = selection();
    selectWholeStrip(sel, s);
    setSelection(sel);
}

void TfrDisplays::pbAllSolidClick() {
    FieldSelection sel = selection();
    selectSolids(sel, viewerState());
    setSelection(sel);
}

void TfrDisplays::pbAllHalftonesClick() {
    FieldSelection sel = selection();
    selectHalftones(sel, viewerState());
    setSelection(sel);
}

void TfrDisplays::pbActiveClick() {
    FieldSelection sel = selection();
    activateAll(sel);
    setSelection(sel);
}

void TfrDisplays::pbDeactiveClick() {
    FieldSelection sel = selection();
    deactivateAll(sel);
    setSelection(sel);
}

void TfrDisplays::pbAllOfInkingClick() {
    if (!m_unitDialog) {
        return;
    }
    btOk->setFocus();
    m_unitDialog->FillUnitList();
    // A cancelled unit dialog leaves the selection unchanged.
    if (m_unitDialog->exec() != QDialog::Accepted) {
        return;
    }
    FieldSelection sel = selection();
    // The entries and their ticks are passed in parallel, index by index.
    applyUnitSelection(sel, viewerState(), m_unitDialog->entries(), m_unitDialog->tickedEntries());
    setSelection(sel);
}

void TfrDisplays::btOkClick() {
    if (m_closeViews) {
        // m_closeViews runs only if it has been set, and always before the dialog is accepted.
        m_closeViews();
    }
    accept();
}

void TfrDisplays::reject() {
    FieldSelection sel = selection();
    // Only the ticks are restored from the copy; presence and counts come from the current lists.
    sel.StripChecked = SavedStripChecked;
    sel.FieldChecked = SavedFieldChecked;
    setSelection(sel);
    QDialog::reject();
}

void TfrDisplays::takeSavedCopy() {
    const FieldSelection sel = selection();
    SavedStripChecked = sel.StripChecked;
    SavedFieldChecked = sel.FieldChecked;
}

void TfrDisplays::showEvent(QShowEvent* event) {
    if (!event->spontaneous()) {
        // The language is applied before mnemonics and widths, since both depend on the translated
        // captions.
        ApplyLanguage(this);
        assignMnemonics(this);
        fitButtonsToCaptions(this);
        // The lists were filled when the job opened; the language may have changed since.
        const QString word = LanguageText(13);
        // Renaming items under m_updating keeps onItemChanged from changing strip switches.
        m_updating = true;
        for (QListWidget* lb : m_lb) {
            for (int i = 0; i < lb->count(); ++i) {
                QListWidgetItem* item = lb->item(i);
                item->setText(fieldItemText(word, item->data(kItemFieldRole).toInt()));
            }
        }
        m_updating = false;
        // The copy is taken last, so Cancel returns to the ticks exactly as they were when the
        // dialog was shown.
        takeSavedCopy();
    }
    QDialog::showEvent(event);
}

void CreateFieldSelectionDialogs(QWidget* owner) {
    // TfrAllunit is created first, because TfrDisplays keeps a pointer to it; both are parented to
    // owner.
    frAllunit = new TfrAllunit(owner);
    frDisplays = new TfrDisplays(frAllunit, owner);
}
