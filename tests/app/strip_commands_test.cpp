// Command 6 and the strip half of command 7 with the real strip windows in the main
// window's frame, on a job table written for the test.

#include "app/command_bodies.h"
#include "app/dispatcher.h"
#include "app/main_window.h"
#include "jobdata/data_module.h"
#include "jobdata/window_refs.h"
#include "platform/paradox/table.h"
#include "settings/viewer_state.h"
#include "views/field_selection_dialog.h"
#include "views/strip_window.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QMdiSubWindow>
#include <QPushButton>

#include <gtest/gtest.h>

#include "support/modal_dialogs.h"
#include "support/program_folder.h"
#include "support/shown_messages.h"

#include <memory>

namespace {

using paradox::FieldType;
using paradox::Value;

// Job 5: strips 1 to 4 of two fields each. Job 6: its table header is not numeric.
void writeJobTable(const QString& folder) {
    // Builds Data/job.db with an Nr column and four memo columns stripecolor1 to stripecolor4, in
    // rows 5 and 6. Only row 6's strip 2 memo gets a different header text, so only that memo can
    // fail to read.
    QDir().mkpath(folder + "/Data");
    std::vector<paradox::WriteField> fields = {{"Nr", FieldType::Long}};
    for (int s = 1; s <= 4; ++s) {
        fields.push_back({"stripecolor" + std::to_string(s), FieldType::Memo, 20});
    }
    paradox::TableWriter writer((folder + "/Data/job.db").toStdString(), fields,
                                {1252, kTablePassword});
    for (int nr : {5, 6}) {
        std::vector<Value> row = {Value::ofInteger(nr)};
        for (int s = 1; s <= 4; ++s) {
            const std::string header = nr == 6 && s == 2 ? "|?|19|" : "|9|19|";
            row.push_back(Value::ofText("255\r\n65280\r\n-1\r\n" + header + "\r\n|" +
                                        std::to_string(s) + "||1|\r\n"));
        }
        writer.addRow(row);
    }
    // Rows added with addRow are written out to the table by finish.
    writer.finish();
}

class StripCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        resetDispatcher();
        // The language file is copied into the test folder, which is the current folder until
        // TearDown restores the old one.
        ASSERT_TRUE(QFile::copy(QStringLiteral(OSTREL_SOURCE_DIR "/data/OstrelViewer.lng"),
                                dir.filePath("OstrelViewer.lng")));
        oldCurrent = QDir::currentPath();
        QDir::setCurrent(dir.path());
        writeJobTable(dir.filePath("job"));

        window = std::make_unique<TfrMain>();
        window->FormActivate();  // the first activation, before any command body exists
        window->resize(1000, 760);
        window->show();
        // The command bodies are installed only after the first activation and before any command
        // runs.
        installCommandBodies(window.get());
        ViewerState& st = viewerState();
        st.JobDataPath = dir.filePath("job") + "/";
        st.JobNr = 5;
        st.WindowsSetting = 0;
        st.FieldCountArr = {2, 2, 2, 2};
        for (int s = 1; s <= 4; ++s) {
            for (int f = 1; f <= 2; ++f) {
                // FullFieldArr is laid out field by field: entry (f-1)*4+(s-1). Strip 3's field 2
                // lands at entry 6, and each strip gets fields numbered 1 and 2.
                st.FullFieldArr[std::size_t((f - 1) * 4 + (s - 1))] = f;
            }
        }
        frDisplays->FillFieldLists();
        // Strips 1 and 3 are on unless a test switches others on.
        switchStrips({1, 3});
    }
    void TearDown() override {
        window.reset();
        QDir::setCurrent(oldCurrent);
        resetDispatcher();
    }

    void switchStrips(std::initializer_list<int> strips) {
        FieldSelection sel = frDisplays->selection();
        sel.StripChecked = {};
        for (int s : strips) {
            sel.StripChecked[std::size_t(s - 1)] = true;
        }
        frDisplays->setSelection(sel);
    }

    QStringList stripTitles() const {
        QStringList titles;
        // Titles of the visible strip windows, in creation order. Hidden windows are skipped, so
        // windows that have been closed but not yet removed do not count.
        for (QMdiSubWindow* w : window->mdiArea()->subWindowList(QMdiArea::CreationOrder)) {
            if (qobject_cast<TfrStrip*>(w->widget()) != nullptr && !w->isHidden()) {
                titles << w->widget()->windowTitle();
            }
        }
        return titles;
    }

    ProgramFolder dir;
    QString oldCurrent;
    std::unique_ptr<TfrMain> window;
};

}  // namespace

TEST_F(StripCommandTest, OneWindowPerSwitchedOnStripInOrder) {
    ExecuteCommand(kCmdStrip, 1);
    EXPECT_EQ(stripTitles(), (QStringList{"Strip 1", "Strip 3"}));
    // The reference points to the last window of the batch, which is strip 3.
    ASSERT_TRUE(windowRefs().StripWindow);
    EXPECT_EQ(windowRefs().StripWindow->windowTitle(), "Strip 3");

    // A new batch replaces the old one.
    switchStrips({2});
    ExecuteCommand(kCmdStrip, 1);
    // Lets the old batch's windows finish closing before the titles are counted.
    ProcessPendingMessages();
    EXPECT_EQ(stripTitles(), QStringList{"Strip 2"});

    // Closing the last strip window clears the reference.
    windowRefs().StripWindow->parentWidget()->close();
    ProcessPendingMessages();
    EXPECT_FALSE(windowRefs().StripWindow);
}

TEST_F(StripCommandTest, BadTableHeaderShowsTheErrorAndNoWindow) {
    viewerState().JobNr = 6;
    // The toolbar path of the strip command, this time on job 6, whose strip 2 memo cannot be
    // read.
    window->tb2xClick();
    // The table is read across all four memos, so the first window already fails, and its
    // error ends the batch.
    const QStringList shown = takeShownTexts();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].contains("strip 2")) << shown[0].toStdString();
    EXPECT_EQ(stripTitles(), QStringList{});
    // The failed window is gone, so the reference does not dangle.
    EXPECT_FALSE(windowRefs().StripWindow);
    // The toolbar button is enabled again even though the batch failed.
    EXPECT_TRUE(window->tb2->isEnabled());
}

TEST_F(StripCommandTest, FieldSelectionOkRebuildsOnlyTheStripWindowsThatWereOpen) {
    struct Case {
        const char* name;
        bool stripsOpen;
        QStringList after;
    };
    for (const Case& c :
         {Case{"open", true, {"Strip 2", "Strip 3"}}, Case{"none open", false, {}}}) {
        SCOPED_TRACE(c.name);
        // Each case starts with no child windows and only strip 1 switched on. stripsOpen decides
        // whether strip windows exist when the dialog's OK is pressed.
        CloseChildWindows(0);
        ProcessPendingMessages();
        switchStrips({1});
        if (c.stripsOpen) {
            ExecuteCommand(kCmdStrip, 1);
        }
        // The user switches strips 2 and 3 on instead and confirms.
        const auto ran = onNextModal([](QWidget*) {
            frDisplays->cb1->setChecked(false);
            frDisplays->cb2->setChecked(true);
            frDisplays->cb3->setChecked(true);
            frDisplays->btOk->click();
        });
        ExecuteCommand(kCmdDisplays, 1);
        ProcessPendingMessages();
        EXPECT_TRUE(*ran);
        // Strip windows are rebuilt only when some were open, so the case with none open expects
        // no strip windows after OK.
        EXPECT_EQ(stripTitles(), c.after);
    }
}
