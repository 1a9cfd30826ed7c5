#pragma once
// The strip window TfrStrip: one colour-control strip of the open job as a row of patches
// with the press's figures for each field above and below it, scrolled sideways. It loads
// once (ShowStrip) and shows the same picture until it is closed. Resting the mouse on a
// patch shows the field's read-out.
//
// The window is the content of an MDI child window; the program's StripWindow reference
// (jobdata/window_refs.h) becomes none when it is destroyed.

#include <QImage>
#include <QLabel>
#include <QWidget>

#include <array>
#include <functional>
#include <vector>

#include "charts/strip_picture.h"
#include "figures/strip_model.h"

class QFrame;
class QScrollArea;

// Strip1: the strip picture, drawn at the screen's pixel density.
class TStripImage : public QWidget {
    Q_OBJECT
public:
    explicit TStripImage(QWidget* parent = nullptr);

    // Shows fields (painted in style); the widget takes the picture's size.
    void setFigures(std::vector<StripFieldFigures> fields, StripPaintStyle style);
    const std::vector<StripFieldFigures>& figures() const { return m_fields; }

    // The picture as painted for the current pixel density.
    QImage picture();

    // Called with the field under the mouse (0 = none) and the pointer's global position.
    std::function<void(int field, const QPoint& globalPos)> onHover;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    std::vector<StripFieldFigures> m_fields;
    StripPaintStyle m_style;
    QImage m_picture;  // empty until painted, or after a change of figures or density
    int m_hoverField = 0;
};

class TfrStrip : public QWidget {
    Q_OBJECT
public:
    explicit TfrStrip(QWidget* parent = nullptr);

    // Loads strip (1..4) of the open job and draws it: LoadStripTable, DrawStrip, caption
    // "<LanguageText(12)> <strip>", under the hourglass. A missing job row shows message 17
    // and leaves the window with empty texts in the colours of the last load; a statistics
    // table without a numeric header raises ostrel::Error (the window is then not shown).
    void ShowStrip(int strip);

    // Refills StripColors() and the statistics table from the open job's row.
    void LoadStripTable();
    // Draws the strip into Strip1 from what LoadStripTable read.
    void DrawStrip(int strip);
    // Draws fields first..last of the window's strip with the row titles into prtBitmap
    // for the printed report; prtBitmap keeps the size of its first block.
    void DrawStripBlock(int first, int last);

    QString StatText(int column, int strip, int field) const {
        return StGr.StatText(column, strip, field);
    }

    // The read-out of field (1..FieldCount) shown while the mouse rests on its patch.
    QString fieldReadOut(int field) const;

    int StripNo = 0;

    QFrame* Panel1 = nullptr;
    std::array<QLabel*, 8> lb{};  // lb1 .. lb8
    QFrame* p1 = nullptr;
    QScrollArea* sclBo1 = nullptr;
    TStripImage* Strip1 = nullptr;
    QImage prtBitmap;  // hidden: the print picture
    StripTable StGr;   // hidden: the statistics table

    // The colours and fonts the window draws its strip with: the window's palette.
    StripPaintStyle paintStyle() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::array<QString, 8> rowTitles() const;
    void FormCreate();

    std::vector<StripFieldFigures> m_fields;
};
