/*
 * Turns a design symbol name into a tinted pixmap. fileFor maps the name through the table to an
 * SVG path, rendererFor loads one renderer per path, render floods the drawing with the tint, and
 * pixmap caches the result. Unknown names and unloadable files draw a dot in the tint instead.
 */
#include "ui/theme/IconLibrary.h"

#include "engine/ResourceFolder.h"

#include <QCache>
#include <QFile>
#include <QHash>
#include <QPainter>
#include <QSvgRenderer>

#include <cmath>
#include <memory>

namespace vondle {

namespace {

enum class Weight { Regular, Fill };

struct Picture {
    const char16_t* phosphor;
    Weight weight;
};

// The design names its icons by system symbol; each maps to the nearest Phosphor picture.
const QHash<QString, Picture>& table() {
    // A function-local static, built on first use; fileFor turns each value's base name and weight
    // into a path.
    static const QHash<QString, Picture> pictures = {
        {QStringLiteral("exclamationmark.triangle.fill"), {u"warning", Weight::Fill}},
        {QStringLiteral("exclamationmark.circle"), {u"warning-circle", Weight::Regular}},
        {QStringLiteral("shippingbox"), {u"package", Weight::Regular}},
        {QStringLiteral("arrow.down.doc"), {u"file-arrow-down", Weight::Regular}},
        {QStringLiteral("clock.arrow.circlepath"), {u"clock-counter-clockwise", Weight::Regular}},
        {QStringLiteral("checkmark.seal"), {u"seal-check", Weight::Regular}},
        {QStringLiteral("folder"), {u"folder", Weight::Regular}},
        {QStringLiteral("folder.fill"), {u"folder", Weight::Fill}},
        {QStringLiteral("plus"), {u"plus", Weight::Regular}},
        {QStringLiteral("doc"), {u"file", Weight::Regular}},
        {QStringLiteral("doc.fill"), {u"file", Weight::Fill}},
        {QStringLiteral("xmark.circle.fill"), {u"x-circle", Weight::Fill}},
        {QStringLiteral("chevron.down"), {u"caret-down", Weight::Regular}},
        {QStringLiteral("chevron.right"), {u"caret-right", Weight::Regular}},
        {QStringLiteral("archivebox"), {u"archive", Weight::Regular}},
        {QStringLiteral("archivebox.fill"), {u"archive", Weight::Fill}},
        {QStringLiteral("arrow.down.circle.fill"), {u"arrow-circle-down", Weight::Fill}},
        {QStringLiteral("checkmark.circle.fill"), {u"check-circle", Weight::Fill}},
        {QStringLiteral("lock.fill"), {u"lock", Weight::Fill}},
        {QStringLiteral("square.stack.3d.up.fill"), {u"stack", Weight::Fill}},
    };
    return pictures;
}

// One renderer per picture file, kept for the life of the process; null when it cannot load.
QSvgRenderer* rendererFor(const QString& file) {
    // Failures are stored too, as a null pointer, so a missing or invalid file is checked only
    // once per process and later lookups return null straight from the hash.
    static QHash<QString, std::shared_ptr<QSvgRenderer>> renderers;
    const auto found = renderers.constFind(file);
    if (found != renderers.constEnd())
        return found->get();
    std::shared_ptr<QSvgRenderer> renderer;
    if (!file.isEmpty() && QFile::exists(file)) {
        renderer = std::make_shared<QSvgRenderer>(file);
        if (!renderer->isValid())
            renderer.reset();
    }
    renderers.insert(file, renderer);
    return renderer.get();
}

QPixmap render(const QString& name, const QColor& tint, int size, qreal ratio) {
    // The pixmap is sized in device pixels, rounded up and at least one: 16 logical pixels at
    // ratio 1.5 give 24, and at 1.25 they give 20.
    const int device = std::max(1, static_cast<int>(std::ceil(size * ratio)));
    QPixmap result(device, device);
    result.fill(Qt::transparent);
    QPainter painter(&result);
    painter.setRenderHint(QPainter::Antialiasing);
    if (QSvgRenderer* renderer = rendererFor(IconLibrary::fileFor(name))) {
        renderer->render(&painter, QRectF(0, 0, device, device));
        // SourceIn keeps the picture's alpha and replaces its colour with the tint, so every icon
        // draws in one colour whatever fills the SVG uses.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(result.rect(), tint);
    } else {
        // Fallback for a name or file without a picture: a centred disc 36% of the side, in the
        // tint.
        const qreal dot = device * 0.36;
        painter.setPen(Qt::NoPen);
        painter.setBrush(tint);
        painter.drawEllipse(QRectF((device - dot) / 2, (device - dot) / 2, dot, dot));
    }
    painter.end();
    // Setting the ratio after painting makes the pixmap measure size logical pixels, so drawPixmap
    // places it at its logical size.
    result.setDevicePixelRatio(ratio);
    return result;
}

} // namespace

QString IconLibrary::fileFor(const QString& name) {
    const auto found = table().constFind(name);
    if (found == table().constEnd())
        return {};
    const QString base = QString::fromUtf16(found->phosphor);
    const QString folder = ResourceFolder::path() + QStringLiteral("/icons/");
    if (found->weight == Weight::Fill)
        return folder + QStringLiteral("fill/") + base + QStringLiteral("-fill.svg");
    return folder + QStringLiteral("regular/") + base + QStringLiteral(".svg");
}

QStringList IconLibrary::names() {
    return table().keys();
}

QPixmap IconLibrary::pixmap(const QString& name, const QColor& tint, int size,
                            qreal devicePixelRatio) {
    // Holds up to 400 pixmaps at a cost of one each, dropping the least recently used first.
    static QCache<QString, QPixmap> cache(400);
    // The key covers everything that render depends on, and the tint includes its alpha, so tints
    // that differ only in opacity get separate entries.
    const QString key = name + QLatin1Char('|') + tint.name(QColor::HexArgb) + QLatin1Char('|') +
                        QString::number(size) + QLatin1Char('|') +
                        QString::number(devicePixelRatio);
    if (const QPixmap* cached = cache.object(key))
        return *cached;
    QPixmap made = render(name, tint, size, devicePixelRatio);
    // The cache owns its own copy, and the caller gets made.
    cache.insert(key, new QPixmap(made));
    return made;
}

void IconLibrary::paint(QPainter& painter, const QRectF& box, const QString& name,
                        const QColor& tint) {
    // The side is the smaller of the box's width and height, floored; a box under one pixel in
    // either direction draws nothing.
    const int size = static_cast<int>(std::floor(std::min(box.width(), box.height())));
    if (size <= 0)
        return;
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QPixmap picture = pixmap(name, tint, size, ratio);
    // Centres the square on the box's centre, so in a wide box the icon has equal room on each
    // side.
    const QPointF topLeft(box.center().x() - size / 2.0, box.center().y() - size / 2.0);
    painter.drawPixmap(topLeft, picture);
}

int IconLibrary::sizeForText(int textSize) {
    // Rounds 1.2 times the text size: 16 gives 19, and 13 gives 16.
    return static_cast<int>(std::lround(textSize * 1.2));
}

} // namespace vondle
