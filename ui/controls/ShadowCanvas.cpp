/*
 * Paints its background and, under each visible child Card that has a shadow, a blurred
 * rounded-rectangle shadow. shadowPatch builds one small square image per radius, blur and colour.
 * blurredShape draws the black shape with a margin around it and blurs its alpha in three rounds
 * of horizontal-then-vertical box blur. The colour is then applied and the result cached.
 * paintEvent stretches that patch as a nine-patch to each card's size plus the margin, shifted by
 * the shadow offset, so cards of any size share one image.
 */
#include "ui/controls/ShadowCanvas.h"

#include "ui/controls/Card.h"

#include <QCache>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <qdrawutil.h>

#include <cmath>
#include <vector>

namespace vondle {

namespace {

// One pass of a box blur over the alpha of `image` along rows (or columns when `vertical`).
void boxBlur(QImage& image, int radius, bool vertical) {
    const int width = image.width();
    const int height = image.height();
    // A line is one row, or one column when vertical; length is the number of pixels along it.
    const int lines = vertical ? width : height;
    const int length = vertical ? height : width;
    // The line's alpha is copied out first because the loop below overwrites pixels it still needs
    // to read.
    std::vector<int> source(static_cast<size_t>(length));
    for (int line = 0; line < lines; ++line) {
        auto pixel = [&](int i) -> QRgb* {
            const int x = vertical ? line : i;
            const int y = vertical ? i : line;
            return reinterpret_cast<QRgb*>(image.scanLine(y)) + x;
        };
        for (int i = 0; i < length; ++i)
            source[static_cast<size_t>(i)] = qAlpha(*pixel(i));
        int sum = 0;
        // The window sum starts at index 0, and positions outside the image count as zero, so the
        // edges fade toward transparent.
        for (int i = -radius; i <= radius; ++i)
            sum += (i >= 0 && i < length) ? source[static_cast<size_t>(i)] : 0;
        const int span = 2 * radius + 1;
        for (int i = 0; i < length; ++i) {
            // The sum is divided by the full span even at the edges. With radius 2 (span 5), i = 0
            // of an opaque line sums 3 × 255 and yields 153.
            const int alpha = sum / span;
            *pixel(i) = qRgba(0, 0, 0, alpha);
            const int leaving = i - radius;
            const int entering = i + radius + 1;
            if (leaving >= 0)
                sum -= source[static_cast<size_t>(leaving)];
            if (entering < length)
                sum += source[static_cast<size_t>(entering)];
        }
    }
}

// Three box blurs approach a Gaussian; the design's blur radius is about two standard
// deviations.
QImage blurredShape(qreal radius, qreal blur, int margin) {
    // Two pixels of straight edge between the corners: the part the nine-patch stretches.
    const int core = 2 * static_cast<int>(std::ceil(radius)) + 4;
    // With radius 8 and margin 18, core = 2 × 8 + 4 = 20 and side = 56.
    const int side = core + 2 * margin;
    QImage image(side, side, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(margin, margin, core, core), radius, radius);
        painter.fillPath(shape, Qt::black);
    }
    const qreal sigma = blur / 2.0;
    // With blur 12, sigma is 6 and 6 × 0.9 = 5.4, which rounds to 5. The floor of 1 keeps each
    // pass from doing nothing.
    const int boxRadius = std::max(1, static_cast<int>(std::lround(sigma * 0.9)));
    for (int pass = 0; pass < 3; ++pass) {
        boxBlur(image, boxRadius, false);
        boxBlur(image, boxRadius, true);
    }
    return image;
}

} // namespace

ShadowCanvas::ShadowCanvas(QWidget* parent)
    : QWidget(parent)
    , m_background(Theme::color.background) {}

void ShadowCanvas::setBackground(const QColor& colour) {
    m_background = colour;
    update();
}

QPixmap ShadowCanvas::shadowPatch(qreal radius, const Theme::Shadow& shadow, int* margin) {
    // The margin is 1.5 times the blur, rounded up. For blur 12 the margin is 18, and three passes
    // of radius 5 spread 15 pixels, which stays inside it.
    const int reach = static_cast<int>(std::ceil(shadow.blur * 1.5));
    *margin = reach;
    // The cache is static and shared by all canvases. It holds up to 32 patches, each inserted at
    // the default cost of 1.
    static QCache<QString, QPixmap> cache(32);
    // The key holds the radius, the blur and the ARGB colour. The offset is left out because it
    // only moves the patch when it is drawn.
    const QString key = QString::number(radius) + QLatin1Char('|') + QString::number(shadow.blur) +
                        QLatin1Char('|') + shadow.colour.name(QColor::HexArgb);
    if (const QPixmap* cached = cache.object(key))
        return *cached;
    QImage image = blurredShape(radius, shadow.blur, reach);
    QPainter tint(&image);
    // SourceIn replaces each pixel's colour with the shadow colour, scaled by the blurred alpha
    // already present.
    tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
    tint.fillRect(image.rect(), shadow.colour);
    // The painter must be ended before the image is converted.
    tint.end();
    const QPixmap patch = QPixmap::fromImage(image);
    // The cache takes ownership of this heap copy and deletes it when evicted.
    cache.insert(key, new QPixmap(patch));
    return patch;
}

void ShadowCanvas::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.fillRect(event->rect(), m_background);
    const QList<Card*> cards = findChildren<Card*>();
    for (const Card* card : cards) {
        // findChildren searches all descendants, so cards nested inside other widgets get shadows
        // too. mapTo below places them in canvas coordinates.
        if (!card->shadow() || !card->isVisibleTo(this))
            continue;
        const Theme::Shadow& shadow = *card->shadow();
        int margin = 0;
        const QPixmap patch = shadowPatch(card->radius(), shadow, &margin);
        const QRect area(card->mapTo(this, QPoint(0, 0)), card->size());
        const QRect target =
            area.adjusted(-margin, -margin, margin, margin).translated(shadow.offset.toPoint());
        // Cards whose shadow lies entirely outside the repainted region are skipped.
        if (!target.intersects(event->rect()))
            continue;
        // The patch's corners hold the rounded corners and their blur; its middle stretches.
        const int corner = margin + static_cast<int>(std::ceil(card->radius())) + 1;
        const QMargins edges(corner, corner, corner, corner);
        qDrawBorderPixmap(&painter, target, edges, patch);
    }
}

} // namespace vondle
