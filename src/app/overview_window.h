#pragma once
// The job overview window: every job of one installation with its figures (the summary
// store of overview/), sortable, filtered by text and start date, a chart of one column over
// the start dates, and the list exported as tab-separated text. Enter or a double-click
// opens the job as the job dialog's OK does; the overview belongs to the installation, not
// to the open job, and stays open.

#include <QAbstractTableModel>
#include <QSortFilterProxyModel>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

#include "overview/overview_store.h"

#include "platform/files/output_road.h"

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QProgressDialog;
class QPushButton;
class QTableView;
class OverviewChart;

// The columns of the list, in the order of ostrel-cli overview's.
enum OverviewColumn {
    kOvNr,
    kOvJob,
    kOvCode,
    kOvCustomer,
    kOvStart,
    kOvSheets,
    kOvLength,
    kOvRows,
    kOvOut,
    kOvSolidOut,
    kOvHalftoneOut,
    kOvWorst,
    kOvCpk,
    kOvDensity,
    kOvDotArea,
    kOvColumns
};

class OverviewModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    // DisplayRole: the text; Qt::UserRole: the value to sort by (numbers as numbers, a job
    // without the figure below every number); ToolTipRole: why a job has no figures.
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    void setRows(std::vector<overview::OverviewRow> rows, std::uint8_t unitLength);
    const overview::OverviewRow& row(int i) const { return m_rows[std::size_t(i)]; }
    // The figure of a numeric column; none where the job has none.
    std::optional<double> number(int row, int column) const;
    QString text(int row, int column) const;

private:
    std::vector<overview::OverviewRow> m_rows;
    std::uint8_t m_unit = 0;
};

// Rows whose number, job, code or customer contain the filter text (ignoring case) and
// whose start date lies in the date range.
class OverviewFilter : public QSortFilterProxyModel {
    Q_OBJECT
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;
    void setText(const QString& text);
    void setDates(const QDate& from, const QDate& to);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    QString m_text;
    QDate m_from;
    QDate m_to;
};

class OverviewWindow : public QWidget {
    Q_OBJECT
public:
    // openJob(installation index, job Nr): opens the job as the job dialog's OK does.
    using JobOpener = std::function<void(int installation, std::int32_t nr)>;
    explicit OverviewWindow(QWidget* parent = nullptr, JobOpener openJob = {});
    ~OverviewWindow() override;

    QComboBox* cbInstallation = nullptr;
    QLineEdit* edFilter = nullptr;
    QDateEdit* edFrom = nullptr;
    QDateEdit* edTo = nullptr;
    QTableView* grid = nullptr;
    QComboBox* cbChart = nullptr;
    OverviewChart* chart = nullptr;
    QPushButton* btExport = nullptr;
    QLabel* lbCount = nullptr;
    OverviewModel* model = nullptr;
    OverviewFilter* shown = nullptr;

    // Reads the chosen installation's overview, computing what is new or changed (with a
    // progress dialog that can cancel; what was computed stays).
    void loadInstallation();
    // Opens the job of the grid's current row.
    void openCurrentJob();
    // Writes the rows as shown to path as tab-separated text.
    void exportTo(const QString& path) const;
    // The progress dialog of the running computation; null when none runs.
    QProgressDialog* progressDialog() const { return m_progress; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The places the export refuses: the chosen installation's tables.
    files::OutputRules outputRules() const;
    void refreshChart();
    void refreshCount();
    void exportList();
    void datesChanged();

    JobOpener m_openJob;
    QProgressDialog* m_progress = nullptr;
};

// Opens the job of installation (an index of the installation list) with number nr as the
// job dialog's OK does, through the dispatcher's job command: working copies, job state,
// view windows closed, field selection dialog.
void openJobAsJobDialog(QWidget* parent, int installation, std::int32_t nr);

// Shows the overview window of the main window (one; brought to the front when open).
void showOverviewWindow(QWidget* mainWindow);
// Closes the overview window when it is open. A change of language or length unit closes
// it with the view windows: its texts and lengths are made when it opens.
void closeOverviewWindow();
