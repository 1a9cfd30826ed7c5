/*
 * Helpers shared by the chart windows: they build the zoom buttons and the page scroll bar, lay
 * out the window, and run zooming and page turning against the chart's paging object. zoomChartX
 * and showScrolledPage both change the paging first, then renew the title and call showPage, so
 * the title always names the page that is drawn. The key shortcuts act through the scroll bar and
 * the buttons, so the windows' guarded handlers do the actual work.
 */
#include "views/chart_window_parts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QVBoxLayout>

#include <algorithm>

#include "charts/paged_chart.h"
#include "settings/language.h"

QPushButton* zoomButton(QWidget* parent, const char* name, const QString& text, int x, int y) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(name));
    // The button has a fixed 25 x 25 geometry, and NoFocus means a click does not take the
    // keyboard focus.
    button->setGeometry(x, y, 25, 25);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

void fitZoomRow(QLabel* label, QPushButton* plus, QPushButton* minus, int panelWidth) {
    // The label's width is fitted to its text, while its height is kept.
    label->resize(label->sizeHint().width(), label->height());
    const int gap = minus->x() - plus->x();
    const int wanted = label->x() + label->width() + 4;
    const int room = panelWidth - 2 - gap - minus->width();
    // Worked example: plus at 58 and minus at 88 (gap 30), a label at 6 that is 60 wide, so wanted
    // is 70; a 129 px panel gives room 129 - 2 - 30 - 25 = 72; x = min(70, 72) = 70, so plus moves
    // to 70 and minus to 100. The inner max calls keep the buttons from ever moving left of plus's
    // current spot.
    const int x = std::min(std::max(plus->x(), wanted), std::max(plus->x(), room));
    minus->move(x + gap, minus->y());
    plus->move(x, plus->y());
}

QScrollBar* pageScrollBar(QWidget* parent) {
    auto* sb = new QScrollBar(Qt::Horizontal, parent);
    sb->setObjectName(QStringLiteral("Sb"));
    sb->setFixedHeight(16);
    // Pages are numbered from 1; zoomChartX replaces the maximum of 100 with the real page count.
    sb->setRange(1, 100);
    // A page step of 1 makes a click in the trough turn exactly one page.
    sb->setPageStep(1);
    sb->setValue(1);
    return sb;
}

void layOutChartWindow(QWidget* window, QWidget* panel, PagedChart* chart, QScrollBar* sb) {
    // The panel's labels are measured and drawn while hundreds of windows open at once;
    // their Latin texts need no text shaping for that.
    QFont font = window->font();
    font.setStyleStrategy(QFont::PreferNoShaping);
    window->setFont(font);
    auto* right = new QVBoxLayout;
    right->setContentsMargins(0, 0, 0, 0);
    right->setSpacing(0);
    // The chart takes all the height that the scroll bar leaves, and the column takes all the
    // width beside the panel.
    right->addWidget(chart, 1);
    right->addWidget(sb);
    auto* main = new QHBoxLayout(window);
    main->setContentsMargins(0, 0, 0, 0);
    main->setSpacing(0);
    main->addWidget(panel);
    main->addLayout(right, 1);
}

void updatePageTitle(PagedChart& chart) {
    // Language text 19 is handed to the paging object, which builds the title from it.
    chart.setTitle(chart.paging().pageTitle(LanguageText(19)));
}

void zoomChartX(PagedChart& chart, QScrollBar& sb, QWidget& focus, bool up) {
    if (up) {
        chart.paging().zoomXUp();
    } else {
        chart.paging().zoomXDown();
    }
    // The maximum follows the new page count, so End and the slider can reach the last page;
    // setMaximum may clamp the current value.
    sb.setMaximum(chart.paging().pageCount());
    // Moves the focus off the clicked button and onto the given widget.
    focus.setFocus();
    updatePageTitle(chart);
    chart.showPage();
}

void showScrolledPage(PagedChart& chart, const QScrollBar& sb) {
    chart.paging().setCurrentPage(sb.value());
    updatePageTitle(chart);
    chart.showPage();
}

void addChartKeys(QWidget* window, QScrollBar* sb, QPushButton* zoomXUp, QPushButton* zoomXDown) {
    const auto bind = [window](std::initializer_list<QKeySequence> keys, auto action) {
        for (const QKeySequence& key : keys) {
            auto* shortcut = new QShortcut(key, window);
            // WidgetWithChildrenShortcut makes a key act only in the window that holds the focus,
            // even when several chart windows are open.
            shortcut->setContext(Qt::WidgetWithChildrenShortcut);
            QObject::connect(shortcut, &QShortcut::activated, window, action);
        }
    };
    // The scroll bar's and the buttons' own handlers do the work, through their guard.
    bind({QKeySequence(Qt::Key_PageUp)}, [sb] { sb->setValue(sb->value() - 1); });
    bind({QKeySequence(Qt::Key_PageDown)}, [sb] { sb->setValue(sb->value() + 1); });
    bind({QKeySequence(Qt::Key_Home)}, [sb] { sb->setValue(sb->minimum()); });
    bind({QKeySequence(Qt::Key_End)}, [sb] { sb->setValue(sb->maximum()); });
    // Plus is bound three ways: the main-keyboard key, the unshifted "=" on the same key, and the
    // keypad key.
    bind({QKeySequence(Qt::Key_Plus), QKeySequence(Qt::Key_Equal),
          QKeySequence(Qt::KeypadModifier | Qt::Key_Plus)},
         [zoomXUp] { zoomXUp->click(); });
    bind({QKeySequence(Qt::Key_Minus), QKeySequence(Qt::KeypadModifier | Qt::Key_Minus)},
         [zoomXDown] { zoomXDown->click(); });
}
