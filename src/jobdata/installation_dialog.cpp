/*
 * Implements the installation list and the machine dialog it opens. TfrInstal copies MachineNames
 * and MachinePaths into EditedNames and EditedPaths and lets the user add, change or delete
 * entries through a modal TfrSetMachine. It writes the lists back only on OK. m_origins tracks
 * each entry's starting position, so the working copies of deleted entries can be removed once the
 * save has succeeded. TfrSetMachine collects a name and a folder; TypingLimitEdit caps only what
 * the user enters. The folder browser and the machine-dialog runner are std::function members set
 * in the constructors, so either can be replaced.
 */
#include "jobdata/installation_dialog.h"

#include "jobdata/guard.h"
#include "jobdata/working_copies.h"
#include "platform/files/files.h"
#include "settings/access_settings.h"
#include "settings/language.h"
#include "settings/viewer_state.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include <exception>
#include <memory>

namespace {

// A fixed border and no title-bar buttons; Escape still cancels.
constexpr Qt::WindowFlags kDialogFlags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;

// A folder named by a stored path, which may use '\' as its separator.
bool folderExists(const QString& path) {
    // Empty text counts as no folder, so the browser gets no start folder and edPathExit adds
    // nothing.
    if (path.isEmpty()) {
        return false;
    }
    QString p = path;
    // Backslashes become '/', which Qt accepts on every platform, so a stored "C:\Jobs\Press1" is
    // looked up as "C:/Jobs/Press1".
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return QFileInfo(p).isDir();
}

// An edit box whose limit holds for what the user types, pastes or drops, not for texts the
// program sets: a longer path from the folder browser or the settings file stays whole and
// only cannot grow by typing. QLineEdit::maxLength would cut such a text when it is set.
class TypingLimitEdit : public QLineEdit {
public:
    TypingLimitEdit(int limit, QWidget* parent) : QLineEdit(parent), m_limit(limit) {
        // Drops are turned off because a dropped text would be inserted without passing through
        // the limit checks below.
        setAcceptDrops(false);
    }

protected:
    void keyPressEvent(QKeyEvent* event) override {
        // The paste shortcut goes to pasteLimited instead of QLineEdit's own paste, so clipboard
        // text is cut to the room left.
        if (event->matches(QKeySequence::Paste)) {
            pasteLimited();
            event->accept();
            return;
        }
        const QString typed = event->text();
        // Only a printable character that does not fit is swallowed; arrows, Backspace and other
        // keys without printable text still reach QLineEdit. Example: limit 70, text of 70,
        // nothing selected gives room 0, so typing does nothing; with 3 characters selected, room
        // is 3.
        if (!typed.isEmpty() && typed.at(0).isPrint() && room() < typed.size()) {
            event->accept();
            return;
        }
        QLineEdit::keyPressEvent(event);
    }

    void inputMethodEvent(QInputMethodEvent* event) override {
        const QString commit = event->commitString();
        // Committed input-method text that fits passes through unchanged; otherwise the event is
        // rebuilt with the same preedit and attributes and a commit string cut to room().
        if (commit.size() <= room()) {
            QLineEdit::inputMethodEvent(event);
            return;
        }
        QInputMethodEvent cut(event->preeditString(), event->attributes());
        cut.setCommitString(commit.left(std::max<qsizetype>(0, room())), event->replacementStart(),
                            event->replacementLength());
        QLineEdit::inputMethodEvent(&cut);
    }

    void contextMenuEvent(QContextMenuEvent* event) override {
        // The standard menu is owned here and deleted on return. Its Paste action, found by the
        // object name Qt gives it, is rewired to pasteLimited so the menu cannot get round the
        // limit.
        std::unique_ptr<QMenu> menu(createStandardContextMenu());
        for (QAction* action : menu->actions()) {
            if (action->objectName() == QLatin1String("edit-paste")) {
                action->disconnect();
                connect(action, &QAction::triggered, this, [this] { pasteLimited(); });
            }
        }
        menu->exec(event->globalPos());
    }

private:
    // Characters that may still be inserted in place of the selection.
    qsizetype room() const {
        const qsizetype len = text().size();
        // Above the limit (a longer path the program set), max() makes the current length the
        // allowance, so only the selection can be replaced: text 80, limit 70, 5 selected gives 80
        // - 75 = 5. Within it, text 60 with 2 selected gives 70 - 58 = 12.
        return std::max<qsizetype>(m_limit, len) - (len - selectedText().size());
    }

    void pasteLimited() {
        if (isReadOnly()) {
            return;
        }
        QString clip = QGuiApplication::clipboard()->text();
        // Line breaks become spaces so a multi-line clipboard pastes as one line; insert then
        // replaces the selection with the cut text.
        clip.replace(QLatin1Char('\r'), QLatin1Char(' '))
            .replace(QLatin1Char('\n'), QLatin1Char(' '));
        insert(clip.left(std::max<qsizetype>(0, room())));
    }

    int m_limit;
};

}  // namespace

// ---------------------------------------------------------------------------------------
// TfrSetMachine

TfrSetMachine::TfrSetMachine(QWidget* owner) : QDialog(owner, kDialogFlags) {
    setObjectName(QStringLiteral("frSetMachine"));
    setWindowTitle(QStringLiteral("Machine"));
    setTag(this, 4000);

    Label1 = new QLabel(QStringLiteral("&Machine name"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    setTag(Label1, 4001);
    edName = new TypingLimitEdit(kNameTypingLimit, this);
    edName->setObjectName(QStringLiteral("edName"));
    Label1->setBuddy(edName);
    Label2 = new QLabel(QStringLiteral("&Path"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    setTag(Label2, 4002);
    edPath = new TypingLimitEdit(kPathTypingLimit, this);
    edPath->setObjectName(QStringLiteral("edPath"));
    Label2->setBuddy(edPath);
    sp1 = new QPushButton(QStringLiteral("..."), this);
    sp1->setObjectName(QStringLiteral("sp1"));
    setTag(sp1, 4003);
    // Only OK is a default button, so Enter in either edit runs btOkClick, never the browse
    // button.
    sp1->setAutoDefault(false);
    sp1->setFixedWidth(30);
    btOk = new QPushButton(QStringLiteral("OK"), this);
    btOk->setObjectName(QStringLiteral("btOk"));
    setTag(btOk, 50);
    btOk->setDefault(true);
    BitBtn4 = new QPushButton(QStringLiteral("Cancel"), this);
    BitBtn4->setObjectName(QStringLiteral("BitBtn4"));
    setTag(BitBtn4, 51);
    BitBtn4->setAutoDefault(false);
    for (QPushButton* b : {btOk, BitBtn4}) {
        b->setMinimumSize(89, 25);
    }

    // Wide enough for the typed limit of the path in the dialog's font.
    edPath->setMinimumWidth(edPath->fontMetrics().averageCharWidth() * 52);
    // The dialog watches edPath's events to catch focus loss, where edPathExit completes the path.
    edPath->installEventFilter(this);

    auto* grid = new QGridLayout;
    grid->addWidget(Label1, 0, 0, 1, 2);
    grid->addWidget(edName, 1, 0, 1, 2);
    grid->addWidget(Label2, 2, 0, 1, 2);
    grid->addWidget(edPath, 3, 0);
    grid->addWidget(sp1, 3, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btOk);
    buttons->addWidget(BitBtn4);
    auto* v = new QVBoxLayout(this);
    v->addLayout(grid);
    v->addSpacing(8);
    v->addLayout(buttons);
    // A fixed size keeps the dialog at its layout's size, matching the fixed border of
    // kDialogFlags.
    v->setSizeConstraint(QLayout::SetFixedSize);

    // Browse and OK run through connectGuarded, so a failure is shown over this dialog instead of
    // leaving the event loop.
    connectGuarded(sp1, &QPushButton::clicked, this, [this] { sp1Click(); });
    connectGuarded(btOk, &QPushButton::clicked, this, [this] { btOkClick(); });
    connect(BitBtn4, &QPushButton::clicked, this, &QDialog::reject);

    // The default browser; setFolderBrowser can replace it before exec.
    m_browse = [](QWidget* parent, const QString& title, const QString& start) {
        return QFileDialog::getExistingDirectory(parent, title, start, QFileDialog::ShowDirsOnly);
    };

    ApplyLanguage(this);
}

bool TfrSetMachine::eventFilter(QObject* watched, QEvent* event) {
    // The event still goes on to QDialog::eventFilter, so focus handling itself is unchanged.
    if (watched == edPath && event->type() == QEvent::FocusOut) {
        edPathExit();
    }
    return QDialog::eventFilter(watched, event);
}

void TfrSetMachine::sp1Click() {
    const QString typed = edPath->text();
    QString start;
    if (folderExists(typed)) {
        // Only an existing folder is offered as the start, with '/' separators; otherwise the
        // start stays empty.
        start = QString(typed).replace(QLatin1Char('\\'), QLatin1Char('/'));
    }
    // The title is a single space. With no browser set, the result is empty and the text stays as
    // it is.
    const QString picked = m_browse ? m_browse(this, QStringLiteral(" "), start) : QString();
    if (!picked.isEmpty()) {
        // The chosen folder is turned to native separators before files::AddPathDelimiter,
        // matching how typed paths are kept.
        edPath->setText(files::AddPathDelimiter(QDir::toNativeSeparators(picked)));
    }
}

void TfrSetMachine::edPathExit() {
    const QString typed = edPath->text();
    if (folderExists(typed)) {
        // The text is set only when it differs, so leaving an already complete path keeps the
        // cursor and the undo history that setText would reset.
        const QString withSeparator = files::AddPathDelimiter(typed);
        if (withSeparator != typed) {
            edPath->setText(withSeparator);
        }
    }
}

void TfrSetMachine::btOkClick() {
    // Both fields must hold text; the path is not checked for existence here.
    if (!edName->text().isEmpty() && !edPath->text().isEmpty()) {
        accept();
    }
}

// ---------------------------------------------------------------------------------------
// TfrInstal

TfrInstal::TfrInstal(QWidget* owner) : QDialog(owner, kDialogFlags) {
    setObjectName(QStringLiteral("frInstal"));
    setWindowTitle(QStringLiteral("Machine list"));
    setTag(this, 3000);

    lbMac = new QListWidget(this);
    lbMac->setObjectName(QStringLiteral("lbMac"));
    // Single selection makes currentRow the one entry Change and Delete act on.
    lbMac->setSelectionMode(QAbstractItemView::SingleSelection);
    lbMac->setMinimumSize(260, 200);
    btAdd = new QPushButton(QStringLiteral("&Add"), this);
    btAdd->setObjectName(QStringLiteral("btAdd"));
    setTag(btAdd, 3001);
    btChange = new QPushButton(QStringLiteral("&Change"), this);
    btChange->setObjectName(QStringLiteral("btChange"));
    setTag(btChange, 3002);
    btDelete = new QPushButton(QStringLiteral("&Delete"), this);
    btDelete->setObjectName(QStringLiteral("btDelete"));
    setTag(btDelete, 3003);
    btOk = new QPushButton(QStringLiteral("OK"), this);
    btOk->setObjectName(QStringLiteral("btOk"));
    setTag(btOk, 50);
    btOk->setDefault(true);
    btCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btCancel->setObjectName(QStringLiteral("btCancel"));
    setTag(btCancel, 51);
    for (QPushButton* b : {btAdd, btChange, btDelete, btOk, btCancel}) {
        b->setMinimumSize(89, 25);
        // Every button but OK is not auto-default, so Enter in the list always runs OK.
        if (b != btOk) {
            b->setAutoDefault(false);
        }
    }

    auto* side = new QVBoxLayout;
    side->addWidget(btAdd);
    side->addWidget(btChange);
    side->addWidget(btDelete);
    side->addStretch(1);
    auto* top = new QHBoxLayout;
    top->addWidget(lbMac, 1);
    top->addLayout(side);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(btOk);
    bottom->addWidget(btCancel);
    auto* v = new QVBoxLayout(this);
    v->addLayout(top);
    v->addSpacing(6);
    v->addLayout(bottom);
    v->setSizeConstraint(QLayout::SetFixedSize);

    connectGuarded(btAdd, &QPushButton::clicked, this, [this] { btAddClick(); });
    connectGuarded(btChange, &QPushButton::clicked, this, [this] { btChangeClick(); });
    connectGuarded(btDelete, &QPushButton::clicked, this, [this] { btDeleteClick(); });
    // A double-click on an entry acts as Change.
    connectGuarded(lbMac, &QListWidget::itemDoubleClicked, this, [this] { btChangeClick(); });
    connectGuarded(btOk, &QPushButton::clicked, this, [this] { btOkClick(); });
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);

    // The default runner; a replaced one can return Accepted without showing the dialog.
    m_runMachine = [](TfrSetMachine& dialog) { return dialog.exec(); };

    ApplyLanguage(this);
    // The file is read again, so the dialog starts from the file's current content.
    AccessSettings(kReadSettings);
    EditedNames = viewerState().MachineNames;
    EditedPaths = viewerState().MachinePaths;
    // The two lists are parallel; a settings file with a name but no path (or the other way
    // round) gets an empty partner so that an index never runs past either list.
    while (EditedPaths.size() < EditedNames.size()) {
        EditedPaths.append(QString());
    }
    while (EditedNames.size() < EditedPaths.size()) {
        EditedNames.append(QString());
    }
    // Each entry starts at its own position; entries added later get -1.
    for (int i = 0; i < EditedNames.size(); ++i) {
        m_origins.append(i);
    }
    FillMachineList();
    lbMac->setFocus();
}

void TfrInstal::FillMachineList() {
    lbMac->clear();
    lbMac->addItems(EditedNames);
    // An empty list has no current row, so Change finds row -1 and does nothing.
    if (lbMac->count() > 0) {
        lbMac->setCurrentRow(0);
    }
}

void TfrInstal::btAddClick() {
    lbMac->setFocus();
    EditMachine(-1);
}

void TfrInstal::btChangeClick() {
    lbMac->setFocus();
    const int row = lbMac->currentRow();
    // A current row alone is not enough: the current item must also be selected, since the user
    // can deselect it.
    if (row >= 0 && lbMac->currentItem() && lbMac->currentItem()->isSelected()) {
        EditMachine(row);
    }
}

void TfrInstal::EditMachine(int index) {
    // An index past the lists is ignored; any negative index opens an empty dialog for a new
    // entry.
    if (index >= EditedNames.size()) {
        return;
    }
    TfrSetMachine dialog(this);
    if (index >= 0) {
        dialog.edName->setText(EditedNames.at(index));
        dialog.edPath->setText(EditedPaths.at(index));
    }
    // Any result other than Accepted, including Escape, leaves the lists untouched.
    if (m_runMachine(dialog) != QDialog::Accepted) {
        return;
    }
    if (index < 0) {
        EditedNames.append(dialog.edName->text());
        EditedPaths.append(dialog.edPath->text());
        // A new entry has no working copies, so -1 keeps it out of m_deleted if it is deleted
        // again.
        m_origins.append(-1);
        FillMachineList();
    } else {
        EditedNames[index] = dialog.edName->text();
        EditedPaths[index] = dialog.edPath->text();
        FillMachineList();
        // FillMachineList selects row 0, so the changed row is selected again afterwards.
        lbMac->setCurrentRow(index);
    }
}

void TfrInstal::btDeleteClick() {
    lbMac->setFocus();
    const auto answer = QMessageBox::question(this, windowTitle(), LanguageText(16),
                                              QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    if (answer != QMessageBox::Yes) {
        return;
    }
    const int i = lbMac->currentRow();
    // The check follows the question, so a Yes with nothing selected removes nothing.
    if (i < 0 || i >= EditedNames.size() || !lbMac->currentItem()->isSelected()) {
        return;
    }
    EditedNames.removeAt(i);
    EditedPaths.removeAt(i);
    // m_origins changes with the two lists, so index i names the same entry in all three. Example:
    // opened with A, B, C (origins 0, 1, 2); deleting B records 1 and leaves A, C with origins 0,
    // 2; deleting C next records 2.
    if (i < m_origins.size()) {
        if (m_origins[i] >= 0) {
            m_deleted.append(m_origins[i]);
        }
        m_origins.removeAt(i);
    }
    FillMachineList();
}

void TfrInstal::btOkClick() {
    ViewerState& st = viewerState();
    // The lists from before are kept so the state can be put back if the write throws.
    const QStringList oldNames = st.MachineNames;
    const QStringList oldPaths = st.MachinePaths;
    st.MachineNames = EditedNames;
    st.MachinePaths = EditedPaths;
    try {
        AccessSettings(kWriteMachines);
    } catch (...) {
        // Nothing is lost: the edits stay in the dialog, which the user may try again or cancel.
        st.MachineNames = oldNames;
        st.MachinePaths = oldPaths;
        // The exception goes on to guarded(), which shows it; accept() is not reached, so the
        // dialog stays open and m_deleted is kept for the next OK.
        throw;
    }
    // Working folders are numbered by position: the folder a deleted installation used goes,
    // and the installations after it refresh the folders of their new positions when chosen.
    for (const int position : std::as_const(m_deleted)) {
        RemoveInstallationCopies(position);
    }
    // Clearing keeps a second OK from removing the same positions again.
    m_deleted.clear();
    accept();
}
