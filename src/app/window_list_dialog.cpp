/*
 * Lists the visible child windows of an MDI area, numbered from 1 in creation order, each item
 * carrying a pointer to its window. A filter field hides non-matching items, and the arrow and
 * page keys typed in the field move through the list. Enter, a double-click or OK accepts the
 * dialog, then brings the chosen window forward if it still belongs to the area.
 */
#include "app/window_list_dialog.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "jobdata/guard.h"
#include "settings/language.h"

namespace {

constexpr int kCaptionText = 9521;
constexpr int kFilterHintText = 9522;
// Item data role holding the listed window as a QObject pointer.
constexpr int kWindowRole = Qt::UserRole;

QString languageTextOr(int number, const char* designed) {
    QString text = QString::fromLatin1(designed);
    // Starts from the designed English text and lets LanguageText put the translation in its
    // place.
    LanguageText(number, text);
    return text;
}

}  // namespace

QList<QMdiSubWindow*> listedChildWindows(const QMdiArea* area) {
    QList<QMdiSubWindow*> shown;
    for (QMdiSubWindow* w : area->subWindowList(QMdiArea::CreationOrder)) {
        // Hidden windows are left out, so the numbering covers only what the user can see.
        if (!w->isHidden())
            shown << w;
    }
    return shown;
}

QString childWindowTitle(const QMdiSubWindow* window) {
    // A sub-window without its own title is listed under its inner widget's title.
    return window->windowTitle().isEmpty() && window->widget() != nullptr
               ? window->widget()->windowTitle()
               : window->windowTitle();
}

void activateChildWindow(QMdiArea* area, QMdiSubWindow* window) {
    if (window->isMinimized())
        window->showNormal();
    area->setActiveSubWindow(window);
}

WindowListDialog::WindowListDialog(QMdiArea* area, QWidget* parent)
    : QDialog(parent), m_area(area) {
    setObjectName("frWindows");
    setWindowTitle(languageTextOr(kCaptionText, "Windows"));
    edFilter = new QLineEdit(this);
    edFilter->setObjectName("edFilter");
    edFilter->setClearButtonEnabled(true);
    edFilter->setPlaceholderText(languageTextOr(kFilterHintText, "Filter by title"));
    lbWindows = new QListWidget(this);
    lbWindows->setObjectName("lbWindows");
    lbWindows->setUniformItemSizes(true);

    int n = 0;
    QMdiSubWindow* active = area->activeSubWindow();
    for (QMdiSubWindow* w : listedChildWindows(area)) {
        // The number is part of the item text, so the filter matches it too: "3" shows item 3 and
        // every title holding a 3.
        auto* item = new QListWidgetItem(QStringLiteral("%1 %2").arg(++n).arg(childWindowTitle(w)),
                                         lbWindows);
        item->setData(kWindowRole, QVariant::fromValue(static_cast<QObject*>(w)));
        if (w == active)
            lbWindows->setCurrentItem(item);
    }
    // When no listed window is active, the first row becomes current, so a non-empty list always
    // has a choice for Enter.
    if (lbWindows->currentItem() == nullptr && lbWindows->count() > 0)
        lbWindows->setCurrentRow(0);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
    ok->setObjectName("btOk");
    setTag(ok, 50);
    QPushButton* cancel = buttons->button(QDialogButtonBox::Cancel);
    cancel->setObjectName("btCancel");
    setTag(cancel, 51);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(edFilter);
    // Stretch 1 gives the list all the height the dialog gains.
    layout->addWidget(lbWindows, 1);
    layout->addWidget(buttons);
    ApplyLanguage(this);

    // The arrow keys in the filter field move through the list, so the chosen window is
    // reached without leaving the field.
    edFilter->installEventFilter(this);
    connect(edFilter, &QLineEdit::textChanged, this, [this] { applyFilter(); });
    connect(lbWindows, &QListWidget::itemActivated, this,
            [this] { guarded(this, [this] { activateChosen(); }); });
    connect(buttons, &QDialogButtonBox::accepted, this,
            [this] { guarded(this, [this] { activateChosen(); }); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    resize(420, 360);
}

void WindowListDialog::applyFilter() {
    const QString text = edFilter->text().trimmed();
    QListWidgetItem* firstShown = nullptr;
    for (int i = 0; i < lbWindows->count(); ++i) {
        QListWidgetItem* item = lbWindows->item(i);
        // Empty or whitespace-only text shows every item; otherwise a case-insensitive substring
        // test runs on the numbered text.
        const bool shown = text.isEmpty() || item->text().contains(text, Qt::CaseInsensitive);
        item->setHidden(!shown);
        if (shown && firstShown == nullptr)
            firstShown = item;
    }
    QListWidgetItem* current = lbWindows->currentItem();
    if (current == nullptr || current->isHidden())
        lbWindows->setCurrentItem(firstShown);
}

void WindowListDialog::activateChosen() {
    QListWidgetItem* item = lbWindows->currentItem();
    if (item == nullptr || item->isHidden())
        return;
    // QPointer becomes null if the window is deleted. The membership test below also rejects a
    // window that has left the area but is not yet deleted.
    QPointer<QMdiSubWindow> window =
        qobject_cast<QMdiSubWindow*>(item->data(kWindowRole).value<QObject*>());
    accept();
    // The window may have been closed while the list was open.
    if (window && m_area->subWindowList().contains(window.data()))
        activateChildWindow(m_area, window);
}

bool WindowListDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == edFilter && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_PageUp ||
            key == Qt::Key_PageDown) {
            // Modifiers are dropped, so the list sees a plain key press.
            QKeyEvent forwarded(QEvent::KeyPress, key, Qt::NoModifier);
            QCoreApplication::sendEvent(lbWindows, &forwarded);
            // Consumed, so the line edit never handles these keys itself.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
