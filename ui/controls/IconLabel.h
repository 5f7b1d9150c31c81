#pragma once

#include <QColor>
#include <QFont>
#include <QWidget>

namespace vondle {

// An icon followed by one line of text, in one colour: the footer's reassurance, the engine
// badge's content, a failed item's name.
class IconLabel final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(IconLabel)

public:
    IconLabel(const QString& iconName, const QString& text, const QFont& font, const QColor& colour,
              QWidget* parent = nullptr);

    void setText(const QString& text);
    const QString& text() const { return m_text; }
    void setSpacing(int spacing);
    void setIconBox(int width);
    void setElideMode(Qt::TextElideMode mode);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int iconSize() const;
    int iconBox() const;

    QString m_iconName;
    QString m_text;
    QFont m_font;
    QColor m_colour;
    int m_spacing = 6;
    int m_iconBox = 0; // 0: as wide as the icon
    Qt::TextElideMode m_elide = Qt::ElideNone;
};

} // namespace vondle
