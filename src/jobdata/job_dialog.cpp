/*
 * Implements the job dialog and the table model behind its grid. Choosing an installation in cbMac
 * runs cbMacChange, which reopens the job list through OpenJobList. That refreshes the working
 * copy of the job table, queries it on m_dbMach and hands the rows to DS1. JobFilter sits between
 * DS1 and dbGrid, so the filter field narrows what is shown while a position in DS1 stays the
 * identity of a job; currentRow and selectRow translate between the two. OK or a double click runs
 * btOkClick, which copies the chosen job's files, loads it into the viewer state and accepts the
 * dialog. m_listOpen gates both OK and currentRow.
 */
#include "jobdata/job_dialog.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

#include "jobdata/busy_cursor.h"
#include "jobdata/data_module.h"
#include "jobdata/guard.h"
#include "jobdata/load_job_state.h"
#include "jobdata/open_job/query_values.h"
#include "jobdata/working_copies.h"
#include "platform/core/error.h"
#include "platform/files/files.h"
#include "platform/localsql/connection.h"
#include "settings/access_settings.h"
#include "settings/language.h"
#include "settings/viewer_state.h"

namespace {

// Result column names shown in the grid's four columns, in grid order. setRows looks each one up
// among the query's names. A name absent from the result gives index -1, which leaves that grid
// column empty.
const char* const kGridFields[4] = {"Nr", "Job", "StartDate", "EndDate"};

// Placeholder of the filter field, and the two lines of a row's tooltip.
constexpr int kFilterHintText = 9500;
constexpr int kStartText = 9501;
constexpr int kEndText = 9502;

// The grid's view of the job list: the rows that match the filter text, in the list's order.
class JobFilter : public QSortFilterProxyModel {
public:
    // The job list is held by pointer and asked about each source row, so it must stay alive as
    // long as the filter is in use.
    JobFilter(const JobListModel* jobs, QObject* parent)
        : QSortFilterProxyModel(parent), m_jobs(jobs) {}
    void setText(const QString& text) {
        // Surrounding spaces are dropped, so a text of only spaces matches every row.
        // invalidateFilter then asks filterAcceptsRow again for every row.
        m_text = text.trimmed();
        invalidateFilter();
    }

protected:
    // Rows are only filtered, never sorted, so the proxy keeps the list's newest-first order.
    bool filterAcceptsRow(int row, const QModelIndex&) const override {
        return m_jobs->matches(row, m_text);
    }

private:
    const JobListModel* m_jobs;
    QString m_text;
};

// Gives a date or date-time as the locale's short date, dropping any time part. Any other type,
// null included, comes back through QVariant::toString, which is empty for a null variant.
QString shortDate(const QVariant& v) {
    if (v.typeId() == QMetaType::QDate)
        return QLocale().toString(v.toDate(), QLocale::ShortFormat);
    if (v.typeId() == QMetaType::QDateTime)
        return QLocale().toString(v.toDateTime().date(), QLocale::ShortFormat);
    return v.toString();
}

// Gives a time, or the time part of a date-time, in the locale's short form. Other types fall back
// to toString.
QString shortTime(const QVariant& v) {
    if (v.typeId() == QMetaType::QTime)
        return QLocale().toString(v.toTime(), QLocale::ShortFormat);
    if (v.typeId() == QMetaType::QDateTime)
        return QLocale().toString(v.toDateTime().time(), QLocale::ShortFormat);
    return v.toString();
}

}  // namespace

// ---------------------------------------------------------------------------------------
// JobListModel

int JobListModel::rowCount(const QModelIndex& parent) const {
    // The model is a flat table, so child indexes have no rows.
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int JobListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 4;
}

QVariant JobListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= 4)
        return {};
    // Turns the grid column into a result column. With kJobListQuery's order (Nr, Job, StartDate,
    // StartTime, EndDate…), grid column 3 (EndDate) reads result column 4, because StartTime sits
    // between.
    const int column = m_gridColumns[index.column()];
    if (role == Qt::DisplayRole) {
        if (column < 0)
            return {};
        // Cells become QVariants only here, one displayed cell at a time, so the memo columns of
        // the list are not converted for the grid.
        const QVariant v = variantOf(
            m_rows[static_cast<std::size_t>(index.row())][static_cast<std::size_t>(column)]);
        // Dates are shown without their time, in the locale's short form; other values pass
        // through unchanged.
        if (v.typeId() == QMetaType::QDate || v.typeId() == QMetaType::QDateTime)
            return shortDate(v);
        return v;
    }
    // Every column of a row shows the same start/end tooltip.
    if (role == Qt::ToolTipRole) {
        return toolTip(index.row());
    }
    // Only the number column is right-aligned; the others keep the view's default.
    if (role == Qt::TextAlignmentRole && index.column() == 0) {
        return int(Qt::AlignRight | Qt::AlignVCenter);
    }
    return {};
}

QVariant JobListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole)
        return {};
    // Row headers stay blank instead of showing the base model's 1-based numbers.
    if (orientation == Qt::Vertical)
        return {};
    // Titles come from setTitles. Before that call, or for a section past the list, the header is
    // empty.
    return section >= 0 && section < m_titles.size() ? m_titles[section] : QVariant();
}

// A cell that views shared bytes is rebuilt as a temporary paradox::Value filled from those bytes,
// so toVariant gets the same input as it would for an owned value. A cell without a view is
// converted from its own value.
QVariant JobListModel::variantOf(const Cell& cell) {
    if (cell.shared.empty())
        return toVariant(cell.value);
    paradox::Value v;
    v.kind = cell.value.kind;
    v.bytes.assign(cell.shared);
    return toVariant(v);
}

void JobListModel::setRows(QStringList names, std::vector<Values> rows,
                           std::vector<std::shared_ptr<const void>> owners) {
    // A reset rather than row inserts: names, rows, owners and the column map change together, so
    // views must drop every index.
    beginResetModel();
    m_names = std::move(names);
    m_rows = std::move(rows);
    // Rows are replaced before owners, so no remaining cell views bytes whose owner has just been
    // released.
    m_owners = std::move(owners);
    // Recomputed for each list, since the column order of a result decides where each grid field
    // lies.
    for (int i = 0; i < 4; ++i)
        m_gridColumns[i] = static_cast<int>(columnIndex(m_names, kGridFields[i]));
    endResetModel();
}

// Builds one entry per result column name, in result order. A row with fewer values than names
// gets nulls for the rest. at() throws std::out_of_range for an index outside the list.
JobRow JobListModel::row(int i) const {
    const Values& values = m_rows.at(static_cast<std::size_t>(i));
    JobRow out;
    bool viewsMemos = false;
    for (qsizetype c = 0; c < m_names.size(); ++c) {
        if (static_cast<std::size_t>(c) >= values.size()) {
            out.append(m_names[c], QVariant());
            continue;
        }
        const Cell& cell = values[static_cast<std::size_t>(c)];
        // There are three cases. An ordinary value is converted. A memo in a shared table becomes
        // a QByteArray over its bytes. A memo held as its own value goes through memoValue.
        if (!cell.memo) {
            out.append(m_names[c], variantOf(cell));
        } else if (!cell.shared.empty()) {
            // fromRawData does not copy, so this array is valid only while the decoded table
            // lives. The owners copied below keep that table alive for the returned row.
            out.append(m_names[c],
                       QByteArray::fromRawData(cell.shared.data(), qsizetype(cell.shared.size())));
            viewsMemos = true;
        } else {
            out.append(m_names[c], memoValue(cell.value));
        }
    }
    // The row keeps the list's decoded tables, so its memos are viewed where they lie.
    if (viewsMemos) {
        // The shared pointers are copied, so the row keeps the tables alive even after the list is
        // cleared or reopened.
        out.owners = m_owners;
    }
    return out;
}

// Looks the column up by name on every call. An unknown name, or a row without that value, gives a
// null QVariant; an out-of-range i throws through at().
QVariant JobListModel::value(int i, const QString& column) const {
    const qsizetype c = columnIndex(m_names, column);
    const Values& values = m_rows.at(static_cast<std::size_t>(i));
    return c >= 0 && static_cast<std::size_t>(c) < values.size()
               ? variantOf(values[static_cast<std::size_t>(c)])
               : QVariant();
}

bool JobListModel::matches(int i, const QString& text) const {
    if (text.isEmpty())
        return true;
    for (const char* column : {"Nr", "Job", "Code"}) {
        if (value(i, QLatin1String(column)).toString().contains(text, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

QString JobListModel::toolTip(int i) const {
    // "Start: date time" and "End: date time"; a part the list does not carry is left out.
    auto line = [&](int label, const char* dateColumn, const char* timeColumn) {
        QStringList parts;
        const QVariant date = value(i, QLatin1String(dateColumn));
        const QVariant time = value(i, QLatin1String(timeColumn));
        // A missing column or a null cell drops that part. When both parts are missing the whole
        // line is dropped, so a job with no end gives only the Start line.
        if (!date.isNull())
            parts << shortDate(date);
        if (!time.isNull())
            parts << shortTime(time);
        return parts.isEmpty() ? QString()
                               : LanguageText(label) + QStringLiteral(": ") + parts.join(' ');
    };
    QStringList lines;
    for (const QString& l :
         {line(kStartText, "StartDate", "StartTime"), line(kEndText, "EndDate", "EndTime")}) {
        if (!l.isEmpty())
            lines << l;
    }
    // Empty when neither line has a part, and then the view shows no tooltip.
    return lines.join('\n');
}

void JobListModel::setTitles(const QStringList& titles) {
    m_titles = titles;
    // Tells the view the four grid headers changed, since no model reset happens here.
    emit headerDataChanged(Qt::Horizontal, 0, 3);
}

// ---------------------------------------------------------------------------------------
// TfrJob

TfrJob::TfrJob(QWidget* owner, Hooks hooks) : QDialog(owner), m_hooks(std::move(hooks)) {
    setObjectName("frJob");
    setWindowTitle("Job");
    setTag(this, 2000);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    auto* top = new QHBoxLayout;
    Label1 = new QLabel("Machine:", this);
    Label1->setObjectName("Label1");
    setTag(Label1, 100);
    cbMac = new QComboBox(this);
    cbMac->setObjectName("cbMac");
    cbMac->setEditable(false);
    cbMac->setMinimumWidth(260);
    Label1->setBuddy(cbMac);
    edFilter = new QLineEdit(this);
    edFilter->setObjectName("edFilter");
    edFilter->setClearButtonEnabled(true);
    top->addWidget(Label1);
    top->addWidget(cbMac, 1);

    // DS1 holds every row of the list. m_shown filters it and is the model the grid sees, so grid
    // indexes must be mapped through m_shown before they address DS1.
    DS1 = new JobListModel(this);
    m_shown = new JobFilter(DS1, this);
    m_shown->setSourceModel(DS1);
    dbGrid = new QTableView(this);
    dbGrid->setObjectName("dbGrid");
    dbGrid->setModel(m_shown);
    // Tab moves on to the buttons; the arrow keys move within the grid.
    dbGrid->setTabKeyNavigation(false);
    // The dialog filters the grid's keys to take over Home and End; see eventFilter.
    dbGrid->installEventFilter(this);
    dbGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    // One job at a time. The dialog reads the current index, not the selection.
    dbGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    dbGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    dbGrid->setShowGrid(true);
    dbGrid->setAlternatingRowColors(true);
    // Each row is fixed at one text line plus 6 pixels.
    dbGrid->verticalHeader()->setDefaultSectionSize(dbGrid->fontMetrics().height() + 6);
    dbGrid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    dbGrid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    dbGrid->horizontalHeader()->setStretchLastSection(true);
    dbGrid->setColumnWidth(0, 48);
    dbGrid->setColumnWidth(1, 291);
    // Hidden until OpenJobList has filled a list.
    dbGrid->setVisible(false);

    auto* bottom = new QHBoxLayout;
    btOk = new QPushButton("OK", this);
    btOk->setObjectName("btOk");
    setTag(btOk, 50);
    btOk->setDefault(true);
    // Stays disabled until a list with at least one shown row is open; cbMacChange and
    // filterChanged switch it.
    btOk->setEnabled(false);
    btCancel = new QPushButton("Cancel", this);
    btCancel->setObjectName("btCancel");
    setTag(btCancel, 51);
    bottom->addStretch(1);
    bottom->addWidget(btOk);
    bottom->addWidget(btCancel);

    // The grid sits in a frame that stays while the grid is hidden, so the dialog keeps its
    // shape before a job list is open.
    auto* gridFrame = new QFrame(this);
    gridFrame->setFrameShape(QFrame::StyledPanel);
    auto* gridLayout = new QVBoxLayout(gridFrame);
    gridLayout->setContentsMargins(0, 0, 0, 0);
    gridLayout->addWidget(dbGrid);
    dbGrid->setFrameShape(QFrame::NoFrame);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(edFilter);
    layout->addWidget(gridFrame, 1);
    layout->addLayout(bottom);

    // Connected to activated, which only a user's choice emits, so FormCreate's preselection does
    // not reopen the list a second time; it calls cbMacChange itself.
    connect(cbMac, &QComboBox::activated, this,
            [this](int) { guarded(this, [this] { cbMacChange(); }); });
    connect(btOk, &QPushButton::clicked, this, [this] { guarded(this, [this] { btOkClick(); }); });
    // Cancel rejects directly, and nothing is loaded.
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(dbGrid, &QTableView::doubleClicked, this,
            [this](const QModelIndex&) { guarded(this, [this] { dbGridDblClick(); }); });
    connect(edFilter, &QLineEdit::textChanged, this,
            [this] { guarded(this, [this] { filterChanged(); }); });
    // The platform's Find key jumps to the filter with its text selected, so typing replaces it.
    auto* find = new QShortcut(QKeySequence::Find, this);
    connect(find, &QShortcut::activated, this, [this] {
        edFilter->setFocus(Qt::ShortcutFocusReason);
        edFilter->selectAll();
    });
    // The chain runs installation, filter, grid, OK, Cancel.
    setTabOrder(cbMac, edFilter);
    setTabOrder(edFilter, dbGrid);
    setTabOrder(dbGrid, btOk);
    setTabOrder(btOk, btCancel);

    // A grid row wide enough for the four columns; the client area the dialog was designed for.
    resize(620, 400);
    // Runs last, once every widget and connection exists, because it fills the box and may open
    // the list.
    FormCreate();
}

TfrJob::~TfrJob() = default;

// Returns a position in DS1, not in the grid, by mapping the grid's current index back through the
// filter. With no current index the first shown row counts: if the filter leaves source rows 4 and
// 9, the result is 4.
int TfrJob::currentRow() const {
    if (!m_listOpen || m_shown->rowCount() == 0)
        return -1;
    const QModelIndex current = m_shown->mapToSource(dbGrid->currentIndex());
    return current.isValid() ? current.row() : m_shown->mapToSource(m_shown->index(0, 0)).row();
}

void TfrJob::FormCreate() {
    ApplyLanguage(this);
    // The native text of the Find key is appended to the hint, such as " (Ctrl+F)". When the
    // platform has none, only the hint is shown.
    const QString find = QKeySequence(QKeySequence::Find).toString(QKeySequence::NativeText);
    edFilter->setPlaceholderText(LanguageText(kFilterHintText) +
                                 (find.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(find)));
    // Titles are given in grid column order: Nr, Job, StartDate, EndDate.
    DS1->setTitles(
        {LanguageText(2001), LanguageText(2002), LanguageText(2003), LanguageText(2004)});
    const ViewerState& st = viewerState();
    cbMac->addItems(st.MachineNames);
    // No entry is current until the remembered one is set, so an index past the box's entries
    // leaves the box empty.
    cbMac->setCurrentIndex(-1);
    // When the remembered index is past the entries, cbMacChange runs with no entry current, and
    // OpenJobList returns without opening a list.
    if (st.SelectedMachine >= 0) {
        if (st.SelectedMachine < cbMac->count())
            cbMac->setCurrentIndex(st.SelectedMachine);
        // A job list that cannot be opened is reported, and the dialog still opens so that
        // another installation can be chosen.
        guarded(this, [this] { cbMacChange(); });
    }
    // Preselects the remembered job only when the remembered installation's list actually opened
    // and has rows.
    if (st.SelectedJobNr >= 0 && m_listOpen && DS1->rowCount() > 0) {
        int row = 0;
        const int last = DS1->rowCount() - 1;
        // Walk from the first row; when no row matches, the walk ends on the last (oldest) job.
        auto nrOf = [this](int r) {
            JobRow nr;
            nr.append(QStringLiteral("Nr"), DS1->value(r, QStringLiteral("Nr")));
            return rowInteger(nr, QStringLiteral("Nr"));
        };
        // The walk stops at last without comparing it. With 3 rows and no match, it checks rows 0
        // and 1 and then selects row 2.
        while (row < last && nrOf(row) != st.SelectedJobNr)
            ++row;
        selectRow(row);
    }
}

void TfrJob::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The arrow keys are for the jobs: with the focus on the installation box they would
    // switch installations.
    if (dbGrid->isVisible())
        dbGrid->setFocus(Qt::OtherFocusReason);
}

bool TfrJob::eventFilter(QObject* watched, QEvent* event) {
    // A table view takes Home and End to the first and last column; here they go to the first
    // and last job.
    if (watched == dbGrid && event->type() == QEvent::KeyPress) {
        // Only plain Home and End are taken, and a keypad key counts as plain. With Ctrl or Shift
        // held, the table handles the key itself.
        const auto* key = static_cast<QKeyEvent*>(event);
        const int rows = m_shown->rowCount();
        if ((key->key() == Qt::Key_Home || key->key() == Qt::Key_End) && rows > 0 &&
            (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            // Uses rows of m_shown, so Home and End reach the first and last jobs the filter still
            // shows.
            const QModelIndex target = m_shown->index(key->key() == Qt::Key_Home ? 0 : rows - 1, 0);
            dbGrid->setCurrentIndex(target);
            dbGrid->scrollTo(target);
            // Returning true keeps the view from also moving to the first or last column.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// A row hidden by the filter has no grid index, and then nothing changes.
void TfrJob::selectRow(int row) {
    const QModelIndex shown = m_shown->mapFromSource(DS1->index(row, 0));
    if (!shown.isValid())
        return;
    dbGrid->setCurrentIndex(shown);
    dbGrid->scrollTo(shown);
}

void TfrJob::filterChanged() {
    // Taken as a DS1 position before refiltering, because refiltering can invalidate the grid's
    // index.
    const int before = currentRow();
    static_cast<JobFilter*>(m_shown)->setText(edFilter->text());
    if (m_shown->rowCount() == 0) {
        btOk->setEnabled(false);
        return;
    }
    // The current job stays current while it matches; otherwise the newest match is.
    const QModelIndex kept =
        before >= 0 ? m_shown->mapFromSource(DS1->index(before, 0)) : QModelIndex();
    const QModelIndex current = kept.isValid() ? kept : m_shown->index(0, 0);
    dbGrid->setCurrentIndex(current);
    dbGrid->scrollTo(current);
    // OK follows whether a list is open, since shown rows alone do not show that one is.
    btOk->setEnabled(m_listOpen);
}

// Clearing DS1 also drops its owners, which releases the decoded tables unless JobRows taken from
// the list still hold them.
void TfrJob::closeJobList() {
    m_listOpen = false;
    DS1->clear();
}

// OK is disabled while the list reopens and comes back only if the list opened with at least one
// shown row. Any std::exception from opening closes the list, hides the grid and is rethrown as
// ostrel::Error with the engine's text appended.
void TfrJob::cbMacChange() {
    btOk->setEnabled(false);
    try {
        OpenJobList();
    } catch (const std::exception& e) {
        closeJobList();
        dbGrid->setVisible(false);
        // The numbered message tells the operator what is wrong; the engine's text below it
        // names the file and the fault for whoever repairs the installation.
        throw ostrel::Error((LanguageText(5) + QStringLiteral("\n\n")).toStdString() + e.what());
    }
    if (m_listOpen && m_shown->rowCount() > 0)
        btOk->setEnabled(true);
}

// Returns before closing anything when no installation is chosen. It returns with the old list
// already closed when the installation path is empty or Data/job.db is missing.
void TfrJob::OpenJobList() {
    const int index = cbMac->currentIndex();
    if (index < 0)
        return;
    closeJobList();
    const ViewerState& st = viewerState();
    const QString installation =
        index < st.MachinePaths.size() ? st.MachinePaths[index] : QString();
    if (installation.isEmpty())
        return;
    dbGrid->setVisible(false);
    DS1->setProperty("enabled", false);

    const QString P = files::AddPathDelimiter(installation);
    // Folder and file names are resolved without regard to case.
    const QString dataFolder = files::resolveNoCase(P, "Data");
    // A missing job table is reported with a message rather than an exception, leaving the list
    // closed and the grid hidden.
    if (!QFileInfo(files::resolveNoCase(files::AddPathDelimiter(dataFolder), "job.db")).isFile()) {
        showMessage(this, LanguageText(5));
        return;
    }
    // The working copy in W is refreshed before connecting, so the query reads the refreshed copy.
    const QString W = PrepareWorkingCopyFolder(index);
    RefreshJobTableCopies(P, W);
    ConnectMachineData(m_dbMach, W);

    QStringList names;
    std::vector<JobListModel::Values> rows;
    std::vector<std::shared_ptr<const void>> owners;
    {
        // The busy cursor covers the query and the whole read, and ends before the model is reset.
        BusyCursor busy;
        localsql::Query query(m_dbMach, kJobListQuery);
        // For each result column, this is the kind a cell gets when the query can hand out its
        // bytes without copying. Null marks columns that are read as ordinary values.
        std::vector<paradox::ValueKind> shareable;  // Text or Bytes for a memo or blob column
        std::vector<bool> memo;
        for (const localsql::ResultColumn& c : query.columns()) {
            memo.push_back(isMemoColumn(c));
            names << QString::fromStdString(c.name);
            const paradox::ValueKind kind =
                c.hasFieldType ? paradox::valueKindOf(c.fieldType) : paradox::ValueKind::Null;
            shareable.push_back(kind == paradox::ValueKind::Text ||
                                        kind == paradox::ValueKind::Bytes
                                    ? kind
                                    : paradox::ValueKind::Null);
        }
        while (query.next()) {
            // One Cell per result column, so every row has as many cells as there are names.
            JobListModel::Values values(query.columnCount());
            for (std::size_t i = 0; i < query.columnCount(); ++i) {
                values[i].memo = memo[i];
                if (shareable[i] != paradox::ValueKind::Null) {
                    localsql::Query::SharedBytes shared = query.sharedBytes(i);
                    // Without an owner there are no shared bytes for this cell, and it falls
                    // through to an ordinary value.
                    if (shared.owner) {
                        values[i].value.kind = shareable[i];
                        values[i].shared = shared.bytes;
                        // Each decoded table is kept once, however many cells view it.
                        if (std::find(owners.begin(), owners.end(), shared.owner) == owners.end()) {
                            owners.push_back(std::move(shared.owner));
                        }
                        continue;
                    }
                }
                values[i].value = query.value(i);
            }
            rows.push_back(std::move(values));
        }
    }
    // Handed over only after the whole read succeeded. If reading throws, DS1 stays empty, because
    // closeJobList ran first.
    DS1->setRows(std::move(names), std::move(rows), std::move(owners));
    m_listOpen = true;
    DS1->setProperty("enabled", true);
    dbGrid->setVisible(true);
    // Given the query's ORDER BY, the first row is the newest job.
    if (m_shown->rowCount() > 0)
        dbGrid->setCurrentIndex(m_shown->index(0, 0));
    // Focus is set only while the dialog is shown; before that, showEvent gives the grid focus.
    if (isVisible())
        dbGrid->setFocus();
}

// Loads the current row's job and accepts the dialog. Nothing is loaded, and the dialog stays
// open, when the code is empty, fails isSafeName or has no .DB file under Meas.
void TfrJob::btOkClick() {
    const int index = cbMac->currentIndex();
    if (index < 0)
        return;
    const ViewerState& st = viewerState();
    const QString P = files::AddPathDelimiter(
        index < st.MachinePaths.size() ? st.MachinePaths[index] : QString());
    const int rowIndex = currentRow();
    // With no current row, an empty JobRow gives an empty code, which the check below reports.
    const JobRow row = rowIndex >= 0 ? DS1->row(rowIndex) : JobRow{};
    const QString code = rowText(row, "Code");
    const QString job = rowText(row, "Job");
    {
        BusyCursor busy;
        // Code + ".DB" is looked up in Meas without regard to case; for code ABC123, a file
        // Meas/abc123.db is found too.
        const QString meas = files::AddPathDelimiter(files::resolveNoCase(P, "Meas"));
        if (code.isEmpty() || !files::isSafeName(code) ||
            !QFileInfo(files::resolveNoCase(meas, code + ".DB")).isFile()) {
            showMessage(this, LanguageText(5) + ".");
            return;
        }
        RefreshJobCopies(P, st.MachineTempPath, job, code);
    }
    // Remembering the job for the next start is a convenience: a settings file that cannot be
    // written does not keep the job from opening, and is reported once it is open.
    QString notRemembered;
    try {
        // Only ostrel::Error is caught. LoadJobState has filled the viewer state before its
        // settings write can raise it, so the job still opens.
        LoadJobState(index, st.MachineTempPath, row);
    } catch (const ostrel::Error& e) {
        const QString intro = LanguageText(9400);
        notRemembered = (intro.isEmpty() ? QString() : intro + QStringLiteral("\n\n")) +
                        QString::fromUtf8(e.what());
    }
    // The hooks run after the state is loaded, so the rebuilt field lists see the new job. An
    // unset hook is skipped.
    if (m_hooks.closeChildWindows)
        m_hooks.closeChildWindows();
    if (m_hooks.fillFieldLists)
        m_hooks.fillFieldLists();
    if (!notRemembered.isEmpty())
        showMessage(this, notRemembered, MessageIcon::Warning);
    accept();
}

// Acts on the current row, exactly as OK does, including its checks.
void TfrJob::dbGridDblClick() {
    btOkClick();
}
