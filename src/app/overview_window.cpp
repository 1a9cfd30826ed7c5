/*
 * Shows every job of one installation in a sortable, filterable table with a chart of one numeric
 * column, and exports the shown rows as tab-separated text. OverviewModel holds one OverviewRow
 * per job and turns it into display texts, sort keys and numbers. OverviewFilter sits between the
 * model and the table and hides rows by text and start date. The window loads rows from an
 * OverviewStore with a progress dialog and then sets the date range to the listed jobs. Filter and
 * date changes refresh the chart and the count, and Enter or a double click opens the selected job
 * through the job command. One window at a time is kept in a guarded static pointer.
 */
#include "app/overview_window.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>

#include <charconv>

#include "app/command_bodies.h"
#include "app/dispatcher.h"
#include "charts/overview_chart.h"
#include "jobdata/guard.h"
#include "jobdata/job_dialog.h"
#include "jobdata/open_job/job_row.h"
#include "jobdata/window_refs.h"
#include "output/output_locations.h"
#include "platform/core/error.h"
#include "platform/files/output_road.h"
#include "settings/language.h"
#include "settings/viewer_state.h"
#include "views/field_selection_dialog.h"

namespace {

constexpr int kTitleText = 9602;
constexpr int kInstallationText = 9603;
constexpr int kFilterText = 9604;
constexpr int kFromText = 9605;
constexpr int kToText = 9606;
constexpr int kChartText = 9607;
constexpr int kExportText = 9608;
constexpr int kComputingText = 9609;
constexpr int kCancelText = 9610;
constexpr int kExportFilesText = 9611;
constexpr int kNoFiguresText = 9612;
constexpr int kOpenHintText = 9613;
constexpr int kCountText = 9614;
// Column c's header and chart caption use text number kFirstColumnText + c, so the columns' texts
// follow one another in the language table.
constexpr int kFirstColumnText = 9620;
// The pass and fail texts of the alarm windows' verdict.
constexpr int kPassText = 10;
constexpr int kFailText = 11;

// The header of the exported list: ostrel-cli overview's.
constexpr const auto& kExportHeader = overview::kOverviewColumns;
static_assert(kExportHeader.size() == kOvColumns);

// The shortest text that reads back as the same value (the export's numbers).
QString exact(double value) {
    char buffer[64];
    // With no format given, to_chars writes the shortest text that reads back as the same double,
    // so 0.1 is written as "0.1"; 64 characters hold any double.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return QString::fromLatin1(buffer, int(result.ptr - buffer));
}

std::optional<double> percent(const OutOfAlarmCount& count) {
    const std::optional<double> share = count.share();
    if (!share) {
        return std::nullopt;
    }
    // A share of 0.125 becomes 12.5; a count with no share stays empty.
    return *share * 100.0;
}

// These columns sort by number, are aligned right and, except Nr, can be charted.
bool isNumeric(int column) {
    switch (column) {
        case kOvNr:
        case kOvSheets:
        case kOvLength:
        case kOvRows:
        case kOvOut:
        case kOvSolidOut:
        case kOvHalftoneOut:
        case kOvCpk:
            return true;
        default:
            return false;
    }
}

QString verdictLabel(ScanVerdict verdict) {
    switch (verdict) {
        case ScanVerdict::Passed:
            return LanguageText(kPassText, "pass");
        case ScanVerdict::Failed:
            return LanguageText(kFailText, "fail");
        case ScanVerdict::Unknown:
            break;
    }
    return QStringLiteral("?");
}

QDate startDate(const overview::OverviewRow& row) {
    // Only the leading yyyy-MM-dd part is read; a start that does not begin with such a date gives
    // an invalid QDate, which the filter and the chart then treat as undated.
    return QDate::fromString(row.start.left(10), QStringLiteral("yyyy-MM-dd"));
}

}  // namespace

int OverviewModel::rowCount(const QModelIndex& parent) const {
    // A flat table: only the invisible root has children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int OverviewModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kOvColumns;
}

void OverviewModel::setRows(std::vector<overview::OverviewRow> rows, std::uint8_t unitLength) {
    // The reset tells the view and the filter that every row and the length unit may have changed.
    beginResetModel();
    m_rows = std::move(rows);
    m_unit = unitLength;
    endResetModel();
}

std::optional<double> OverviewModel::number(int i, int column) const {
    const overview::OverviewRow& r = row(i);
    // The job number is always there; every other figure is empty for a row without figures.
    if (column == kOvNr) {
        return double(r.nr);
    }
    if (!r.hasFigures()) {
        return std::nullopt;
    }
    switch (column) {
        case kOvSheets:
            return double(r.sheets);
        case kOvLength:
            return r.length(m_unit);
        case kOvRows:
            return double(r.rows);
        case kOvOut:
            return percent(r.all);
        case kOvSolidOut:
            return percent(r.solids);
        case kOvHalftoneOut:
            return percent(r.halftones);
        case kOvCpk:
            return r.minSolidCpk;
        default:
            return std::nullopt;
    }
}

QString OverviewModel::text(int i, int column) const {
    const overview::OverviewRow& r = row(i);
    // Text columns are answered directly; the numeric ones are formatted from number() below.
    switch (column) {
        case kOvJob:
            return r.job;
        case kOvCode:
            return r.code;
        case kOvCustomer:
            return r.customer;
        case kOvStart:
            return r.start;
        case kOvWorst:
            return r.hasFigures() ? overview::fieldText(r.worstField) : QString();
        case kOvDensity:
            return r.hasFigures() ? verdictLabel(r.densityVerdict) : QString();
        case kOvDotArea:
            return r.hasFigures() ? verdictLabel(r.dotAreaVerdict) : QString();
        default:
            break;
    }
    const std::optional<double> n = number(i, column);
    if (!n) {
        return QString();
    }
    // Counts are written as integers, length without decimals, Cpk with two decimals and the
    // percentages with one, so 12.345 shows as "12.3".
    switch (column) {
        case kOvNr:
        case kOvSheets:
        case kOvRows:
            return QString::number(qint64(*n));
        case kOvLength:
            return QString::number(*n, 'f', 0);
        case kOvCpk:
            return QString::number(*n, 'f', 2);
        default:
            return QString::number(*n, 'f', 1);
    }
}

QVariant OverviewModel::data(const QModelIndex& index, int role) const {
    // The row check covers a view that holds an index from before a reset.
    if (!index.isValid() || index.row() >= rowCount()) {
        return {};
    }
    const int i = index.row();
    const int c = index.column();
    switch (role) {
        case Qt::DisplayRole:
            return text(i, c);
        case Qt::UserRole:
            if (isNumeric(c)) {
                const std::optional<double> n = number(i, c);
                // A missing figure sorts as minus infinity, so rows without figures come first in
                // ascending order and last in descending order.
                return n ? *n : -std::numeric_limits<double>::infinity();
            }
            return text(i, c);
        case Qt::TextAlignmentRole:
            return isNumeric(c) ? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant();
        case Qt::ToolTipRole:
            // Only rows without figures get a tooltip, giving the stored reason.
            if (!row(i).hasFigures()) {
                return LanguageText(kNoFiguresText, "No figures:") + QLatin1Char(' ') +
                       row(i).reason;
            }
            return {};
        default:
            return {};
    }
}

QVariant OverviewModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Vertical headers and other roles keep the base class answer.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= kOvColumns) {
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    return LanguageText(kFirstColumnText + section, kExportHeader[section]);
}

void OverviewFilter::setText(const QString& text) {
    // Trimmed, so text made only of spaces clears the filter; invalidateFilter tests every row
    // again.
    m_text = text.trimmed();
    invalidateFilter();
}

void OverviewFilter::setDates(const QDate& from, const QDate& to) {
    m_from = from;
    m_to = to;
    invalidateFilter();
}

bool OverviewFilter::filterAcceptsRow(int sourceRow, const QModelIndex&) const {
    const auto* model = static_cast<const OverviewModel*>(sourceModel());
    const overview::OverviewRow& r = model->row(sourceRow);
    if (!m_text.isEmpty()) {
        // The number is matched as a substring of its decimal text and the job, code and customer
        // case-insensitively, so "12" finds Nr 312 as well as job "A12".
        const bool hit = QString::number(r.nr).contains(m_text) ||
                         r.job.contains(m_text, Qt::CaseInsensitive) ||
                         r.code.contains(m_text, Qt::CaseInsensitive) ||
                         r.customer.contains(m_text, Qt::CaseInsensitive);
        if (!hit) {
            return false;
        }
    }
    const QDate date = startDate(r);
    // Rows without a valid start date always pass the date test, and an invalid bound sets no
    // limit on its side.
    if (date.isValid() &&
        ((m_from.isValid() && date < m_from) || (m_to.isValid() && date > m_to))) {
        return false;
    }
    return true;
}

OverviewWindow::OverviewWindow(QWidget* parent, JobOpener openJob)
    : QWidget(parent, Qt::Window), m_openJob(std::move(openJob)) {
    setObjectName(QStringLiteral("frOverview"));
    // Deleted on close, which also clears the static pointer, so the next showOverviewWindow
    // builds a new window.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(LanguageText(kTitleText, "Job overview"));
    // Without a given opener, a job is opened through the job dialog as from the menu.
    if (!m_openJob) {
        m_openJob = [this](int installation, std::int32_t nr) {
            openJobAsJobDialog(this, installation, nr);
        };
    }

    cbInstallation = new QComboBox(this);
    cbInstallation->setObjectName(QStringLiteral("cbInstallation"));
    edFilter = new QLineEdit(this);
    edFilter->setObjectName(QStringLiteral("edFilter"));
    edFilter->setPlaceholderText(LanguageText(kFilterText, "Filter"));
    edFilter->setClearButtonEnabled(true);
    edFrom = new QDateEdit(this);
    edFrom->setObjectName(QStringLiteral("edFrom"));
    edTo = new QDateEdit(this);
    edTo->setObjectName(QStringLiteral("edTo"));
    for (QDateEdit* e : {edFrom, edTo}) {
        e->setCalendarPopup(true);
        e->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    }
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(LanguageText(kInstallationText, "Installation:"), this));
    top->addWidget(cbInstallation, 1);
    top->addWidget(edFilter, 2);
    top->addWidget(new QLabel(LanguageText(kFromText, "From"), this));
    top->addWidget(edFrom);
    top->addWidget(new QLabel(LanguageText(kToText, "to"), this));
    top->addWidget(edTo);

    model = new OverviewModel(this);
    shown = new OverviewFilter(this);
    shown->setSourceModel(model);
    // Sorting uses the UserRole values, so numbers sort by value and not as text.
    shown->setSortRole(Qt::UserRole);
    grid = new QTableView(this);
    grid->setObjectName(QStringLiteral("grid"));
    grid->setModel(shown);
    grid->setSortingEnabled(true);
    // Start is a text column, but its yyyy-MM-dd form sorts by date when compared as text.
    grid->sortByColumn(kOvStart, Qt::DescendingOrder);  // newest first, as the job dialog
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->verticalHeader()->hide();
    grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    grid->setToolTip(LanguageText(kOpenHintText, "Enter or double-click opens the job"));
    // The window watches the grid's keys so that Enter opens the job; see eventFilter.
    grid->installEventFilter(this);

    cbChart = new QComboBox(this);
    cbChart->setObjectName(QStringLiteral("cbChart"));
    for (int c = 0; c < kOvColumns; ++c) {
        // Each chart item carries its column number as data; refreshChart reads the column from
        // it.
        if (isNumeric(c) && c != kOvNr) {
            cbChart->addItem(LanguageText(kFirstColumnText + c, kExportHeader[c]), c);
        }
    }
    cbChart->setCurrentIndex(cbChart->findData(int(kOvOut)));
    btExport = new QPushButton(LanguageText(kExportText, "Export..."), this);
    btExport->setObjectName(QStringLiteral("btExport"));
    lbCount = new QLabel(this);
    lbCount->setObjectName(QStringLiteral("lbCount"));
    auto* chartBar = new QHBoxLayout;
    chartBar->addWidget(new QLabel(LanguageText(kChartText, "Chart:"), this));
    chartBar->addWidget(cbChart);
    chartBar->addStretch(1);
    chartBar->addWidget(lbCount);
    chartBar->addWidget(btExport);
    chart = new OverviewChart(this);

    auto* below = new QWidget(this);
    auto* belowLayout = new QVBoxLayout(below);
    belowLayout->setContentsMargins(0, 0, 0, 0);
    belowLayout->addLayout(chartBar);
    belowLayout->addWidget(chart, 1);
    auto* split = new QSplitter(Qt::Vertical, this);
    split->addWidget(grid);
    split->addWidget(below);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(split, 1);
    resize(1100, 720);

    const ViewerState& st = viewerState();
    cbInstallation->addItems(st.MachineNames);
    // The stored SelectedMachine is used only when it indexes the list; otherwise the first
    // installation is used, or none when the list is empty.
    cbInstallation->setCurrentIndex(st.SelectedMachine >= 0 &&
                                            st.SelectedMachine < cbInstallation->count()
                                        ? st.SelectedMachine
                                        : (cbInstallation->count() > 0 ? 0 : -1));

    // activated fires only on a user choice, so setting the index above does not load;
    // showOverviewWindow calls loadInstallation itself.
    connectGuarded(cbInstallation, &QComboBox::activated, this, [this] { loadInstallation(); });
    connectGuarded(edFilter, &QLineEdit::textChanged, this, [this] {
        shown->setText(edFilter->text());
        refreshChart();
        refreshCount();
    });
    connectGuarded(edFrom, &QDateEdit::dateChanged, this, [this] { datesChanged(); });
    connectGuarded(edTo, &QDateEdit::dateChanged, this, [this] { datesChanged(); });
    connectGuarded(grid, &QTableView::doubleClicked, this, [this] { openCurrentJob(); });
    connectGuarded(cbChart, &QComboBox::currentIndexChanged, this, [this] { refreshChart(); });
    connectGuarded(btExport, &QPushButton::clicked, this, [this] { exportList(); });
    // Sorting changes the layout; text and date filtering refresh the count in their own handlers.
    connect(shown, &QSortFilterProxyModel::layoutChanged, this, [this] { refreshCount(); });
}

OverviewWindow::~OverviewWindow() = default;

void OverviewWindow::loadInstallation() {
    const int index = cbInstallation->currentIndex();
    const ViewerState& st = viewerState();
    // The combo index is also used on MachinePaths, which stays index-aligned with MachineNames;
    // an unknown index empties the table.
    if (index < 0 || index >= st.MachinePaths.size()) {
        model->setRows({}, st.UnitLength);
        return;
    }
    overview::OverviewStore store(st.MachinePaths[index]);
    QPointer<QProgressDialog> progress;
    // The dialog is made on the first progress report, so an update that reports nothing shows no
    // dialog. Returning false on Cancel asks the store to stop.
    const auto update = store.update([this, &progress](int done, int total) {
        if (!progress) {
            progress = new QProgressDialog(
                LanguageText(kComputingText, "Computing the figures of %1 jobs...").arg(total),
                LanguageText(kCancelText, "Cancel"), 0, total, this);
            progress->setObjectName(QStringLiteral("OverviewProgress"));
            progress->setWindowModality(Qt::WindowModal);
            progress->setMinimumDuration(0);
            m_progress = progress;
        }
        progress->setValue(done);
        // Each job's figures are a short piece of work: the dialog and Cancel answer between
        // two jobs.
        QCoreApplication::processEvents();
        return !progress->wasCanceled();
    });
    (void)update;
    // The store's rows are listed after a cancel as well; the dialog is deleted later because it
    // may still be handling events.
    if (progress) {
        progress->deleteLater();
    }
    m_progress = nullptr;
    model->setRows(store.rows(), st.UnitLength);
    // The date range spans the listed jobs.
    QDate first;
    QDate last;
    // The earliest and latest valid start dates become the range; without any dated job both ends
    // are today's date.
    for (int i = 0; i < model->rowCount(); ++i) {
        const QDate d = startDate(model->row(i));
        if (d.isValid()) {
            first = !first.isValid() || d < first ? d : first;
            last = !last.isValid() || d > last ? d : last;
        }
    }
    {
        // Blocked, so that setting the two ends does not filter twice, once with a half-set range.
        const QSignalBlocker a(edFrom);
        const QSignalBlocker b(edTo);
        edFrom->setDate(first.isValid() ? first : QDate::currentDate());
        edTo->setDate(last.isValid() ? last : QDate::currentDate());
    }
    // One filter pass with both ends set, in place of the two blocked signals.
    shown->setDates(edFrom->date(), edTo->date());
    grid->resizeColumnsToContents();
    if (shown->rowCount() > 0) {
        // The first shown row becomes current, so Enter opens a job without a click.
        grid->setCurrentIndex(shown->index(0, 0));
    }
    refreshChart();
    refreshCount();
}

void OverviewWindow::datesChanged() {
    shown->setDates(edFrom->date(), edTo->date());
    refreshChart();
    refreshCount();
}

void OverviewWindow::refreshCount() {
    lbCount->setText(
        LanguageText(kCountText, "%1 of %2 jobs").arg(shown->rowCount()).arg(model->rowCount()));
}

void OverviewWindow::refreshChart() {
    const int column = cbChart->currentData().toInt();
    std::vector<OverviewPoint> points;
    // Points follow the shown rows in the table's sort order, and hidden rows are left out.
    for (int r = 0; r < shown->rowCount(); ++r) {
        const int i = shown->mapToSource(shown->index(r, 0)).row();
        const overview::OverviewRow& row = model->row(i);
        const std::optional<double> value = model->number(i, column);
        const QDateTime start =
            QDateTime::fromString(row.start.size() > 10 ? row.start : row.start + " 00:00:00",
                                  QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        // Rows without the figure or with an unreadable start get no point.
        if (!value || !start.isValid()) {
            continue;
        }
        // Time on the x axis is in seconds since the epoch; the label gives the number, job,
        // start, column and shown value.
        points.push_back(
            {double(start.toSecsSinceEpoch()), *value,
             QStringLiteral("%1 %2 (%3), %4: %5")
                 .arg(row.nr)
                 .arg(row.job, row.start, cbChart->currentText(), model->text(i, column))});
    }
    chart->setPoints(std::move(points), cbChart->currentText());
}

bool OverviewWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == grid && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            guarded(this, [this] { openCurrentJob(); });
            // The key is consumed, so the grid does not also act on it.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void OverviewWindow::openCurrentJob() {
    const QModelIndex current = grid->currentIndex();
    if (!current.isValid() || cbInstallation->currentIndex() < 0) {
        return;
    }
    // The current index belongs to the filter, so it is mapped to the model's row before the job
    // number is read.
    const int i = shown->mapToSource(current).row();
    m_openJob(cbInstallation->currentIndex(), model->row(i).nr);
}

void OverviewWindow::exportTo(const QString& path) const {
    QString out;
    for (int c = 0; c < kOvColumns; ++c) {
        // Tabs separate the columns, with no tab before the first one.
        out += (c ? QStringLiteral("\t") : QString()) + QLatin1String(kExportHeader[c]);
    }
    out += QLatin1Char('\n');
    // Only the shown rows are exported, in the table's current order.
    for (int r = 0; r < shown->rowCount(); ++r) {
        const int i = shown->mapToSource(shown->index(r, 0)).row();
        const overview::OverviewRow& row = model->row(i);
        for (int c = 0; c < kOvColumns; ++c) {
            QString field;
            if (c == kOvDensity || c == kOvDotArea) {
                // Verdicts are written by overview::verdictText, not the translated pass and fail
                // texts of the grid.
                field = row.hasFigures()
                            ? overview::verdictText(c == kOvDensity ? row.densityVerdict
                                                                    : row.dotAreaVerdict)
                            : QString();
            } else if (isNumeric(c)) {
                const std::optional<double> n = model->number(i, c);
                // Numbers keep their full precision instead of the rounding used for display.
                field = n ? exact(*n) : QString();
            } else {
                field = model->text(i, c);
            }
            // Tabs and line breaks inside a field become spaces, so every job stays one line with
            // the same number of columns.
            field.replace(QLatin1Char('\t'), QLatin1Char(' '));
            field.replace(QLatin1Char('\n'), QLatin1Char(' '));
            field.replace(QLatin1Char('\r'), QLatin1Char(' '));
            out += (c ? QStringLiteral("\t") : QString()) + field;
        }
        out += QLatin1Char('\n');
    }
    // The text is written as UTF-8 under the current installation's output rules.
    files::writeOutput(path, outputRules(), out.toUtf8());
}

files::OutputRules OverviewWindow::outputRules() const {
    files::OutputRules rules;
    const int index = cbInstallation->currentIndex();
    const QStringList& installations = viewerState().MachinePaths;
    // Only the selected installation's folder goes into the rules; with none selected they stay
    // empty.
    if (index >= 0 && index < installations.size())
        rules.installations << installations[index];
    return rules;
}

void OverviewWindow::exportList() {
    QFileDialog dialog(this, LanguageText(kExportText, "Export..."));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilter(LanguageText(kExportFilesText, "Text (*.txt)"));
    const QString path =
        chooseOutputFile(dialog, this, outputRules(),
                         safeFileName(cbInstallation->currentText()) + QStringLiteral(".txt"));
    // An empty path means the user cancelled, and nothing is written.
    if (!path.isEmpty()) {
        exportTo(path);
    }
}

void openJobAsJobDialog(QWidget* parent, int installation, std::int32_t nr) {
    CommandBodies& bodies = dispatcher().bodies;
    // The job command runs as from the menu, with the job dialog's OK on the chosen row in
    // place of the user's choice.
    struct Restore {
        CommandBodies& bodies;
        std::function<bool()> saved;
        // The saved body is put back in a destructor, so it is restored when the job command
        // throws too.
        ~Restore() { bodies.jobDialog = std::move(saved); }
    } restore{bodies, bodies.jobDialog};
    bodies.jobDialog = [parent, installation, nr] {
        TfrJob dialog(parent, viewerJobDialogHooks());
        windowRefs().JobDialog = &dialog;
        // Choosing the installation and calling cbMacChange loads that installation's job table
        // into the dialog.
        dialog.cbMac->setCurrentIndex(installation);
        dialog.cbMacChange();
        auto* rows = qobject_cast<QSortFilterProxyModel*>(dialog.dbGrid->model());
        if (!rows) {
            return false;
        }
        // The dialog's rows are searched in its shown order, reading each row's Nr from the source
        // row behind it.
        for (int r = 0; r < rows->rowCount(); ++r) {
            JobRow row;
            row.append(QStringLiteral("Nr"),
                       dialog.DS1->value(rows->mapToSource(rows->index(r, 0)).row(),
                                         QStringLiteral("Nr")));
            if (rowInteger(row, QStringLiteral("Nr")) == nr) {
                dialog.dbGrid->setCurrentIndex(rows->index(r, 0));
                dialog.btOkClick();
                // The result is true only when OK accepted the dialog.
                return dialog.result() == QDialog::Accepted;
            }
        }
        // The job may have left the table since the overview was computed; the error goes through
        // the job command.
        throw ostrel::Error("job " + std::to_string(nr) + " is no longer in the job table");
    };
    ExecuteCommand(kCmdJob, 1);
}

namespace {

QPointer<OverviewWindow>& overviewWindow() {
    // A guarded pointer, so it becomes null once the window is deleted by its close.
    static QPointer<OverviewWindow> window;
    return window;
}

}  // namespace

void closeOverviewWindow() {
    // Deleting a null pointer does nothing, so this is harmless when no overview is open.
    delete overviewWindow().data();
}

void showOverviewWindow(QWidget* mainWindow) {
    QPointer<OverviewWindow>& window = overviewWindow();
    if (!window) {
        window = new OverviewWindow(mainWindow);
        // Shown before loading, so the window-modal progress dialog has a visible window to sit
        // on.
        window->show();
        window->loadInstallation();
    }
    // An existing window keeps its rows and filter and is only brought to the front.
    window->show();
    window->raise();
    window->activateWindow();
}
