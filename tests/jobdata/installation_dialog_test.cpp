// The installation list and the machine dialog: the edited lists, add, change, delete with
// the removal of the working copies, OK writing the settings file, Cancel keeping it, and the
// machine dialog's typing limits, folder browser and path completion.

#include "jobdata/installation_dialog.h"

#include "jobdata/working_copies.h"
#include "settings/access_settings.h"
#include "settings/language.h"
#include "settings/viewer_state.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include "support/modal_dialogs.h"
#include "support/program_folder.h"
#include "support/shown_messages.h"

#include <functional>
#include <memory>

namespace {

// Sends one KeyPress per character, with key code 0 and the character as its text. The line edit
// treats this as typing, so input limits apply to it, which setText would bypass.
void typeInto(QWidget* w, const QString& text) {
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &press);
    }
}

QStringList listTexts(const QListWidget* lb) {
    QStringList out;
    for (int i = 0; i < lb->count(); ++i) {
        out << lb->item(i)->text();
    }
    return out;
}

// The fixture's ProgramFolder supplies the settings file and the program data folder that the
// dialog and the working copies use.
class InstallationDialogTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(tmp_.isValid()); }

    QString iniPath() const { return tmp_.settingsPath(); }
    void writeIni(const QByteArray& text) { tmp_.writeSettings(text); }
    QString iniText() const { return tmp_.settingsText(); }
    // Uses CRLF line ends and keys numbered from 1. Language SET=2 lets a test see whether opening
    // the dialog re-reads the language as well.
    void writeThreeMachines() {
        writeIni(
            "[Language]\r\nSET=2\r\n[Machine]\r\nNAME1=Press 1\r\nPATH1=/data/p1/\r\n"
            "NAME2=Press 2\r\nPATH2=/data/p2/\r\nNAME3=Press 3\r\nPATH3=/data/p3/\r\n");
    }
    // A working folder Temp/<n> with a file in each of its three sub-folders.
    QString makeWorkingCopies(int n) {
        // WorkingCopyFolder takes a zero-based index, so machine n (counted from 1) maps to index
        // n - 1. One file goes into each of Data, Meas and Meas/QRP, so removing only part of the
        // tree would show.
        const QString w = WorkingCopyFolder(programDataFolder(), n - 1);
        for (const char* sub : {"Data/job.db", "Meas/A12.DB", "Meas/QRP/J_A12.QRP"}) {
            const QString file = w + QLatin1String(sub);
            QDir().mkpath(QFileInfo(file).absolutePath());
            QFile f(file);
            EXPECT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("x");
        }
        return w;
    }

    // A machine dialog runner that fills in name and path and ends with OK (or Cancel).
    static TfrInstal::MachineDialogRunner answer(QString name, QString path, bool ok = true,
                                                 int* calls = nullptr,
                                                 QStringList* shown = nullptr) {
        // Captures everything by value, so the runner outlives its arguments. It records the texts
        // the dialog showed before overwriting them, then returns Accepted or Rejected as an int,
        // the way exec would.
        return [=](TfrSetMachine& d) {
            if (calls) {
                ++*calls;
            }
            if (shown) {
                *shown = {d.edName->text(), d.edPath->text()};
            }
            d.edName->setText(name);
            d.edPath->setText(path);
            return ok ? int(QDialog::Accepted) : int(QDialog::Rejected);
        };
    }

    ProgramFolder tmp_;
};

// The stale names and the language number 5 must both be replaced by what the file holds.
TEST_F(InstallationDialogTest, OpeningReReadsTheSettingsFile) {
    writeThreeMachines();
    viewerState().MachineNames = {"stale"};
    viewerState().LanguageNr = 5;
    TfrInstal d;
    EXPECT_EQ(d.EditedNames, (QStringList{"Press 1", "Press 2", "Press 3"}));
    EXPECT_EQ(d.EditedPaths, (QStringList{"/data/p1/", "/data/p2/", "/data/p3/"}));
    EXPECT_EQ(viewerState().LanguageNr, 2);
    EXPECT_EQ(listTexts(d.lbMac), d.EditedNames);
    EXPECT_EQ(d.lbMac->currentRow(), 0);
    EXPECT_EQ(d.focusWidget(), d.lbMac);  // the list has the focus when the dialog opens
}

// With no entries, Change never reaches the machine dialog, while Delete still asks its question.
// OK then writes no [Machine] section but leaves the language entry in place.
TEST_F(InstallationDialogTest, EmptyListChangeAndDeleteDoNothingOkWritesNoSection) {
    writeIni("[Language]\r\nSET=1\r\n");
    TfrInstal d;
    int calls = 0;
    d.setMachineDialogRunner(answer("x", "y", true, &calls));
    EXPECT_EQ(d.lbMac->count(), 0);
    d.btChange->click();
    EXPECT_EQ(calls, 0);
    // The queued answer is given to the next question, and the returned flag tells whether a
    // question was shown at all.
    const auto asked = answerQuestion(QMessageBox::Yes);
    d.btDelete->click();
    EXPECT_TRUE(*asked);  // even with nothing selected
    EXPECT_TRUE(d.EditedNames.isEmpty());
    d.btOk->click();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_FALSE(iniText().contains("[Machine]", Qt::CaseInsensitive)) << iniText().toStdString();
    EXPECT_TRUE(iniText().contains("SET=1"));
}

TEST_F(InstallationDialogTest, AddAndChange) {
    struct Row {
        const char* name;
        int select;  // row selected before the button, -1 = none
        // A pointer to a member, so one row can click Add or Change on each new dialog.
        QPushButton* TfrInstal::*button;
        bool ok;  // how the machine dialog ends
        QStringList names, paths;
        QStringList shown;  // what the machine dialog showed when it opened
        int selectedAfter;
    };
    const QStringList names3{"Press 1", "Press 2", "Press 3"};
    const QStringList paths3{"/data/p1/", "/data/p2/", "/data/p3/"};
    // Add opens with empty texts and moves the selection to the first entry when accepted; a
    // cancelled Add keeps row 2. Change opens with the selected entry's texts and keeps it
    // selected either way.
    const Row rows[] = {
        {"add appends, first entry selected",
         2,
         &TfrInstal::btAdd,
         true,
         names3 + QStringList{"New"},
         paths3 + QStringList{"/new"},
         {"", ""},
         0},
        {"add cancelled", 2, &TfrInstal::btAdd, false, names3, paths3, {"", ""}, 2},
        {"change entry 2 keeps it selected",
         1,
         &TfrInstal::btChange,
         true,
         {"Press 1", "New", "Press 3"},
         {"/data/p1/", "/new", "/data/p3/"},
         {"Press 2", "/data/p2/"},
         1},
        {"change cancelled",
         1,
         &TfrInstal::btChange,
         false,
         names3,
         paths3,
         {"Press 2", "/data/p2/"},
         1},
    };
    writeThreeMachines();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TfrInstal d;
        QStringList shown;
        d.setMachineDialogRunner(answer("New", "/new", row.ok, nullptr, &shown));
        // Row 2 is picked for Add to show that the selection moves, since the dialog opens with
        // row 0 current.
        d.lbMac->setCurrentRow(row.select);
        (d.*row.button)->click();
        EXPECT_EQ(shown, row.shown);
        EXPECT_EQ(d.EditedNames, row.names);
        EXPECT_EQ(d.EditedPaths, row.paths);
        EXPECT_EQ(listTexts(d.lbMac), row.names);
        EXPECT_EQ(d.lbMac->currentRow(), row.selectedAfter);
        // Nothing reaches the state or the file before OK.
        EXPECT_EQ(viewerState().MachineNames, names3);
    }
}

// The double-click signal is emitted directly, the same path a mouse double-click on row 2 would
// take.
TEST_F(InstallationDialogTest, DoubleClickChangesTheEntry) {
    writeThreeMachines();
    TfrInstal d;
    d.setMachineDialogRunner(answer("Renamed", "/r/"));
    d.lbMac->setCurrentRow(2);
    emit d.lbMac->itemDoubleClicked(d.lbMac->item(2));
    EXPECT_EQ(d.EditedNames.at(2), QStringLiteral("Renamed"));
}

TEST_F(InstallationDialogTest, OkPutsTheListsBackAndWritesTheMachineSection) {
    // The file starts as Old and Gone. Adding Press 2 gives Old, Gone, Press 2, and deleting row 1
    // removes Gone.
    writeIni("[Machine]\r\nNAME1=Old\r\nPATH1=/old/\r\nNAME2=Gone\r\nPATH2=/gone/\r\n");
    {
        TfrInstal d;
        d.setMachineDialogRunner(answer("Press 2", "/data/p2/"));
        d.btAdd->click();
        d.lbMac->setCurrentRow(1);
        answerQuestion(QMessageBox::Yes);
        d.btDelete->click();
        d.btOk->click();
        EXPECT_EQ(d.result(), QDialog::Accepted);
    }
    EXPECT_EQ(viewerState().MachineNames, (QStringList{"Old", "Press 2"}));
    EXPECT_EQ(viewerState().MachinePaths, (QStringList{"/old/", "/data/p2/"}));
    // Read back through a fresh state, as the next start would.
    tmp_.restart();
    AccessSettings(kReadSettings);
    EXPECT_EQ(viewerState().MachineNames, (QStringList{"Old", "Press 2"}));
    EXPECT_EQ(viewerState().MachinePaths, (QStringList{"/old/", "/data/p2/"}));
    EXPECT_FALSE(iniText().contains("Gone"));
}

// Cancel leaves all three working folders alone and the file byte for byte as before.
TEST_F(InstallationDialogTest, DeletedWorkingCopiesGoOnOkAndStayOnCancel) {
    writeThreeMachines();
    const QString w1 = makeWorkingCopies(1);
    const QString w2 = makeWorkingCopies(2);
    const QString w3 = makeWorkingCopies(3);
    const QString before = iniText();
    {
        TfrInstal d;
        d.lbMac->setCurrentRow(1);
        const auto asked = answerQuestion(QMessageBox::Yes);
        d.btDelete->click();
        EXPECT_TRUE(*asked);
        EXPECT_EQ(d.EditedNames, (QStringList{"Press 1", "Press 3"}));
        EXPECT_EQ(d.EditedPaths, (QStringList{"/data/p1/", "/data/p3/"}));
        // Deleting row 1 moves the selection to row 0.
        EXPECT_EQ(d.lbMac->currentRow(), 0);
        d.btCancel->click();
        EXPECT_EQ(d.result(), QDialog::Rejected);
    }
    EXPECT_EQ(viewerState().MachineNames, (QStringList{"Press 1", "Press 2", "Press 3"}));
    EXPECT_EQ(iniText(), before);
    EXPECT_TRUE(QFileInfo::exists(w2 + "Meas/QRP/J_A12.QRP"));

    {
        // Press 2 goes, then Press 3 (by then second in the list): the folders of the two
        // positions they had when the dialog opened go with them.
        TfrInstal d;
        // Row 1 holds Press 2 on the first pass and Press 3 on the second. The folders removed are
        // w2 and w3, chosen by the positions these machines had when the dialog opened, not by the
        // row they were in when deleted.
        for (int k = 0; k < 2; ++k) {
            d.lbMac->setCurrentRow(1);
            answerQuestion(QMessageBox::Yes);
            d.btDelete->click();
        }
        // Deletion only marks the folder; nothing is removed from disk before OK.
        EXPECT_TRUE(QFileInfo::exists(w2));
        d.btOk->click();
        EXPECT_EQ(d.result(), QDialog::Accepted);
    }
    EXPECT_FALSE(QFileInfo::exists(w2)) << w2.toStdString();
    EXPECT_FALSE(QFileInfo::exists(w3)) << w3.toStdString();
    EXPECT_TRUE(QFileInfo::exists(w1 + "Meas/QRP/J_A12.QRP"));
}

TEST_F(InstallationDialogTest, DeletingNeverReachesThroughALinkedWorkingFolder) {
    writeThreeMachines();
    QTemporaryDir shared;
    QFile kept(shared.filePath("kept.db"));
    ASSERT_TRUE(kept.open(QIODevice::WriteOnly));
    kept.close();
    // Index 1 is the second machine. chopped(1) drops the trailing separator, so the link itself
    // replaces the folder instead of being created inside it.
    const QString w2 = WorkingCopyFolder(programDataFolder(), 1);
    QDir().mkpath(QFileInfo(w2.chopped(1)).path());
    ASSERT_TRUE(QFile::link(shared.path(), w2.chopped(1)));
    TfrInstal d;
    d.lbMac->setCurrentRow(1);
    answerQuestion(QMessageBox::Yes);
    d.btDelete->click();
    d.btOk->click();
    // The shared folder's file survives, and the link no longer stands where the working folder
    // was.
    EXPECT_TRUE(QFileInfo::exists(shared.filePath("kept.db")));
    EXPECT_FALSE(QFileInfo(w2.chopped(1)).isSymLink());
}

TEST_F(InstallationDialogTest, AnsweringNoKeepsEntryAndWorkingCopies) {
    writeThreeMachines();
    const QString w1 = makeWorkingCopies(1);
    TfrInstal d;
    // Nothing is selected here, so Delete acts on row 0, the current row when the dialog opens;
    // the answer No keeps that entry and w1.
    answerQuestion(QMessageBox::No);
    d.btDelete->click();
    EXPECT_EQ(d.EditedNames.size(), 3);
    EXPECT_TRUE(QFileInfo::exists(w1 + "Data/job.db"));
}

TEST_F(InstallationDialogTest, RefusedWriteKeepsTheDialogOpenAndTheStateUnchanged) {
    writeThreeMachines();
    TfrInstal d;
    d.setMachineDialogRunner(answer("Press 4", "/data/p4/"));
    d.btAdd->click();
    // The settings file's folder turns into a file: every write is refused, also for root.
    const QString blocked = tmp_.filePath("blocked");
    QFile(blocked).open(QIODevice::WriteOnly);
    tmp_.moveTo(blocked);
    // Shown so the test can check that the refused OK leaves it open.
    d.show();
    d.btOk->click();
    const QStringList messages = takeShownTexts();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(d.isVisible());
    // Exactly one message is shown, and it names the blocked location. The state keeps three
    // machines while the edited list keeps the added fourth, so OK can be tried again.
    EXPECT_TRUE(messages[0].contains("blocked")) << messages[0].toStdString();
    EXPECT_EQ(viewerState().MachineNames, (QStringList{"Press 1", "Press 2", "Press 3"}));
    EXPECT_EQ(d.EditedNames.size(), 4);
    d.hide();
}

TEST_F(InstallationDialogTest, AddThroughTheRealMachineDialog) {
    writeIni("");
    TfrInstal d;
    // The callback runs once the real machine dialog is opened modally by Add. Return in the path
    // field accepts the dialog with what was typed.
    const auto shown = onNextModal([](QWidget* w) {
        auto* m = qobject_cast<TfrSetMachine*>(w);
        ASSERT_NE(m, nullptr);
        m->edName->setFocus();
        typeInto(m->edName, "Press 2");
        m->edPath->setFocus();
        typeInto(m->edPath, "/nowhere/Press2");
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(m->edPath, &enter);
    });
    d.btAdd->click();
    EXPECT_TRUE(*shown);
    EXPECT_EQ(d.EditedNames, QStringList{"Press 2"});
    EXPECT_EQ(d.EditedPaths, QStringList{"/nowhere/Press2"});
}

// --- machine dialog ---------------------------------------------------------------------

TEST(MachineDialog, TypingLimitsHoldOnlyForTyping) {
    // Typing stops at 50 characters for the name and 70 for the path.
    TfrSetMachine d;
    typeInto(d.edName, QString(60, QLatin1Char('n')));
    EXPECT_EQ(d.edName->text().size(), 50);
    typeInto(d.edPath, QString(80, QLatin1Char('p')));
    EXPECT_EQ(d.edPath->text().size(), 70);
    // A longer text set by the program (the folder browser, a stored path) stays whole and
    // cannot grow by typing, but can be edited down.
    const QString longPath = "/" + QString(99, QLatin1Char('x'));
    // A 100-character path set by the program stays whole; typing cannot lengthen it, but
    // Backspace shortens it to 99.
    d.edPath->setText(longPath);
    typeInto(d.edPath, "yy");
    EXPECT_EQ(d.edPath->text(), longPath);
    QKeyEvent back(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
    QApplication::sendEvent(d.edPath, &back);
    EXPECT_EQ(d.edPath->text().size(), 99);

    // Pasting counts as typing: what fits goes in.
    d.edName->setText(QString(45, QLatin1Char('n')));
    QGuiApplication::clipboard()->setText(QString(20, QLatin1Char('c')));
    QKeyEvent paste(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier);
    QApplication::sendEvent(d.edName, &paste);
    EXPECT_EQ(d.edName->text(), QString(45, QLatin1Char('n')) + QString(5, QLatin1Char('c')));
}

TEST(MachineDialog, LeavingThePathAddsTheSeparatorToAnExistingFolder) {
    QTemporaryDir tmp;
    QDir(tmp.path()).mkdir("Press2");
    QFile(tmp.filePath("f")).open(QIODevice::WriteOnly);
    const QString folder = tmp.filePath("Press2");
    struct Row {
        const char* name;
        QString typed, expected;
    };
    const Row rows[] = {
        {"existing folder", folder, folder + "/"},
        {"already ends with a separator", folder + "/", folder + "/"},
        {"missing folder stays as typed", folder + "x", folder + "x"},
        {"a file is not a folder", tmp.filePath("f"), tmp.filePath("f")},
        {"empty", "", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TfrSetMachine d;
        d.edPath->setText(row.typed);
        // Focus leaving the path field appends a separator only when the text names an existing
        // folder that lacks one.
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(d.edPath, &out);
        EXPECT_EQ(d.edPath->text(), row.expected);
    }
}

TEST(MachineDialog, FolderBrowserStartsAtAnExistingPathAndSetsThePick) {
    QTemporaryDir tmp;
    // The pick is 80 characters, over the typing limit of 70, yet it is set whole with a separator
    // added.
    const QString picked = tmp.path() + "/" + QString(80, QLatin1Char('d'));  // over 70
    struct Row {
        const char* name;
        QString typed, answer, expectedStart, expectedPath;
    };
    const Row rows[] = {
        {"starts at the typed folder", tmp.path(), picked, tmp.path(), picked + "/"},
        {"missing folder starts nowhere", "/no/such/folder", picked, "", picked + "/"},
        {"cancel changes nothing", tmp.path(), "", tmp.path(), tmp.path()},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TfrSetMachine d;
        d.edPath->setText(row.typed);
        QString title, start;
        // The injected browser receives parent, title and start folder. The title must be a single
        // space, and the start folder is empty when the typed path is not a folder. An empty
        // answer counts as Cancel and leaves the text unchanged.
        d.setFolderBrowser([&](QWidget*, const QString& t, const QString& s) {
            title = t;
            start = s;
            return row.answer;
        });
        d.sp1->click();
        EXPECT_EQ(title, QStringLiteral(" "));
        EXPECT_EQ(start, row.expectedStart);
        EXPECT_EQ(d.edPath->text(), row.expectedPath);
    }
}

TEST(MachineDialog, OkNeedsBothTexts) {
    struct Row {
        QString name, path;
        bool accepted;
    };
    // Both texts must be non-empty; a single space counts as text and is not trimmed.
    const Row rows[] = {
        {"Press 2", "/p2/", true},
        {"Press 2", "", false},
        {"", "/p2/", false},
        {" ", " ", true},  // taken as they are
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name.toStdString() + "|" + row.path.toStdString());
        TfrSetMachine d;
        // Shown first so isVisible tells whether OK closed the dialog.
        d.show();
        d.edName->setText(row.name);
        d.edPath->setText(row.path);
        d.btOk->click();
        EXPECT_EQ(d.isVisible(), !row.accepted);
        EXPECT_EQ(d.result() == QDialog::Accepted, row.accepted);
    }
}

}  // namespace

namespace {}  // namespace
