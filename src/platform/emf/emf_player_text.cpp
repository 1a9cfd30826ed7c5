// Text output of the player: EXTTEXTOUTW / A, POLYTEXTOUTW / A and SMALLTEXTOUT, with the
// fonts of EXTCREATEFONTINDIRECTW matched to the faces installed here.
//
// Supported: Unicode and code page 1252 text, character advances (and vertical ones with
// ETO_PDY), glyph indices, alignment and the current position, escapement, the opaque and
// clip rectangles, underline and strike-out. Not supported: the x and y scale of the text
// records, which only restate the page transform; orientation apart from escapement;
// character sets other than Western for 8-bit text.
//
// Quirks of old writers: glyph indices are those of the writer's font, which match the
// faces installed here for Latin text only; advances that leave the record are ignored.

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QHash>
#include <QPainterPath>
#include <QRawFont>

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/codepage.h"
#include "platform/emf/emf_player.h"
#include "platform/emf/emf_player_state.h"

namespace emf {

// ---------------------------------------------------------------------------------- fonts

QString substituteFamily(const QString& faceIn, int pitchAndFamily) {
    static const struct {
        const char* face;
        const char* family;
    } table[] = {
        {"arial", "Liberation Sans"},
        {"helvetica", "Liberation Sans"},
        {"ms sans serif", "Liberation Sans"},
        {"microsoft sans serif", "Liberation Sans"},
        {"tahoma", "DejaVu Sans"},
        {"verdana", "DejaVu Sans"},
        {"segoe ui", "Liberation Sans"},
        {"calibri", "Liberation Sans"},
        {"system", "Liberation Sans"},
        {"ms shell dlg", "Liberation Sans"},
        {"ms shell dlg 2", "Liberation Sans"},
        {"arial narrow", "Liberation Sans Narrow"},
        {"times new roman", "Liberation Serif"},
        {"times", "Liberation Serif"},
        {"ms serif", "Liberation Serif"},
        {"georgia", "DejaVu Serif"},
        {"cambria", "Liberation Serif"},
        {"garamond", "Liberation Serif"},
        {"book antiqua", "Liberation Serif"},
        {"courier new", "Liberation Mono"},
        {"courier", "Liberation Mono"},
        {"consolas", "Liberation Mono"},
        {"lucida console", "Liberation Mono"},
        {"fixedsys", "Liberation Mono"},
        {"terminal", "Liberation Mono"},
        {"symbol", "DejaVu Sans"},
    };
    static QHash<QString, QString> cache;
    const QString face = faceIn.trimmed();
    const QString key = face.toLower() + QChar(u'\x1f') + QString::number(pitchAndFamily);
    auto it = cache.constFind(key);
    if (it != cache.constEnd())
        return *it;
    QString result;
    QString lower = face.toLower();
    for (const auto& e : table) {
        if (lower == QLatin1String(e.face)) {
            result = QLatin1String(e.family);
            break;
        }
    }
    if (result.isEmpty() && !face.isEmpty() && QFontDatabase::hasFamily(face))
        result = face;
    if (result.isEmpty()) {
        // FF_ROMAN = 0x10, FF_MODERN = 0x30 (fixed pitch), FIXED_PITCH = 1.
        const int family = pitchAndFamily & 0xF0;
        if (family == 0x10)
            result = QStringLiteral("Liberation Serif");
        else if (family == 0x30 || (pitchAndFamily & 3) == 1)
            result = QStringLiteral("Liberation Mono");
        else
            result = QStringLiteral("Liberation Sans");
    }
    cache.insert(key, result);
    return result;
}

namespace detail {

void Player::resolveFont(FontObj& f) {
    if (f.resolved)
        return;
    f.resolved = true;
    QFont qf(substituteFamily(f.face, f.pitchAndFamily));
    qf.setPixelSize(100);
    qf.setWeight(QFont::Weight(std::clamp(f.weight ? f.weight : 400, 1, 1000)));
    qf.setItalic(f.italic);
    qf.setHintingPreference(QFont::PreferNoHinting);
    qf.setKerning(false);
    f.qfont = qf;
    f.raw = QRawFont::fromFont(qf);
    if (f.raw.isValid()) {
        const double em = f.raw.pixelSize() > 0 ? f.raw.pixelSize() : 100;
        f.ascentPerEm = f.raw.ascent() / em;
        f.descentPerEm = f.raw.descent() / em;
        f.cellPerEm = std::max(0.1, f.ascentPerEm + f.descentPerEm);
    }
}

// ----------------------------------------------------------------------------- records

void Player::textRecord(const Cursor& r, std::size_t at, bool wide) {
    const QPointF ref = pointL(r, at + kEmrTextReference);
    const std::uint32_t n = r.u32leAt(at + kEmrTextChars);
    const std::uint32_t offString = r.u32leAt(at + kEmrTextOffString);
    const std::uint32_t options = r.u32leAt(at + kEmrTextOptions);
    const QRectF rect = rectL(r, at + kEmrTextRect);
    const std::uint32_t offDx = r.u32leAt(at + kEmrTextOffDx);
    QString text;
    const bool glyphs = options & ETO_GLYPH_INDEX;
    if (n) {
        const std::size_t bytes = std::size_t(n) * (wide ? sizeof(char16_t) : 1);
        const Cursor s = r.sub(offString, bytes);
        if (wide) {
            text.resize(qsizetype(n));
            for (std::uint32_t i = 0; i < n; ++i)
                text[qsizetype(i)] = QChar(char16_t(s.u16leAt(std::size_t(i) * sizeof(char16_t))));
        } else {
            const auto span = s.data();
            const std::string utf8 = ostrel::decodeCodePage(
                std::string_view(reinterpret_cast<const char*>(span.data()), span.size()), 1252);
            text = QString::fromStdString(utf8);
        }
    }
    std::vector<double> dx, dy;
    if (offDx && n && text.size() == qsizetype(n)) {
        const bool pdy = options & ETO_PDY;
        const std::size_t entries = std::size_t(n) * (pdy ? 2 : 1);
        if (offDx <= r.size() && entries <= (r.size() - offDx) / kDxEntrySize) {
            const Cursor d = r.sub(offDx, entries * kDxEntrySize);
            const std::size_t stride = pdy ? 2 * kDxEntrySize : kDxEntrySize;
            dx.resize(n);
            if (pdy)
                dy.resize(n);
            for (std::uint32_t i = 0; i < n; ++i) {
                dx[i] = d.i32leAt(std::size_t(i) * stride);
                if (pdy)
                    dy[i] = d.i32leAt(std::size_t(i) * stride + kDxEntrySize);
            }
        } else {
            warnOnce(QStringLiteral("dx"),
                     QStringLiteral("record %1: character advances outside the record, ignored")
                         .arg(m_recordIndex));
        }
    }
    const bool hasRect = !(options & ETO_NO_RECT) && rect.width() > 0 && rect.height() > 0;
    drawText(ref, text, options, hasRect ? &rect : nullptr, dx, dy, glyphs);
}

void Player::smallTextOut(const Cursor& r) {
    const QPointF ref = pointL(r, kSmallTextReference);
    const std::uint32_t n = r.u32leAt(kSmallTextChars);
    const std::uint32_t options = r.u32leAt(kSmallTextOptions);
    std::size_t at = kSmallTextRect;
    QRectF rect;
    const bool hasRect = !(options & ETO_NO_RECT);
    if (hasRect) {
        rect = rectL(r, at);
        at += kRectLSize;
    }
    const bool small = options & ETO_SMALL_CHARS;
    const Cursor s = r.sub(at, std::size_t(n) * (small ? 1 : sizeof(char16_t)));
    QString text;
    for (std::uint32_t i = 0; i < n; ++i)
        text += QChar(char16_t(small ? s.u8At(i) : s.u16leAt(std::size_t(i) * sizeof(char16_t))));
    drawText(ref, text, options, hasRect && rect.width() > 0 ? &rect : nullptr, {}, {},
             options & ETO_GLYPH_INDEX);
}

void Player::drawText(QPointF ref, const QString& text, std::uint32_t options, const QRectF* rect,
                      const std::vector<double>& dx, const std::vector<double>& dy,
                      bool glyphIndices) {
    if (!setRop2())
        return;
    const QTransform& T = full();
    // The opaque rectangle is painted even without text.
    if (rect && (options & ETO_OPAQUE)) {
        usePainterLogical();
        m_p.fillRect(*rect, m_dc.bkColor);
    }
    if (text.isEmpty()) {
        restoreComposition();
        return;
    }
    std::shared_ptr<const GdiObject> fo = m_dc.font;
    if (!fo || fo->kind != GdiObject::Font || !fo->font)
        fo = stock(DEVICE_DEFAULT_FONT);
    FontObj& f = *fo->font;
    resolveFont(f);

    const double s = std::sqrt(std::abs(T.determinant()));
    if (!(s > 0) || !std::isfinite(s)) {
        restoreComposition();
        return;
    }
    // Font height: negative is the em (character) height, positive the cell height.
    double em = f.height < 0   ? -double(f.height)
                : f.height > 0 ? f.height / f.cellPerEm
                               : 12.0 / f.cellPerEm * 1.0;
    if (f.height == 0)
        em = 12 / std::max(s, 1e-9) / f.cellPerEm;  // default size in device pixels
    const double emPx = em * s;                     // em in the painter's pixels
    if (!(emPx > 0.05) || emPx > 4000) {
        if (emPx > 4000)
            warnOnce(QStringLiteral("bigfont"),
                     QStringLiteral("record %1: text too large, skipped").arg(m_recordIndex));
        restoreComposition();
        return;
    }

    // Text space: origin at the reference point, x along the baseline, y down on the page,
    // in painter pixels.
    const double esc = f.escapement / 10.0 * M_PI / 180.0;
    const double flip = T.determinant() < 0 ? -1 : 1;
    const QPointF d(std::cos(esc), -flip * std::sin(esc));
    const QPointF nrm(std::sin(esc), flip * std::cos(esc));
    const bool updateCp = m_dc.textAlign & TA_UPDATECP;
    if (updateCp)
        ref = m_dc.curPos;
    const QTransform A(d.x() / s, d.y() / s, nrm.x() / s, nrm.y() / s, ref.x(), ref.y());
    const QTransform Q = A * T;

    // The glyph cache renders at the transformed size; a wildly stretched or sheared
    // mapping would ask it for glyph images far beyond any page. A mapping that squeezes
    // glyphs to a sliver in one direction makes the glyph rasteriser fail, which the cache
    // does not survive: such text is filled as outlines instead.
    bool asOutlines = false;
    {
        const double a = Q.m11(), b = Q.m12(), c = Q.m21(), dd = Q.m22();
        const double sum = a * a + b * b + c * c + dd * dd;
        const double det = a * dd - b * c;
        const double root = std::sqrt(std::max(0.0, sum * sum - 4 * det * det));
        const double maxStretch = std::sqrt((sum + root) / 2);
        const double minStretch = std::sqrt(std::max(0.0, (sum - root) / 2));
        asOutlines = emPx * minStretch < 4 || minStretch * 4 < maxStretch;
        if (!std::isfinite(maxStretch) || emPx * maxStretch > 4000 ||
            emPx * std::max(1.0, maxStretch) * text.size() > 1e6) {
            warnOnce(QStringLiteral("bigfont"),
                     QStringLiteral("record %1: text too large, skipped").arg(m_recordIndex));
            restoreComposition();
            return;
        }
    }
    QRawFont raw = f.raw;
    QList<quint32> glyphs;
    bool missing = false;
    if (raw.isValid()) {
        raw.setPixelSize(emPx);
        if (glyphIndices) {
            // Glyph numbers of the writer's font. The faces installed here share the common
            // glyph order of TrueType text faces for Latin letters, digits and punctuation,
            // so those come out right; other glyphs may not.
            // A number beyond the face's glyphs would make the glyph loader fail, and the
            // glyph cache does not survive that; such glyphs draw as the missing-glyph box.
            const QByteArray maxp = raw.fontTable("maxp");
            const quint32 glyphCount =
                maxp.size() >= 6 ? (quint32(quint8(maxp[4])) << 8) | quint8(maxp[5]) : 0;
            for (QChar c : text)
                glyphs << (c.unicode() < glyphCount ? c.unicode() : 0u);
        } else {
            glyphs = raw.glyphIndexesForString(text);
            for (int i = 0; i < glyphs.size(); ++i)
                if (glyphs[i] == 0 && text.at(i).unicode() >= 0x20)
                    missing = true;
        }
    } else {
        missing = true;
    }

    // Glyph positions in text space.
    QList<QPointF> pos;
    double width = 0;
    double yOff = 0;
    if (!missing) {
        const QList<QPointF> adv = raw.advancesForGlyphIndexes(glyphs, QRawFont::SeparateAdvances);
        pos.reserve(glyphs.size());
        for (int i = 0; i < glyphs.size(); ++i) {
            pos << QPointF(width, yOff);
            if (std::size_t(i) < dx.size()) {
                width += dx[std::size_t(i)] * s;
                if (!dy.empty())
                    yOff -= dy[std::size_t(i)] * s * flip;
            } else {
                width += i < adv.size() ? adv[i].x() : 0;
            }
        }
    } else {
        if (!dx.empty()) {
            for (double v : dx)
                width += v * s;
        } else {
            QFont qf = f.qfont;
            qf.setPixelSize(std::max(1, int(std::lround(emPx))));
            width = QFontMetricsF(qf).horizontalAdvance(text);
        }
    }
    const double ascent = f.ascentPerEm * emPx;
    const double descent = f.descentPerEm * emPx;
    double x0 = 0;
    switch (m_dc.textAlign & TA_HORIZONTAL_MASK) {
        case TA_RIGHT:
            x0 = -width;
            break;
        case TA_CENTER:
            x0 = -width / 2;
            break;
        default:
            break;
    }
    double base = 0;
    switch (m_dc.textAlign & TA_VERTICAL_MASK) {
        case TA_BASELINE:
            base = 0;
            break;
        case TA_BOTTOM:
            base = -descent;
            break;
        default:
            base = ascent;
            break;
    }
    if (updateCp) {
        // The current position moves to the end of the text (for left-aligned text).
        const double adv = (m_dc.textAlign & TA_HORIZONTAL_MASK) == TA_RIGHT    ? -width
                           : (m_dc.textAlign & TA_HORIZONTAL_MASK) == TA_CENTER ? 0
                                                                                : width;
        m_dc.curPos = A.map(QPointF(adv, 0));
    }

    m_p.setTransform(Q);
    m_painterXform = PainterXform::Unknown;
    bool clipped = false;
    if (rect && (options & ETO_CLIPPED)) {
        // Clip only when the text reaches beyond its rectangle; clipping costs.
        const QRectF box = Q.mapRect(QRectF(x0, base - ascent, width, ascent + descent));
        const QRectF clipBox = T.mapRect(*rect);
        if (!clipBox.contains(box)) {
            m_p.save();
            m_p.setClipRect(Q.inverted().mapRect(clipBox), Qt::IntersectClip);
            clipped = true;
        }
    }
    if (m_dc.bkMode == OPAQUE && !(options & ETO_OPAQUE))
        m_p.fillRect(QRectF(x0, base - ascent, width, ascent + descent), m_dc.bkColor);
    m_p.setPen(m_dc.textColor);
    if (!missing && asOutlines) {
        QPainterPath outlines;
        for (int i = 0; i < glyphs.size() && i < pos.size(); ++i) {
            outlines.addPath(raw.pathForGlyph(glyphs[i]).translated(pos[i] + QPointF(x0, base)));
        }
        m_p.fillPath(outlines, m_dc.textColor);
    } else if (!missing) {
        QGlyphRun run;
        run.setRawFont(raw);
        run.setGlyphIndexes(glyphs);
        run.setPositions(pos);
        m_p.drawGlyphRun(QPointF(x0, base), run);
    } else if (asOutlines) {
        QFont qf = f.qfont;
        qf.setPixelSize(std::max(1, int(std::lround(emPx))));
        QPainterPath outlines;
        if (!dx.empty()) {
            double x = x0;
            for (int i = 0; i < text.size(); ++i) {
                outlines.addText(QPointF(x, base), qf, QString(text.at(i)));
                if (std::size_t(i) < dx.size())
                    x += dx[std::size_t(i)] * s;
            }
        } else {
            outlines.addText(QPointF(x0, base), qf, text);
        }
        m_p.fillPath(outlines, m_dc.textColor);
    } else {
        QFont qf = f.qfont;
        qf.setPixelSize(std::max(1, int(std::lround(emPx))));
        m_p.setFont(qf);
        if (!dx.empty()) {
            double x = x0;
            for (int i = 0; i < text.size(); ++i) {
                m_p.drawText(QPointF(x, base), QString(text.at(i)));
                if (std::size_t(i) < dx.size())
                    x += dx[std::size_t(i)] * s;
            }
        } else {
            m_p.drawText(QPointF(x0, base), text);
        }
    }
    if (f.underline || f.strikeOut) {
        const double thick = std::max(1.0, (raw.isValid() ? raw.lineThickness() : emPx / 14.0));
        if (f.underline) {
            const double up = raw.isValid() ? raw.underlinePosition() : emPx / 10.0;
            m_p.fillRect(QRectF(x0, base + up, width, thick), m_dc.textColor);
        }
        if (f.strikeOut)
            m_p.fillRect(QRectF(x0, base - ascent * 0.3, width, thick), m_dc.textColor);
    }
    if (clipped)
        m_p.restore();
    restoreComposition();
}

}  // namespace detail

}  // namespace emf
