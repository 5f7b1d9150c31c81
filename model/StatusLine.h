#pragma once

#include <QObject>
#include <QString>

#include <optional>

namespace vondle {

// The sentence that says what the window last did, and the error it shows until dismissed. Each
// announces a change only, right after it and with the new value; saying the same sentence again
// announces nothing. Lives on the user-interface thread.
class StatusLine final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StatusLine)

public:
    explicit StatusLine(QObject* parent = nullptr);

    const QString& text() const { return m_text; }
    // The resting "准备就绪" line: nothing has been said since the start or since the selection
    // was last cleared. Changes together with the text, before its announcement.
    bool isIdle() const { return m_idle; }
    const std::optional<QString>& errorMessage() const { return m_errorMessage; }

    void say(const QString& text);
    void showIdle();
    void setErrorMessage(const std::optional<QString>& message);

Q_SIGNALS:
    void textChanged(const QString& text);
    void errorMessageChanged(const std::optional<QString>& message);

private:
    void assign(const QString& text, bool idle);

    QString m_text;
    bool m_idle = true;
    std::optional<QString> m_errorMessage;
};

} // namespace vondle
