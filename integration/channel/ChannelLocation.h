#pragma once

#include <QString>

#include <optional>

namespace vondle {

// The folder that holds this user's channel: the socket the running instance listens on and the
// lock file whose holder is that instance.
class ChannelLocation {
public:
    // $XDG_RUNTIME_DIR/vondle (made 0700) when that variable names an absolute folder of this
    // user that nobody else can write; else vondle-<uid> in the temporary folder, accepted only
    // as a real folder (not a link) of this user with mode 0700. Nothing when neither will do.
    // `note`, when given, is left empty for the usual place; otherwise it says where the channel
    // went and why, or why there is none (one line, for standard error).
    static std::optional<ChannelLocation> locate(QString* note = nullptr);
    // A location in `folder` as it stands, unchecked: for tests and benchmarks.
    static ChannelLocation inFolder(const QString& folder);

    const QString& folder() const { return m_folder; }
    QString socketPath() const;
    QString lockPath() const;

private:
    explicit ChannelLocation(QString folder);

    QString m_folder;
};

} // namespace vondle
