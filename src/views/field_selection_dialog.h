#pragma once
// The field selection dialog frDisplays and the inking-unit dialog frAllunit. Both are
// created once, with the main window as owner, and kept for the whole run: the selection
// the dispatcher reads lives in frDisplays' strip switches and check lists.
//
// Each list item is drawn by FieldItemDelegate: a check box (16 px), a colour swatch
// (22 px column; the halftone pattern laid over a halftone field's swatch), the field or
// unit name (80 px) and a key after the tab that lies beyond the list's visible width.

#include "views/field_selection_model.h"

#include <QDialog>
#include <QStyledItemDelegate>

#include <array>
#include <functional>
#include <vector>

class QCheckBox;
class QFrame;
class QListWidget;
class QListWidgetItem;
class QPushButton;

// Item data of the check lists: the strip (1..4) and field (1..64) whose swatch an item shows.
inline constexpr int kItemStripRole = Qt::UserRole;
inline constexpr int kItemFieldRole = Qt::UserRole + 1;
inline constexpr int kItemEntryRole = Qt::UserRole + 2;  // unit list: index of the entry

class FieldItemDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int kItemHeight = 20;
    static constexpr int kCheckColumn = 16;
    static constexpr int kColorColumn = 22;
    static constexpr int kNameColumn = 80;
    static constexpr int kKeyColumn = 50;

    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The rectangle of the check box inside an item's rectangle.
    static QRect checkRect(const QRect& item, const QWidget* widget);

protected:
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
};

class TfrAllunit : public QDialog {
    Q_OBJECT
public:
    explicit TfrAllunit(QWidget* owner = nullptr);
    ~TfrAllunit() override;

    // Rebuilds the entries and the list from the open job in viewerState(); nothing ticked.
    void FillUnitList();

    // The entries on offer, in build order (the lists UnitStrips, UnitFields, UnitNumbers).
    const std::vector<UnitEntry>& entries() const { return m_entries; }
    // ticked[k]: entry k is ticked in the list.
    std::vector<bool> tickedEntries() const;

    QListWidget* LB1 = nullptr;
    QFrame* Panel1 = nullptr;
    QPushButton* btOk = nullptr;
    QPushButton* btCancel = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::vector<UnitEntry> m_entries;
};

class TfrDisplays : public QDialog {
    Q_OBJECT
public:
    // unitDialog is the inking-unit dialog the "All of inking unit x" button opens; it may be
    // null (the button then does nothing).
    explicit TfrDisplays(TfrAllunit* unitDialog, QWidget* owner = nullptr);
    ~TfrDisplays() override;

    // Replaces the selection with that of the job in viewerState(): every present strip
    // switched on with all its fields checked, absent strips hidden. Item names take
    // LanguageText(13) now. Recomputes HasHalftoneFields.
    void FillFieldLists();

    // True when at least one listed field of any strip is a halftone; set by FillFieldLists.
    bool HasHalftoneFields = false;

    // What the dispatcher reads: whether strip s (1..4) is switched on, and the checked
    // fields of strip s, ascending (item i stands for field i + 1).
    bool StripChecked(int s) const;
    std::vector<int> CheckedFields(int s) const;

    // The whole selection as the controls hold it, and setting it into them (switches and
    // checks only; which strips are present is FillFieldLists' business).
    FieldSelection selection() const;
    void setSelection(const FieldSelection& sel);

    // Called by OK before the dialog ends: closes the trend and strip windows.
    void setCloseViewsCallback(std::function<void()> callback) {
        m_closeViews = std::move(callback);
    }

    QCheckBox* stripSwitch(int s) const;
    QListWidget* fieldList(int s) const;
    QPushButton* stripButton(int s) const;

    QCheckBox *cb1, *cb2, *cb3, *cb4;
    QListWidget *LB1, *LB2, *LB3, *LB4;
    QPushButton *pbAllS1, *pbAllS2, *pbAllS3, *pbAllS4;
    QPushButton* pbAllOfInking;
    QPushButton* pbAllSolid;
    QPushButton* pbAllHalftones;
    QPushButton* pbActive;
    QPushButton* pbDeactive;
    QFrame* Panel1;
    QPushButton* btOk;
    QPushButton* btCancel;

    // The copy taken at each showing, which Cancel restores.
    std::array<bool, 4> SavedStripChecked{};
    std::array<std::array<bool, 64>, 4> SavedFieldChecked{};

public slots:
    void pbAllSClick(int s);
    void pbAllOfInkingClick();
    void pbAllSolidClick();
    void pbAllHalftonesClick();
    void pbActiveClick();
    void pbDeactiveClick();
    void btOkClick();
    // Cancel, Escape and the close box: the saved copy comes back.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void takeSavedCopy();
    void onItemChanged(int s, QListWidgetItem* item);

    TfrAllunit* m_unitDialog;
    std::function<void()> m_closeViews;
    std::array<QCheckBox*, 4> m_cb{};
    std::array<QListWidget*, 4> m_lb{};
    std::array<QPushButton*, 4> m_pbAllS{};
    bool m_updating = false;
};

// The two dialogs of the running program, created by CreateFieldSelectionDialogs and reset
// to null when they are destroyed.
extern TfrDisplays* frDisplays;
extern TfrAllunit* frAllunit;

// Creates frAllunit and frDisplays with owner (the main window) as their parent.
void CreateFieldSelectionDialogs(QWidget* owner);
