#pragma once

namespace vondle {

// What the file manager's context menu asks for.
enum class FinderAction { Compress, Extract };

} // namespace vondle
