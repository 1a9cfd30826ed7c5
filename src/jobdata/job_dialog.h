#pragma once
// The job dialog frJob: the user picks an installation and one of its jobs, newest first;
// OK makes that job the open job of the viewer.
//
// Choosing an installation refreshes its working copy of the job table and opens the job
// list on connection dbMach; OK copies the job's measurement table and stored report into
// the working folder, fills the open-job state and has the caller close the old views and
// rebuild the field lists (through the hooks, since those windows live above this layer).

#include <QAbstractTableModel>
#include <QDialog>

#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "jobdata/open_job/job_row.h"
#include "platform/localsql/connection.h"
#include "platform/paradox/table.h"

// The job list query: every job of the installation's job table, newest first.
inline constexpr const char* kJobListQuery =
    "SELECT Nr,Job,StartDate,StartTime,EndDate,Code,PaperLength,Fieldcount1,Fieldcount2,"
    "Fieldcount3,Fieldcount4,stripecolor1,stripecolor2,stripecolor3,stripecolor4,FullField,"
    "SysField1,SysField2,SysField3,SysField4"
    ",EqualStripe1,EqualStripe2,EqualStripe3,EqualStripe4,Log,Stripenr1,Stripenr2,Stripenr3,"
    "Stripenr4"
    " FROM Job ORDER BY StartDate DESC,StartTime DESC";

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSortFilterProxyModel;
class QTableView;

// The rows of the open job list, shown in the grid's four columns Nr, Job, StartDate, EndDate.
// Rows are held as the query gave them; a row's Qt values are made when the row is asked for,
// since the list carries every memo of the job table and the grid shows four short columns.
class JobListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // One value of a row. A memo's text (or a blob's bytes) is not copied: shared views it
    // where the query found it, in a decoded table that the list keeps alive.
    struct Cell {
        paradox::Value value;
        std::string_view shared;
        bool memo = false;  // a memo field's value: a job row holds it as its bytes
    };
    using Values = std::vector<Cell>;
    // names: the result's columns; each row holds one value per name; owners keep the
    // shared values alive.
    void setRows(QStringList names, std::vector<Values> rows,
                 std::vector<std::shared_ptr<const void>> owners = {});
    void clear() { setRows({}, {}); }
    // Row i with its column names (i must be a row of the list).
    JobRow row(int i) const;
    // The value of one column of row i; null when the list has no such column.
    QVariant value(int i, const QString& column) const;
    // True when row i's number, name or code contains text (ignoring case); every row matches
    // an empty text.
    bool matches(int i, const QString& text) const;
    void setTitles(const QStringList& titles);

private:
    static QVariant variantOf(const Cell& cell);
    QString toolTip(int i) const;

    QStringList m_names;
    std::vector<Values> m_rows;
    std::vector<std::shared_ptr<const void>> m_owners;
    int m_gridColumns[4] = {-1, -1, -1, -1};
    QStringList m_titles;
};

class TfrJob : public QDialog {
    Q_OBJECT
public:
    struct Hooks {
        std::function<void()> closeChildWindows;  // CloseChildWindows(0)
        std::function<void()> fillFieldLists;     // frDisplays->FillFieldLists()
    };

    // Runs FormCreate: preselects the remembered installation and job, which already opens
    // the job list.
    explicit TfrJob(QWidget* owner = nullptr, Hooks hooks = {});
    ~TfrJob() override;

    QLabel* Label1 = nullptr;
    QComboBox* cbMac = nullptr;
    QTableView* dbGrid = nullptr;
    QPushButton* btOk = nullptr;
    QPushButton* btCancel = nullptr;
    JobListModel* DS1 = nullptr;
    // Narrows the grid to the jobs whose number, name or code contain its text (Ctrl+F).
    QLineEdit* edFilter = nullptr;

    // Position in DS1 of the current row of the job list; -1 when no list is open or no row
    // is shown.
    int currentRow() const;
    bool jobListOpen() const { return m_listOpen; }

public slots:
    void cbMacChange();
    void btOkClick();
    void dbGridDblClick();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate();
    void OpenJobList();
    void closeJobList();
    // Makes row (a position in DS1) the grid's current row.
    void selectRow(int row);
    void filterChanged();

    QSortFilterProxyModel* m_shown = nullptr;

    localsql::Connection m_dbMach{"dbMach"};
    Hooks m_hooks;
    bool m_listOpen = false;
};
