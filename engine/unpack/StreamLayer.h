#pragma once

#include <QByteArrayView>
#include <QString>

namespace vondle {

// The compressed stream that wraps a whole archive or file (gzip, bzip2, xz, zstd, Unix
// compress, lzip, LZMA), told by the file's first bytes rather than its name, and what the stream
// holds once decoded, told by the decoded stream's first bytes.
class StreamLayer {
public:
    enum class Format { None, Gzip, Bzip2, Xz, Zstd, Compress, Lzma, Lzip };
    // What a decoded stream holds: a TAR is read as it streams; a cpio archive or a disc image
    // needs random access and is decoded into a file first; anything else is one file.
    enum class Inner { Tar, Cpio, DiscImage, File };

    // The format of the file at `archive` by its first bytes; LZMA, which has no mark of its own,
    // by its name (".lzma", ".tlz" without lzip's mark). None for a file that is not one of them
    // or cannot be read (the compressor then tells why).
    static Format of(const QString& archive);

    // The compressor's name for the format's type switch ("-tgzip", …).
    static QString typeName(Format format);
    // Whether the engine decodes the format with its own program rather than the compressor's
    // (which reads gzip several times slower and lzip not at all).
    static bool decodedByEngine(Format format);

    // What the decoded stream of `archive` holds, from its first bytes (at least one TAR block
    // where there are that many): a TAR only with a real header, since the compressor would read
    // any bytes as an empty TAR; a disc image by the name under the stream's extension, since its
    // mark lies 32 KiB in.
    static Inner innerOf(QByteArrayView head, const QString& archive);

    // Whether `head` starts as a TAR does: a header block whose checksum is right, or, unless
    // `headerRequired`, the end marker of an empty TAR.
    static bool startsAsTar(QByteArrayView head, bool headerRequired);
};

} // namespace vondle
