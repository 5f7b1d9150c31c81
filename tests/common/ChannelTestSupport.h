#pragma once

#include "common/TestSupport.h"

#include <QByteArray>
#include <QString>

#include <sys/stat.h>
#include <unistd.h>

// Helpers shared by the tests of the instance channel.
namespace vondle::test {

inline bool isRoot() {
    return ::getuid() == 0;
}

// The permission bits of the item itself (links are not followed); 0 when it is missing.
inline mode_t modeOf(const QString& path) {
    return statusOf(path).st_mode & 07777;
}

// A request of exactly `count` items, written by hand so that it can break the bounds.
inline QByteArray extractPayload(int count) {
    QByteArray payload = "{\"kind\":\"extract\",\"items\":[";
    for (int i = 0; i < count; ++i)
        payload += (i ? ",\"/a/" : "\"/a/") + QByteArray::number(i) + ".zip\"";
    return payload + "]}";
}

} // namespace vondle::test
