#pragma once

class QListView;

namespace vondle::FlatList {

// Lays a list view flat on the card behind it: no frame, no background of its own, no
// horizontal scroll bar, and smooth scrolling by `scrollStep` pixels a wheel notch.
void configure(QListView& list, int scrollStep);

} // namespace vondle::FlatList
