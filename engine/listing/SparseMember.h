#pragma once

#include <QByteArray>
#include <QList>
#include <QtGlobal>

namespace vondle {

// A member that GNU tar stored sparse in a pax header, as vondle-tarscan describes it. The
// compressor writes only its stored bytes, at its stored path; the file itself is realSize bytes
// at realPath, each segment's data at the segment's offset and holes between. The segments ascend
// without overlapping and end within realSize; their data lies one after another in the stored
// bytes from dataOffset on, and their lengths add up to storedSize less dataOffset.
struct SparseMember {
    enum class Dialect { Pax00, Pax01, Pax10 };
    struct Segment {
        qint64 offset = 0;
        qint64 length = 0;
    };

    Dialect dialect = Dialect::Pax00;
    // As the compressor lists it: the raw bytes, "./" and all.
    QByteArray storedPath;
    // GNU.sparse.name, else the stored path.
    QByteArray realPath;
    qint64 realSize = 0;
    qint64 storedSize = 0;
    qint64 dataOffset = 0;
    QList<Segment> segments;
};

} // namespace vondle
