#pragma once

#include <QString>

namespace vondle::ResourceFolder {

// The application's data folder: share/vondle beside the program's bin folder (the build tree
// and the installed tree share that layout), else "Resources" in the working folder.
QString path();

// The folder of the programs vondle starts: lib/vondle beside the program's bin folder, as the
// FHS places a package's private executables (/usr/lib/vondle when installed); else the data
// folder, for a tree laid out without it.
QString helperPath();

// The bundled compressor among the helpers.
QString bundledCompressor();

// The engine's own decoder of gzip and lzip streams, beside the compressor.
QString bundledDecompressor();

// The engine's parallel gzip compressor, beside the compressor.
QString bundledDeflater();

// The engine's scanner of TAR headers for sparse members, beside the compressor.
QString bundledTarScanner();

// Opens the bundled programs to be run through their open files from now on (see
// HeldPrograms), so that a package removed or upgraded while the program runs leaves it working
// until it ends. Called as the program starts.
void holdPrograms();

} // namespace vondle::ResourceFolder
