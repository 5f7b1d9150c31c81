#pragma once

#include "engine/files/StageFolder.h"

#include <QString>

#include <optional>

namespace vondle {

// Where single members opened from a preview are unpacked for the desktop's applications: a
// staging folder of this run inside the user's private folder "vondle-opened" (see
// PrivateFolder), made on first use and removed with everything in it when this object goes;
// one a killed run left is swept by the next. The copies are read-only, so that nobody edits a
// file that will vanish.
class OpenedCopies {
public:
    OpenedCopies() = default;
    OpenedCopies(const OpenedCopies&) = delete;
    OpenedCopies& operator=(const OpenedCopies&) = delete;

    // Removes what earlier runs left there; once, as the program starts (nextFolder does not look
    // again). Errors are ignored.
    static void sweep();
    // A new folder's path (not made yet) for one opened member. EngineError when no private
    // folder will do (a link or someone else's folder in its place, say).
    QString nextFolder();
    // Removes a folder nextFolder gave, with everything in it; nothing else.
    void discard(const QString& folder);
    // Takes every write permission from the unpacked copy.
    static void makeReadOnly(const QString& file);

private:
    std::optional<StageFolder> m_stage;
    int m_opened = 0;
};

} // namespace vondle
