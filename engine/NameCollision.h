#pragma once

namespace vondle {

// What an operation does when the name it is to publish under is taken, whether before it began
// or by a run that published first while it worked.
enum class NameCollision {
    // The caller named the exact item: "目标已存在，不会覆盖".
    Refuse,
    // The name was the program's suggestion: the next free name under the numbering of
    // OutputNaming ("pkg (2).zip", "x 已解压 (2)"), and the result reports the name used.
    Renumber,
};

} // namespace vondle
