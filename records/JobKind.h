#pragma once

namespace vondle {

// What a finished job did. The words shown for it belong to the views, and the history file
// spells it in a form of its own.
enum class JobKind { Compress, Extract };

} // namespace vondle
