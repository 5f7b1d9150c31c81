/*
 * Paints a backdrop colour, then either the mascot picture multiplied onto it or a faded folder
 * icon. The picture is loaded once into a static. Each view caches one smoothly scaled copy at the
 * device size it last painted, so repaints at the same size do no scaling.
 */
#include "ui/controls/MascotView.h"

#include "engine/ResourceFolder.h"
#include "ui/theme/IconLibrary.h"
#include "ui/theme/Theme.h"

#include <QPainter>

namespace vondle {

namespace {

constexpr qreal pictureScale = 1.12;
constexpr qreal fallbackInset = 24;
constexpr qreal fallbackOpacity = 0.65;

} // namespace

MascotView::MascotView(const QColor& background, QWidget* parent)
    : MascotView(background, picture(), parent) {}

MascotView::MascotView(const QColor& background, QImage picture, QWidget* parent)
    : QWidget(parent)
    , m_background(background)
    , m_picture(std::move(picture)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName(QString());
}

const QImage& MascotView::picture() {
    // A function-local static is loaded on the first call and kept for the rest of the process; a
    // missing file leaves it null, and views then draw the fallback.
    static const QImage image(ResourceFolder::path() + QStringLiteral("/Mascot.png"));
    return image;
}

bool MascotView::drawsPicture() const {
    return !m_picture.isNull();
}

void MascotView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::Antialiasing);
    // The picture's square is larger than the view's height, so the clip cuts it off at the edges.
    painter.setClipRect(rect());
    painter.fillRect(rect(), m_background);
    if (!drawsPicture()) {
        const QRectF box =
            QRectF(rect()).adjusted(fallbackInset, fallbackInset, -fallbackInset, -fallbackInset);
        IconLibrary::paint(painter, box, QStringLiteral("folder.fill"),
                           Theme::withOpacity(Theme::color.accent, fallbackOpacity));
        return;
    }
    const qreal side = height() * pictureScale;
    // E.g. a view 200 tall gives a side of 224, and a 1000x800 picture fits to 224x179.2, centred
    // on the view.
    const QSizeF fitted = QSizeF(m_picture.size()).scaled(side, side, Qt::KeepAspectRatio);
    const QRectF target(QPointF((width() - fitted.width()) / 2, (height() - fitted.height()) / 2),
                        fitted);
    // Multiply blends the picture with the backdrop, so the picture's white areas take on the
    // backdrop colour.
    painter.setCompositionMode(QPainter::CompositionMode_Multiply);
    painter.drawImage(target, scaledPicture(fitted.toSize(), devicePixelRatioF()));
}

const QImage& MascotView::scaledPicture(QSize size, qreal ratio) {
    // Scaling the picture smoothly costs milliseconds; it is done once per size.
    const QSize device = (QSizeF(size) * ratio).toSize();
    if (m_scaled.size() != device) {
        m_scaled = m_picture.scaled(device, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        m_scaled.setDevicePixelRatio(ratio);
    }
    return m_scaled;
}

} // namespace vondle
