#pragma once

#include "ui/theme/DisclosureStyle.h"

#include <QWidget>

namespace vondle {

class PaintedButton;

// A titled group whose content shows only while it is expanded; the title with its chevron
// expands and collapses it.
class DisclosureGroup final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DisclosureGroup)

public:
    DisclosureGroup(const QString& title, QWidget* content, const DisclosureStyle& style = {},
                    QWidget* parent = nullptr);

    void setExpanded(bool expanded);
    bool isExpanded() const { return m_expanded; }
    PaintedButton* header() const { return m_header; }

private:
    PaintedButton* m_header;
    QWidget* m_content;
    bool m_expanded = false;
};

} // namespace vondle
