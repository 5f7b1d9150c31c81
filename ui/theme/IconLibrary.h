#pragma once

#include <QColor>
#include <QPixmap>
#include <QRectF>
#include <QString>

class QPainter;

namespace vondle {

// The window's icons. Views name an icon by the symbol name of the design ("folder.fill",
// "chevron.down", …); one table maps each name to a picture of the bundled Phosphor set
// (share/vondle/icons), drawn tinted in one colour. A name without a picture, or a picture that
// is missing or unreadable, draws a plain dot instead and reports nothing.
class IconLibrary {
public:
    IconLibrary() = delete;

    // The picture file a name maps to, or an empty text for an unknown name.
    static QString fileFor(const QString& name);
    // Every name of the table, for checks.
    static QStringList names();

    // The icon as a square pixmap of `size` logical pixels at `devicePixelRatio`, tinted.
    static QPixmap pixmap(const QString& name, const QColor& tint, int size,
                          qreal devicePixelRatio = 1.0);
    // Draws the icon centred in `box`, as large as fits.
    static void paint(QPainter& painter, const QRectF& box, const QString& name,
                      const QColor& tint);

    // The square an icon takes beside text of a given pixel size, so that both weigh alike.
    static int sizeForText(int textSize);
};

} // namespace vondle
