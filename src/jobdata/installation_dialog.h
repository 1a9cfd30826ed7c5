#pragma once
// The installation list frInstal and the machine dialog frSetMachine: the user keeps the
// press installations (a display name and a data folder each) the viewer can open.
//
// frInstal edits copies of MachineNames and MachinePaths; OK puts them back and writes the
// Machine section of the settings file, Cancel leaves both as the file had them. The working
// copies of a deleted entry are removed once OK has saved the list; Cancel keeps them.

#include <QDialog>
#include <QStringList>

#include <functional>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

class TfrSetMachine : public QDialog {
    Q_OBJECT
public:
    static constexpr int kNameTypingLimit = 50;  // characters the user can type into edName
    static constexpr int kPathTypingLimit = 70;  // and into edPath; set texts may be longer

    explicit TfrSetMachine(QWidget* owner = nullptr);

    QLabel* Label1 = nullptr;
    QLineEdit* edName = nullptr;
    QLabel* Label2 = nullptr;
    QLineEdit* edPath = nullptr;
    QPushButton* sp1 = nullptr;
    QPushButton* btOk = nullptr;
    QPushButton* BitBtn4 = nullptr;

    // Asks for a folder: (parent, title, starting folder) -> the chosen folder, empty when
    // cancelled. QFileDialog::getExistingDirectory unless replaced.
    using FolderBrowser = std::function<QString(QWidget*, const QString&, const QString&)>;
    void setFolderBrowser(FolderBrowser browser) { m_browse = std::move(browser); }

public slots:
    void sp1Click();
    void edPathExit();
    // Ends the dialog with OK only when both texts are non-empty; otherwise it stays open.
    void btOkClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    FolderBrowser m_browse;
};

class TfrInstal : public QDialog {
    Q_OBJECT
public:
    // Re-reads the settings file (AccessSettings(kReadSettings)) and lists its installations.
    explicit TfrInstal(QWidget* owner = nullptr);

    QStringList EditedNames;
    QStringList EditedPaths;

    QListWidget* lbMac = nullptr;
    QPushButton* btAdd = nullptr;
    QPushButton* btChange = nullptr;
    QPushButton* btDelete = nullptr;
    QPushButton* btOk = nullptr;
    QPushButton* btCancel = nullptr;

    // Runs the machine dialog made by EditMachine; QDialog::exec unless replaced.
    using MachineDialogRunner = std::function<int(TfrSetMachine&)>;
    void setMachineDialogRunner(MachineDialogRunner runner) { m_runMachine = std::move(runner); }

    // Shows EditedNames; selects the first entry when there is one.
    void FillMachineList();
    // index -1 adds an entry, 0 or more changes that entry, when the machine dialog ends with OK.
    void EditMachine(int index);

public slots:
    void btAddClick();
    void btChangeClick();
    // Asks message 16 (Yes/No); on Yes removes the selected entry. Its working copies go on OK.
    void btDeleteClick();
    // Copies the edited lists into the viewer state and writes the Machine section, then
    // removes the working copies of the entries deleted. When the write is refused, the error
    // is shown, the state keeps its lists, nothing is removed and the dialog stays open.
    void btOkClick();

private:
    MachineDialogRunner m_runMachine;
    // For each edited entry, its position in the list the dialog opened with; -1 = added.
    QList<int> m_origins;
    // Positions (in the list the dialog opened with) of the entries deleted so far.
    QList<int> m_deleted;
};
